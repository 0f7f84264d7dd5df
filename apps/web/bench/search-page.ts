// The search page in Chromium (production build) over 1,000,000 words in
// 2,000 texts, indexed by the real search manager: the last key of a query
// typed as a key (the field already holding the rest, its results drawn)
// until the frame after its results are shown, for content words, three
// letters, and a very common word added; beside a bare MiniSearch index with
// the same options answering the same query in the same page. Rounds in
// turn, each giving one p95 per kind; goal: painted p95 under 50 ms. A key
// typed into a bare input until its frame is drawn is printed beside them:
// the browser's own floor under the same load.
import { test } from 'vitest';
import { withBuiltPage } from './built-page';
import { printRow, quantile } from './rows';

const ROUNDS = 3;
/** Queries of each kind per round, taken in turn from the project's list. */
const PER_ROUND = 60;
const WARM_UP = 5;

test('search page figures over 1,000,000 words in Chromium', async () => {
  await withBuiltPage('search-page', async ({ address, chromium }) => {
    const context = await chromium.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    page.on('pageerror', (error) => console.error(error));
    await page.goto(address);
    await page.waitForFunction(() => 'searchBench' in window);
    const made = await page.evaluate(() => window.searchBench.prepare());
    const out = ['', `Search page, painted (Chromium ${chromium.browser.version()}, production build)`];
    out.push(`  ${made.words.toLocaleString('en')} words in ${made.texts} texts: set up in ${(made.setUp / 1000).toFixed(1)} s, indexed and shown in ${(made.indexed / 1000).toFixed(1)} s`);

    /** The query's last key typed: its time until drawn, and the bare index's time for the same query. */
    const one = async (query: string) => {
      const base = await page.evaluate((q) => window.searchBench.bareSearch(q), query);
      await page.evaluate((q) => window.searchBench.hold(q), query.slice(0, -1));
      await page.evaluate((q) => window.searchBench.arm(q), query);
      // A key on the layout is pressed; any other letter comes as typed text, as an input method gives it.
      await page.keyboard.type(query.slice(-1));
      const { ms, hits } = await page.evaluate(() => window.searchBench.drawn());
      // The browser's floor under the same load: a key into a bare input until the frame showing it.
      await page.evaluate(() => window.searchBench.armEcho());
      await page.keyboard.type('a');
      const echo = (await page.evaluate(() => window.searchBench.drawn())).ms;
      return { ms, base, hits, echo };
    };

    const sets = [
      ['search-painted-content', 'content words', made.queries.content],
      ['search-painted-short', 'three letters', made.queries.short],
      ['search-painted-common', 'a very common word added', made.queries.common],
    ] as const;
    for (const [, , queries] of sets) for (const query of queries.slice(0, WARM_UP)) await one(query);
    for (let round = 0; round < ROUNDS; round += 1) {
      for (const [row, label, queries] of sets) {
        const ours: number[] = [];
        const base: number[] = [];
        const echo: number[] = [];
        let hits = 0;
        for (const query of queries.slice(round * PER_ROUND, (round + 1) * PER_ROUND)) {
          const timed = await one(query);
          ours.push(timed.ms);
          base.push(timed.base);
          echo.push(timed.echo);
          hits += timed.hits;
        }
        printRow(row, 'ours', [quantile(ours, 0.95)]);
        printRow(row, 'base', [quantile(base, 0.95)]);
        out.push(
          `  round ${round + 1}, ${label.padEnd(26)} key → drawn median ${quantile(ours, 0.5).toFixed(1).padStart(6)} ms, p95 ${quantile(ours, 0.95).toFixed(1).padStart(6)} ms` +
            `   bare MiniSearch p95 ${quantile(base, 0.95).toFixed(2).padStart(6)} ms   bare input key → drawn p95 ${quantile(echo, 0.95).toFixed(1).padStart(6)} ms` +
            `   (${(hits / ours.length).toFixed(0)} hits listed on average; goal p95 < 50 ms)`,
        );
      }
    }
    console.log(out.join('\n'));
    await context.close();
  });
}, 1_800_000);
