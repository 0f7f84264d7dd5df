// The plan views in Chromium: a corkboard of 500 cards in 25 columns and an
// outline of 1,000 rows, each figure beside the same change drawn by bare
// React markup of the same content in the same run; and the corkboard's move
// rules on 500 cards beside a plain pass over their ids. A figure is the
// script, style and layout of one change, measured in the page.
import { test } from 'vitest';
import { openGallery } from '../browser/gallery';
import type { CorkFigures } from '../browser/page/organize-bench';

const RUNS = 9;
const CALLS = 2000;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;

test('plan views cost', async () => {
  // Vitest sets NODE_ENV to "test", which makes Vite bundle React's development
  // build; the figures are those of the production build the program ships.
  process.env.NODE_ENV = 'production';
  const gallery = await openGallery();
  try {
    const { page } = await gallery.open('#organize-bench', { viewport: { width: 1400, height: 900 } });
    await page.waitForFunction(() => 'organizeBench' in window);
    const cork: Record<'bare' | 'view', CorkFigures[]> = { bare: [], view: [] };
    const outline: Record<'bare' | 'view', { first: number; status: number }[]> = { bare: [], view: [] };
    // Kinds alternate so that a burst of load weighs on both alike; the first run warms up.
    for (let run = 0; run <= RUNS; run++) {
      for (const kind of ['bare', 'view'] as const) {
        const c = await page.evaluate((k) => window.organizeBench.corkboard(k), kind);
        const o = await page.evaluate((k) => window.organizeBench.outline(k), kind);
        if (run === 0) continue;
        cork[kind].push(c);
        outline[kind].push(o);
      }
    }
    const moves = await page.evaluate((n) => window.organizeBench.moves(n), CALLS);
    const of = <T,>(list: T[], key: keyof T) => median(list.map((f) => f[key] as number));
    const cell = (value: number) => value.toFixed(3).padStart(12);
    const line = (label: string, bare: number, view: number, goal: string) => `${label.padEnd(44)}${cell(bare)}${cell(view)}   ${goal}`;
    const corkLine = (label: string, key: keyof CorkFigures, goal: string) => line(label, of(cork.bare, key), of(cork.view, key), goal);
    console.log(
      [
        '',
        `Plan views in Chromium ${gallery.browserVersion()}, medians of ${RUNS} runs, milliseconds`,
        `${''.padEnd(44)}${'bare'.padStart(12)}${'view'.padStart(12)}   goal`,
        corkLine('corkboard 500 cards / 25 columns: first render', 'first', '≤ 100'),
        corkLine('corkboard: a click', 'click', '≤ 16'),
        corkLine('corkboard: Shift+click range of 100', 'range', '≤ 16'),
        corkLine('corkboard: grab (Space)', 'grab', '≤ 16'),
        corkLine('corkboard: one arrow step', 'arrow', '≤ 16'),
        corkLine('corkboard: drop applied by the caller', 'drop', '≤ 16'),
        line('outline 1,000 rows: first render', of(outline.bare, 'first'), of(outline.view, 'first'), '≤ 100'),
        line('outline: a status change', of(outline.bare, 'status'), of(outline.view, 'status'), '≤ 16'),
        line('move rules on 500 cards (pass over ids | a grab)', moves.walk, moves.rules, '≤ 0.2'),
        'bare: the same content as plain markup with no state, redrawn with the changed selection, mark or rows.',
        '',
      ].join('\n'),
    );
  } finally {
    await gallery.close();
  }
});
