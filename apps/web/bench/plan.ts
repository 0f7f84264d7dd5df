// The plan views and the sheet list in Chromium (production build), on a
// project of 150,000 words (600 scenes in 60 chapters, 8 points of view) with
// 300 sheets, every figure beside its baseline from the same run:
// - each view's first render, from the route's change to its items painted,
//   beside the same view of an empty project;
// - a card dropped with the keyboard → the board painted anew, beside the
//   same drop on a two-scene board; goal: median under 50 ms;
// - a keystroke in the sheet search → the grid painted anew, beside a bare
//   input's echo of a key; goal: median under 30 ms.
import { test } from 'vitest';
import { withBuiltPage } from './built-page';
import type { View } from './plan-page/main';
import { figureLine, figures } from './rows';

const RUNS = 7;
const KEYS = 20;

const line = figureLine;

// Each pair of queries changes the grid: a name's start, then one more letter.
const QUERIES = [
  ['mar', 'mari'],
  ['le', 'lef'],
  ['', 'z'],
] as const;

test('plan views and sheet list figures in Chromium', async () => {
  await withBuiltPage('plan-page', async ({ address, chromium }) => {
    const context = await chromium.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    page.on('pageerror', (error) => console.error(error));
    await page.goto(address);
    await page.waitForFunction(() => 'planBench' in window);
    page.on('console', (message) => console.log(message.text()));
    const made = await page.evaluate(() => window.planBench.prepare());
    const out = ['', `Plan views and sheets (Chromium ${chromium.browser.version()}, production build)`];
    out.push(`  ${made.words.toLocaleString('en')} words in ${made.scenes} scenes, ${made.sheets} sheets: set up in ${(made.setUp / 1000).toFixed(1)} s`);

    for (const view of ['cork', 'outline', 'timeline', 'entities'] as View[]) {
      const empty: number[] = [];
      const big: number[] = [];
      for (let i = 0; i < RUNS + 1; i += 1) {
        const e = await page.evaluate((v) => window.planBench.firstRender('empty', v), view);
        const b = await page.evaluate((v) => window.planBench.firstRender('big', v), view);
        // The first run warms the page up.
        if (i > 0) {
          empty.push(e);
          big.push(b);
        }
      }
      out.push(line(`${view}: first render, empty project (baseline)`, empty));
      out.push(line(`${view}: first render, 600 scenes / 300 sheets`, big));
    }

    const small: number[] = [];
    const large: number[] = [];
    for (let i = 0; i < KEYS + 2; i += 1) {
      const s = await page.evaluate(() => window.planBench.drop('small'));
      if (i >= 2) small.push(s);
    }
    for (let i = 0; i < KEYS + 2; i += 1) {
      const b = await page.evaluate(() => window.planBench.drop('big'));
      if (i >= 2) large.push(b);
    }
    out.push(line('card drop → board painted, two scenes (baseline)', small));
    out.push(line('card drop → board painted, 600 scenes', large, `(goal: median under 50 ms: ${figures(large).median < 50 ? 'met' : 'missed'})`));

    const echo: number[] = [];
    for (let i = 0; i < KEYS; i += 1) echo.push(await page.evaluate(() => window.planBench.bareEcho()));
    out.push(line('bare input: key → echo painted (baseline)', echo));
    for (const [before, after] of QUERIES) {
      const shown: number[] = [];
      for (let i = 0; i < KEYS + 2; i += 1) {
        const ms = await page.evaluate(([b, a]) => window.planBench.keystroke(b, a), [before, after] as const);
        if (i >= 2) shown.push(ms);
      }
      out.push(line(`sheet search "${before}" → "${after}": grid painted, 300 sheets`, shown, `(goal: median under 30 ms: ${figures(shown).median < 30 ? 'met' : 'missed'})`));
    }
    console.log(out.join('\n'));
    await context.close();
  });
});
