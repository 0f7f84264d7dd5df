// The editor page in Chromium, on scenes of 20,000 words each held in a
// memory workspace: a key's dispatch and keydown → next frame over 500 keys
// beside the focus page and a bare starter kit + collaboration editor on the
// same text, in rounds taken in turn; the project binder's redraw after a
// rename and after a move beside the bare binder view; all in the same run.
// Opening a scene is timed on the real page by scene-open.mjs. Figures are
// printed, never asserted, with the table's rows (rows.ts).
import { test } from 'vitest';
import { withBuiltPage } from './built-page';
import { figures, printRow, quantile } from './rows';
import type { KeyTimes } from './editor-page/editor-bench';

const WORDS = 20_000;
const KEYS = 500;
const WARM_UP = 50;
const ROUNDS = 3;


test('editor page figures in Chromium', async () => {
  await withBuiltPage('editor-page', async ({ address, chromium }) => {
    const page = await (await chromium.newContext({ viewport: { width: 1440, height: 900 } })).newPage();
    await page.goto(address);
    await page.waitForFunction(() => 'editorBench' in window);

    const redraw = await page.evaluate((n) => window.editorBench.binderRedraw(n), 40);

    await page.evaluate(([w, n]) => window.editorBench.prepare(w, n), [WORDS, 1] as const);
    // Rounds in turn, so that a machine busy for a while weighs on each alike.
    const rounds: { bare: KeyTimes; page: KeyTimes; focus: KeyTimes }[] = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      const bare = await page.evaluate(([w, k, u]) => window.editorBench.bareKeys(w, k, u), [WORDS, KEYS, WARM_UP] as const);
      const ours = await page.evaluate(([k, u]) => window.editorBench.pageKeys(k, u), [KEYS, WARM_UP] as const);
      const focus = await page.evaluate(([k, u]) => window.editorBench.focusKeys(k, u), [KEYS, WARM_UP] as const);
      rounds.push({ bare, page: ours, focus });
    }
    const bareKeys = rounds.flatMap((r) => r.bare.frame);
    const pageKeys = rounds.flatMap((r) => r.page.frame);
    const focusKeys = rounds.flatMap((r) => r.focus.frame);

    const line = (label: string, values: number[], baseline?: { median: number }) => {
      const f = figures(values);
      const ratio = baseline ? `  ×${(f.median / baseline.median).toFixed(2)} of its baseline` : '';
      return `  ${label.padEnd(56)} median ${f.median.toFixed(1).padStart(7)} ms   p95 ${f.p95.toFixed(1).padStart(7)} ms${ratio}`;
    };
    console.log(
      [
        '',
        `Editor page, ${WORDS.toLocaleString('en')}-word scenes (Chromium ${chromium.browser.version()}, production build)`,
        line(`bare editor: keydown → next frame, ${KEYS} keys (baseline)`, bareKeys),
        line(`focus page: keydown → next frame, ${KEYS} keys (baseline)`, focusKeys),
        line(`editor page: keydown → next frame, ${KEYS} keys`, pageKeys, figures(focusKeys)),
        line('bare Binder view: the two trees → drawn (baseline)', redraw.bare.frame),
        line('editor page binder, 2,000 nodes: rename, Enter → drawn', redraw.project.frame, figures(redraw.bare.frame)),
        line('bare Binder view: a move, the two trees → drawn (baseline)', redraw.bareMoves.frame),
        line('editor page binder: move down, Alt+Down → drawn', redraw.projectMoves.frame, figures(redraw.bareMoves.frame)),
        'goals: binder redraw < 8 ms; typing ≤ 1.1× the focus page',
        '',
      ].join('\n'),
    );
    for (const r of rounds) {
      printRow('chromium-key-dispatch-p95', 'ours', [quantile(r.page.dispatch, 0.95)]);
      printRow('chromium-key-dispatch-p95', 'base', [quantile(r.bare.dispatch, 0.95)]);
      printRow('chromium-key-frame-p50', 'ours', [quantile(r.page.frame, 0.5)]);
      printRow('chromium-key-frame-p50', 'base', [quantile(r.bare.frame, 0.5)]);
    }
  });
});
