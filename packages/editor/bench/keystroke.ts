// Cost of one keystroke in a 20,000-word French scene, in Chromium, for the
// manuscript editor and, as the baseline of the same run, a bare editor made
// of the starter kit and the collaboration binding. The page is the test
// page built with `vite build` and served by `vite preview`.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '@ombrail/test-browser';
import { build, preview } from 'vite';
import { test } from 'vitest';
import type { EditorKind, KeystrokeFigures } from '../page/main';

const WORDS = 20_000;
const WARM_UP = 300;
const KEYS = 1_000;
const RUNS = 3;
const BOUND_MS = 16;
const GOAL_P95_MS = 4;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;

test('keystroke cost', async () => {
  const root = fileURLToPath(new URL('../page', import.meta.url));
  const outDir = await mkdtemp(join(tmpdir(), 'ombrail-editor-bench-'));
  // One bundle is what the page is: the chunk size warning says nothing here.
  await build({ configFile: false, root, logLevel: 'warn', build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 10_000 } });
  const server = await preview({
    configFile: false,
    root,
    logLevel: 'warn',
    build: { outDir },
    preview: { host: '127.0.0.1', port: 0, strictPort: false },
  });
  const chromium = await launchChromium();
  try {
    const page = await (await chromium.newContext()).newPage();
    await page.goto(server.resolvedUrls!.local[0]!);
    await page.waitForFunction(() => 'editorPage' in window);

    const kinds: EditorKind[] = ['bare', 'ombrail'];
    const runs: Record<EditorKind, KeystrokeFigures[]> = { bare: [], ombrail: [] };
    // Runs alternate, so that a burst of load weighs on both editors alike.
    for (let r = 0; r < RUNS; r++) {
      for (const kind of kinds) {
        runs[kind].push(
          await page.evaluate(
            ([k, words, warmUp, keys]) => window.editorPage.measureKeystrokes(k, words, warmUp, keys),
            [kind, WORDS, WARM_UP, KEYS] as const,
          ),
        );
      }
    }
    const row = (label: string, figures: KeystrokeFigures[]) => {
      const cell = (key: keyof KeystrokeFigures) => median(figures.map((f) => f[key])).toFixed(2).padStart(8);
      return `${label.padEnd(44)}${cell('p50')}${cell('p95')}${cell('p99')}`;
    };
    console.log(
      [
        '',
        `Keystroke in a ${WORDS.toLocaleString('en')}-word French scene, caret mid-text (Chromium ${chromium.browser.version()})`,
        `${KEYS} keys after ${WARM_UP} warm-up, median of ${RUNS} runs, milliseconds`,
        `${''.padEnd(44)}${'p50'.padStart(8)}${'p95'.padStart(8)}${'p99'.padStart(8)}`,
        row('bare starter kit + collaboration (baseline)', runs.bare),
        row('manuscript editor (ombrailExtensions)', runs.ombrail),
        `bound ${BOUND_MS} ms per keystroke; goal p95 < ${GOAL_P95_MS} ms`,
        '',
      ].join('\n'),
    );
  } finally {
    await chromium.close();
    await new Promise<void>((resolve) => server.httpServer.close(() => resolve()));
    await rm(outDir, { recursive: true, force: true });
  }
});
