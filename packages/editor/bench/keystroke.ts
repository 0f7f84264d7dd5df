// Cost of one keystroke in a 20,000-word French scene, in Chromium, for the
// manuscript editor (plain, then tracking with 50 highlighted threads and 3
// collaborators' carets, then a tracked Backspace) and, as the baseline of the
// same run, a bare editor made of the starter kit and the collaboration
// binding; then the document walks of tracked changes over 500 revisions
// beside the editor's plain text; then the whole scene editor component
// (keystroke, counts run, mount) beside a bare editor. The pages are the test
// pages built with `vite build` and served by `vite preview`.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '@ombrail/test-browser';
import { build, preview } from 'vite';
import { test } from 'vitest';
import type { KeystrokeFigures, WalkFigures } from '../page/main';
import type { SceneFigures } from '../page/scene';

const WORDS = 20_000;
const WARM_UP = 300;
const KEYS = 1_000;
const RUNS = 3;
const BOUND_MS = 16;
const GOAL_P95_MS = 4;
const REVISIONS = 500;
const WALK_RUNS = 21;
const COUNT_RUNS = 21;
const MOUNT_RUNS = 11;
const GOAL_COUNTS_MS = 5;
const GOAL_MOUNT_MS = 150;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;

test('keystroke cost', async () => {
  const root = fileURLToPath(new URL('../page', import.meta.url));
  const outDir = await mkdtemp(join(tmpdir(), 'ombrail-editor-bench-'));
  // Vitest sets NODE_ENV to "test", which makes Vite bundle React's development
  // build; the figures are those of the production build the program ships.
  process.env.NODE_ENV = 'production';
  // One bundle is what a page is: the chunk size warning says nothing here.
  await build({
    configFile: false,
    root,
    mode: 'production',
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      chunkSizeWarningLimit: 10_000,
      rollupOptions: { input: { main: join(root, 'index.html'), scene: join(root, 'scene.html') } },
    },
  });
  const server = await preview({
    configFile: false,
    root,
    logLevel: 'warn',
    build: { outDir },
    preview: { host: '127.0.0.1', port: 0, strictPort: false },
  });
  const chromium = await launchChromium();
  try {
    const context = await chromium.newContext();
    const page = await context.newPage();
    await page.goto(server.resolvedUrls!.local[0]!);
    await page.waitForFunction(() => 'editorPage' in window);
    const scenePage = await context.newPage();
    await scenePage.goto(`${server.resolvedUrls!.local[0]!}scene.html`);
    await scenePage.waitForFunction(() => 'scenePage' in window);
    const sceneKeys: Record<'scene' | 'bare', SceneFigures[]> = { scene: [], bare: [] };
    const counts: number[] = [];
    const mounts: { scene: number; bare: number }[] = [];
    let countedWords = 0;

    type Row = 'bare' | 'ombrail' | 'annotated' | 'bareBackspace' | 'backspace';
    const measures: Record<Row, () => Promise<KeystrokeFigures>> = {
      bare: () => page.evaluate(([w, u, k]) => window.editorPage.measureKeystrokes('bare', w, u, k), [WORDS, WARM_UP, KEYS] as const),
      ombrail: () => page.evaluate(([w, u, k]) => window.editorPage.measureKeystrokes('ombrail', w, u, k), [WORDS, WARM_UP, KEYS] as const),
      annotated: () =>
        page.evaluate(([w, u, k]) => window.editorPage.measureKeystrokes('ombrail', w, u, k, 'annotated'), [WORDS, WARM_UP, KEYS] as const),
      bareBackspace: () =>
        page.evaluate(([w, u, k]) => window.editorPage.measureBackspaces('bare', w, u, k, 'plain'), [WORDS, WARM_UP, KEYS] as const),
      backspace: () =>
        page.evaluate(([w, u, k]) => window.editorPage.measureBackspaces('ombrail', w, u, k, 'annotated'), [WORDS, WARM_UP, KEYS] as const),
    };
    const rows = Object.keys(measures) as Row[];
    const runs = Object.fromEntries(rows.map((r) => [r, [] as KeystrokeFigures[]])) as Record<Row, KeystrokeFigures[]>;
    const walks: WalkFigures[] = [];
    // Runs alternate, so that a burst of load weighs on every editor alike.
    for (let r = 0; r < RUNS; r++) {
      for (const row of rows) runs[row].push(await measures[row]());
      walks.push(await page.evaluate(([w, n, k]) => window.editorPage.measureWalks(w, n, k), [WORDS, REVISIONS, WALK_RUNS] as const));
      for (const kind of ['bare', 'scene'] as const) {
        sceneKeys[kind].push(
          await scenePage.evaluate(([k, w, u, n]) => window.scenePage.measureKeystrokes(k, w, u, n), [kind, WORDS, WARM_UP, KEYS] as const),
        );
      }
      const run = await scenePage.evaluate(([w, n]) => window.scenePage.measureCounts(w, n), [WORDS, COUNT_RUNS] as const);
      counts.push(run.counts);
      countedWords = run.words;
      mounts.push(await scenePage.evaluate(([w, n]) => window.scenePage.measureMount(w, n), [WORDS, MOUNT_RUNS] as const));
    }
    const row = (label: string, figures: KeystrokeFigures[]) => {
      const cell = (key: keyof KeystrokeFigures) => median(figures.map((f) => f[key])).toFixed(2).padStart(8);
      return `${label.padEnd(60)}${cell('p50')}${cell('p95')}${cell('p99')}`;
    };
    const walk = (label: string, key: keyof WalkFigures) =>
      `${label.padEnd(60)}${median(walks.map((w) => w[key])).toFixed(2).padStart(8)}`;
    console.log(
      [
        '',
        `Keystroke in a ${WORDS.toLocaleString('en')}-word French scene, caret mid-text (Chromium ${chromium.browser.version()})`,
        `${KEYS} keys after ${WARM_UP} warm-up, median of ${RUNS} runs, milliseconds`,
        `${''.padEnd(60)}${'p50'.padStart(8)}${'p95'.padStart(8)}${'p99'.padStart(8)}`,
        row('bare starter kit + collaboration (baseline)', runs.bare),
        row('manuscript editor (ombrailExtensions)', runs.ombrail),
        row('manuscript editor, tracking, 50 threads, 3 carets', runs.annotated),
        row('Backspace, bare editor (baseline)', runs.bareBackspace),
        row('tracked Backspace, 50 threads, 3 carets', runs.backspace),
        `bound ${BOUND_MS} ms per keystroke; goal p95 < ${GOAL_P95_MS} ms`,
        '',
        `Walks of the whole scene with ${median(walks.map((w) => w.revisions))} revisions, median of ${WALK_RUNS} calls, median of ${RUNS} runs, milliseconds`,
        walk('editor plain text (baseline)', 'getText'),
        walk('collectChanges', 'collectChanges'),
        walk('resolveChanges (all)', 'resolveChanges'),
        walk('textWithoutDeletions', 'textWithoutDeletions'),
        '',
        `Scene editor component, same scene: counts, toolbar state, mentions, typewriter, tracking, 50 threads, 3 carets live`,
        `${''.padEnd(60)}${'p50'.padStart(8)}${'p95'.padStart(8)}${'p99'.padStart(8)}`,
        row('bare starter kit + collaboration (baseline)', sceneKeys.bare),
        row('SceneEditor keystroke', sceneKeys.scene),
        `bound ${BOUND_MS} ms per keystroke; goal p95 < ${GOAL_P95_MS} ms`,
        `${'counts run (countWords, text without deletions)'.padEnd(60)}${median(counts).toFixed(2).padStart(8)}  (${countedWords} words; goal < ${GOAL_COUNTS_MS} ms)`,
        `${'mount, bare editor (baseline)'.padEnd(60)}${median(mounts.map((m) => m.bare)).toFixed(2).padStart(8)}`,
        `${'mount, SceneEditor'.padEnd(60)}${median(mounts.map((m) => m.scene)).toFixed(2).padStart(8)}  (goal < ${GOAL_MOUNT_MS} ms)`,
        '',
      ].join('\n'),
    );
  } finally {
    await chromium.close();
    await new Promise<void>((resolve) => server.httpServer.close(() => resolve()));
    await rm(outDir, { recursive: true, force: true });
  }
});
