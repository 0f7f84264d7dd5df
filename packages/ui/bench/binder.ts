// The binder on a 2,000-row tree (four levels, all expanded) in Chromium,
// each figure beside the same work done by a bare list of the same rows in
// the same run. A figure is the script, style and layout of one change,
// measured in the page.
import { test } from 'vitest';
import { openGallery } from '../browser/gallery';
import { WINDOW_FROM } from '../src/organize/binder/binder-window';

const RUNS = 15;
const SAMPLES = 30;
const CALLS = 500;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;

test('binder cost', async () => {
  // Vitest sets NODE_ENV to "test", which makes Vite bundle React's development
  // build; the figures are those of the production build the program ships.
  process.env.NODE_ENV = 'production';
  const gallery = await openGallery();
  try {
    const { page } = await gallery.open('#bench', { viewport: { width: 1400, height: 900 } });
    await page.waitForFunction(() => 'binderBench' in window);
    const rows = await page.evaluate(() => window.binderBench.rows());
    const kinds = ['bare', 'binder'] as const;
    const figures: Record<string, Record<(typeof kinds)[number], number>> = {};
    const record = (name: string, kind: (typeof kinds)[number], value: number) => {
      figures[name] ??= { bare: NaN, binder: NaN };
      figures[name][kind] = value;
    };
    // Kinds alternate so that a burst of load weighs on both alike; the first pass warms up.
    for (const pass of [0, 1]) {
      for (const kind of kinds) {
        const first: number[] = [];
        const complete: number[] = [];
        for (let r = 0; r < RUNS; r++) {
          const run = await page.evaluate((k) => window.binderBench.firstRender(k), kind);
          first.push(run.first);
          complete.push(run.complete);
        }
        const arrow = await page.evaluate(([k, n]) => window.binderBench.arrowDown(k, n), [kind, SAMPLES] as const);
        const alt = await page.evaluate(([k, n]) => window.binderBench.altMove(k, n), [kind, SAMPLES] as const);
        const range = await page.evaluate(([k, n]) => window.binderBench.shiftRange(k, n), [kind, SAMPLES] as const);
        if (pass === 0) continue;
        record('first render', kind, median(first));
        record('every row drawn', kind, median(complete));
        record('ArrowDown', kind, median(arrow));
        record('Alt+Down/Up applied by the caller', kind, median(alt));
        record('Shift+click range over all rows', kind, median(range));
      }
    }
    const walks = await page.evaluate((n) => window.binderBench.walks(n), CALLS);
    const cell = (value: number) => value.toFixed(2).padStart(12);
    const line = (label: string, bare: number, binder: number, goal: string) => `${label.padEnd(36)}${cell(bare)}${cell(binder)}   ${goal}`;
    console.log(
      [
        '',
        `Binder of ${rows} rows, four levels, all expanded (Chromium ${gallery.browserVersion()}), medians in milliseconds`,
        `${''.padEnd(36)}${'bare list'.padStart(12)}${'binder'.padStart(12)}   goal`,
        line('first render', figures['first render']!.bare, figures['first render']!.binder, '≤ 100'),
        line('every row drawn', figures['every row drawn']!.bare, figures['every row drawn']!.binder, '(no goal)'),
        line('ArrowDown', figures.ArrowDown!.bare, figures.ArrowDown!.binder, '≤ 16'),
        line('Alt+Down/Up applied by the caller', figures['Alt+Down/Up applied by the caller']!.bare, figures['Alt+Down/Up applied by the caller']!.binder, '≤ 16'),
        line('Shift+click range over all rows', figures['Shift+click range over all rows']!.bare, figures['Shift+click range over all rows']!.binder, '≤ 16'),
        `${'visibleNodes (plain walk | visibleNodes)'.padEnd(36)}${walks.walk.toFixed(3).padStart(12)}${walks.visible.toFixed(3).padStart(12)}   ≤ 0.5`,
        `first render: the first commit with its layout (beyond ${WINDOW_FROM} rows the binder draws the rows in and near its view, gaps for the others); bare list: the same rows with no state, all at once; its ArrowDown moves the focus directly; its move and range redraw the rebuilt rows. ${RUNS} first renders, ${SAMPLES} samples per change.`,
        '',
      ].join('\n'),
    );
  } finally {
    await gallery.close();
  }
});
