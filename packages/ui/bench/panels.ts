// The review panels in Chromium: a comments panel of 300 threads with five
// replies each (first render, a filter switch, opening one reply form) and a
// 10,000-word chapter compared in both modes, each beside a bare React
// rendering of the same content from the same run.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, serveStatic } from '@ombrail/test-browser';
import { build } from 'vite';
import { test } from 'vitest';
import type { CommentFigures } from './page/main';

const THREADS = 300;
const REPLIES = 5;
const WORDS = 10_000;
const RUNS = 9;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;
const cell = (ms: number) => ms.toFixed(2).padStart(10);

test('review panels', async () => {
  const root = fileURLToPath(new URL('./page', import.meta.url));
  const outDir = await mkdtemp(join(tmpdir(), 'ombrail-ui-bench-'));
  // Vitest sets NODE_ENV to "test", which makes Vite bundle React's development
  // build; the figures are those of the production build the program ships.
  process.env.NODE_ENV = 'production';
  await build({ configFile: false, root, base: './', logLevel: 'warn', build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 10_000 } });
  const server = await serveStatic(outDir);
  const chromium = await launchChromium();
  try {
    const page = await (await chromium.newContext({ viewport: { width: 1280, height: 900 } })).newPage();
    await page.goto(`${server.origin}/index.html`);
    await page.waitForFunction(() => 'panelsBench' in window);

    const comments: Record<'bare' | 'panel', CommentFigures[]> = { bare: [], panel: [] };
    const diffs: Record<'bare' | 'inline' | 'side', number[]> = { bare: [], inline: [], side: [] };
    // Runs alternate, so that a burst of load weighs on both alike; the first is a warm-up.
    for (let run = 0; run <= RUNS; run++) {
      for (const kind of ['bare', 'panel'] as const) {
        const figures = await page.evaluate(([k, n, r]) => window.panelsBench.comments(k, n, r), [kind, THREADS, REPLIES] as const);
        if (run > 0) comments[kind].push(figures);
      }
      for (const kind of ['bare', 'inline', 'side'] as const) {
        const ms = await page.evaluate(([k, w]) => window.panelsBench.diff(k, w), [kind, WORDS] as const);
        if (run > 0) diffs[kind].push(ms);
      }
    }
    const of = (kind: 'bare' | 'panel', key: keyof CommentFigures) => median(comments[kind].map((f) => f[key]));
    const row = (label: string, figure: number, baseline: number, goal: number) =>
      `${label.padEnd(40)}${cell(figure)}${cell(baseline)}${`≤ ${goal}`.padStart(10)}`;
    console.log(
      [
        '',
        `Review panels in Chromium ${chromium.browser.version()}, render and layout, median of ${RUNS} runs, milliseconds`,
        `${''.padEnd(40)}${'panel'.padStart(10)}${'bare'.padStart(10)}${'goal'.padStart(10)}`,
        row(`comments ${THREADS}×${REPLIES}: first render`, of('panel', 'first'), of('bare', 'first'), 100),
        row('comments: filter switch', of('panel', 'filter'), of('bare', 'filter'), 50),
        row('comments: open a reply form', of('panel', 'reply'), of('bare', 'reply'), 16),
        row(`diff ${WORDS.toLocaleString('en')} words: inline`, median(diffs.inline), median(diffs.bare), 60),
        row(`diff ${WORDS.toLocaleString('en')} words: side by side`, median(diffs.side), median(diffs.bare), 60),
        '(bare: the same content as plain React markup, no components)',
        '',
      ].join('\n'),
    );
  } finally {
    await chromium.close();
    await server.close();
    await rm(outDir, { recursive: true, force: true });
  }
});
