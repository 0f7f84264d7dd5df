// Splitting and merging scenes, and the conflict screen, in Chromium: the
// wall time of each operation beside the bare replicated-document operation
// on detached documents, the bytes the store receives beside the moved
// text's own encoded size, and the conflict screen's render beside the same
// content as plain React markup.
import { test } from 'vitest';
import { withBuiltPage } from './built-page';
import type { OpFigures } from './scene-ops-page/main';

const RUNS = 7;
const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;
const cell = (value: number, digits = 1) => value.toFixed(digits).padStart(12);

test('scene operations and the conflict screen', async () => {
  await withBuiltPage('scene-ops-page', async ({ address, chromium }) => {
    const page = await (await chromium.newContext({ viewport: { width: 1280, height: 900 } })).newPage();
    page.on('pageerror', (error) => console.error(error));
    await page.goto(address);
    await page.waitForFunction(() => 'sceneOpsBench' in window);
    const splits: OpFigures[] = [];
    const merges: OpFigures[] = [];
    const screens: Record<'screen' | 'bare', number[]> = { screen: [], bare: [] };
    // The first run of each is a warm-up.
    for (let run = 0; run <= RUNS; run++) {
      const split = await page.evaluate(() => window.sceneOpsBench.split(20_000, 1_000, 500));
      const merge = await page.evaluate(() => window.sceneOpsBench.merge(7_000, 50));
      for (const kind of ['bare', 'screen'] as const) {
        const ms = await page.evaluate((k) => window.sceneOpsBench.conflict(k, 50), kind);
        if (run > 0) screens[kind].push(ms);
      }
      if (run > 0) {
        splits.push(split);
        merges.push(merge);
      }
    }
    const of = (list: OpFigures[], key: keyof OpFigures) => median(list.map((figures) => figures[key]));
    const opRow = (label: string, list: OpFigures[]) =>
      `${label.padEnd(44)}${cell(of(list, 'op'))}${cell(of(list, 'bare'))}${'< 100'.padStart(8)}` +
      `${cell(of(list, 'written'), 0)}${cell(of(list, 'text'), 0)}${cell(of(list, 'moved'), 0)}` +
      `${cell(of(list, 'written') / of(list, 'moved'), 2)}${cell(of(list, 'text') / of(list, 'moved'), 2)}${'≤ 1.20'.padStart(8)}` +
      `${cell(of(list, 'threads'), 0)}${cell(of(list, 'written') / (of(list, 'moved') + of(list, 'threads')), 2)}`;
    console.log(
      [
        '',
        `Scene operations and the conflict screen in Chromium ${chromium.browser.version()}, median of ${RUNS} runs`,
        `${''.padEnd(44)}${'ms'.padStart(12)}${'bare ms'.padStart(12)}${'goal'.padStart(8)}${'bytes'.padStart(12)}${'text bytes'.padStart(12)}${'moved'.padStart(12)}${'ratio'.padStart(12)}${'text ratio'.padStart(12)}${'goal'.padStart(8)}${'threads'.padStart(12)}${'all ratio'.padStart(12)}`,
        opRow('splitScene: 20,000 words at block 500', splits),
        opRow('mergeScenes: 3 × 7,000 words, 50 threads', merges),
        `${'ConflictPage in its frame, 50 conflicts'.padEnd(44)}${cell(median(screens.screen), 2)}${cell(median(screens.bare), 2)}${'< 50'.padStart(8)}`,
        '(bare: splitTextDoc / appendTextDoc on detached documents; the conflict as plain React markup)',
        '(bytes: every update the store received, structure and comment threads included; text bytes: the texts alone;',
        ' moved: the moved blocks encoded alone in a fresh document; threads: the moved threads\' comments documents',
        ' encoded as they stood before; all ratio: bytes against moved + threads)',
        '',
      ].join('\n'),
    );
  });
});
