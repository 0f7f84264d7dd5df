// The project search and the command palette in Chromium (production build),
// every figure beside its baseline from the same run:
// - a search keystroke → its results painted, over a 150,000-word and a
//   1,000,000-word project, for a content word, a 3-letter prefix and a
//   common word, beside the index's own answer to the same query (the best
//   50 and the counts, nothing drawn) and a bare input's echo of a key;
//   goal: p95 under 50 ms;
// - the palette's first opening → its field focused, on a fresh page each
//   time (its code loads then), beside a bare input mounted with the focus;
//   goal: under 150 ms;
// - a keystroke in the palette → its items painted, over 30 projects,
//   beside the design system's palette filtering 40 fixed items itself;
//   goal: under 30 ms.
import { test } from 'vitest';
import { withBuiltPage } from './built-page';
import { figureLine } from './rows';

const KEYS = 30;
const OPENINGS = 7;

const line = figureLine;

// The field holds the first text, one key makes it the second.
const QUERIES = [
  ['content word', 'lantern', 'lanterne'],
  ['3-letter prefix', 'la', 'lan'],
  ['common word', 'nui', 'nuit'],
] as const;

test('search and palette figures in Chromium', async () => {
  await withBuiltPage('getting-around-page', async ({ address, chromium }) => {
    const context = await chromium.newContext({ viewport: { width: 1440, height: 900 } });
    const out = ['', `Getting around (Chromium ${chromium.browser.version()}, production build)`];

    for (const [words, scenes] of [[150_000, 100], [1_000_000, 400]] as const) {
      const page = await context.newPage();
      page.on('pageerror', (error) => console.error(error));
      await page.goto(address);
      await page.waitForFunction(() => 'aroundBench' in window);
      const made = await page.evaluate(([w, s]) => window.aroundBench.prepare(w, s, 1), [words, scenes] as const);
      out.push(`  project of ${made.words.toLocaleString('en')} words in ${scenes} scenes: set up in ${(made.setUp / 1000).toFixed(1)} s, indexed and shown in ${(made.indexed / 1000).toFixed(1)} s`);
      const echo: number[] = [];
      for (let i = 0; i < KEYS; i += 1) echo.push(await page.evaluate(() => window.aroundBench.bareEcho()));
      out.push(line('bare input: key → echo painted (baseline)', echo));
      for (const [label, before, after] of QUERIES) {
        const bare: number[] = [];
        const painted: number[] = [];
        for (let i = 0; i < KEYS + 3; i += 1) {
          const index = await page.evaluate((q) => window.aroundBench.bareSearch(q), after);
          const shown = await page.evaluate(([b, a]) => window.aroundBench.keystroke(b, a), [before, after] as const);
          // The first three warm up the page.
          if (i >= 3) {
            bare.push(index);
            painted.push(shown);
          }
        }
        out.push(line(`index alone: "${after}" → best 50 and counts (baseline)`, bare));
        out.push(line(`search page: key making "${after}" (${label}) → results painted`, painted, '(goal p95 < 50 ms)'));
      }
      await page.close();
    }

    const opens: number[] = [];
    const bareOpens: number[] = [];
    const keys: number[] = [];
    const bareKeys: number[] = [];
    for (let run = 0; run < OPENINGS; run += 1) {
      const page = await context.newPage();
      page.on('pageerror', (error) => console.error(error));
      await page.goto(address);
      await page.waitForFunction(() => 'aroundBench' in window);
      await page.evaluate(() => window.aroundBench.prepare(2_000, 10, 30));
      // Opened once the page has nothing left to do, as a writer's first Ctrl+K would find it.
      await page.evaluate(() => window.aroundBench.idle());
      opens.push(await page.evaluate(() => window.aroundBench.paletteOpen()));
      if (run === 0) {
        // Its index built, then keys typed over the 30 projects.
        await page.evaluate(() => window.aroundBench.paletteKey('Projet 01'));
        await page.evaluate(() => window.aroundBench.hitShown('Projet 01'));
        for (let i = 0; i < KEYS; i += 1) keys.push(await page.evaluate((n) => window.aroundBench.paletteKey(`Projet ${String((n % 29) + 1).padStart(2, '0')}`), i + 1));
        await page.evaluate(() => window.aroundBench.paletteClose());
        for (let i = 0; i < KEYS; i += 1) bareOpens.push(await page.evaluate(() => window.aroundBench.barePaletteOpen()));
        for (let i = 0; i < KEYS; i += 1) bareKeys.push(await page.evaluate((n) => window.aroundBench.barePaletteKey(`Projet ${String((n % 29) + 1).padStart(2, '0')}`), i + 1));
      }
      await page.close();
    }
    out.push(line('bare palette: mounted → field focused and painted (baseline)', bareOpens));
    out.push(line(`command palette: first opening → field focused (${OPENINGS} fresh pages)`, opens, '(goal < 150 ms)'));
    out.push(line('bare palette: key → its own filtering of 40 items painted (baseline)', bareKeys));
    out.push(line('command palette: key → items over 30 projects painted', keys, '(goal < 30 ms)'));
    console.log(out.join('\n'));
  });
}, 1_800_000);
