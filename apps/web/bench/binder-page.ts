// The binder of a 2,000-node project in Chromium (2,003 rows with the roots,
// every branch open), production build: a rename (title typed, Enter → the
// frame with the new title drawn) and a move (Alt+Down → drawn) on the editor
// page, beside a plain tree of the same rows making the same change with DOM
// calls and beside the bare binder view handed the two trees; several runs
// in the same page, each run's figures and all runs together; each change
// also to the page laid out, without the wait for the frame's turn. Figures
// are printed, never asserted.
import { availableParallelism, loadavg } from 'node:os';
import { test } from 'vitest';
import { withBuiltPage } from './built-page';
import type { BinderRedraw, Timings } from './binder-page/binder-bench';
import { printRow, quantile } from './rows';

const CHANGES = 40;
const RUNS = 3;

const spread = (values: readonly number[]) => {
  const [min, median, p95, max] = [0, 0.5, 0.95, 1].map((q) => quantile(values, q).toFixed(1).padStart(6));
  return `min ${min}  median ${median}  p95 ${p95}  max ${max} ms`;
};

const line = (label: string, values: readonly number[], baseline?: readonly number[]) => {
  const ratio = baseline
    ? `  ×${(quantile(values, 0.5) / quantile(baseline, 0.5)).toFixed(2)} median, ×${(quantile(values, 0.95) / quantile(baseline, 0.95)).toFixed(2)} p95`
    : '';
  return `  ${label.padEnd(44)} ${spread(values)}${ratio}`;
};

test('binder rename and move in Chromium', async () => {
  await withBuiltPage('binder-page', async ({ address, chromium }) => {
    const page = await (await chromium.newContext({ viewport: { width: 1440, height: 900 } })).newPage();
    await page.goto(address);
    await page.waitForFunction(() => 'binderBench' in window);
    const runs: BinderRedraw[] = [];
    for (let run = 0; run < RUNS; run += 1) runs.push(await page.evaluate((n) => window.binderBench.binderRedraw(n), CHANGES));
    const all = (pick: (run: BinderRedraw) => Timings): Timings => ({ frame: runs.flatMap((r) => pick(r).frame), work: runs.flatMap((r) => pick(r).work) });
    const block = (title: string, r: BinderRedraw) => [
      title,
      ...(['frame', 'work'] as const).flatMap((to) => {
        const end = to === 'frame' ? 'drawn' : 'laid out';
        return [
          line(`plain tree: rename, Enter → ${end} (baseline)`, r.plain[to]),
          line(`bare binder view: the two trees → ${end}`, r.bare[to]),
          line(`editor page binder: rename, Enter → ${end}`, r.project[to], r.plain[to]),
          line(`plain tree: move, Alt+Down → ${end} (baseline)`, r.plainMoves[to]),
          line(`bare binder view: a move, two trees → ${end}`, r.bareMoves[to]),
          line(`editor page binder: move, Alt+Down → ${end}`, r.projectMoves[to], r.plainMoves[to]),
        ];
      }),
    ];
    const load = loadavg().map((l) => l.toFixed(2)).join(' ');
    console.log(
      [
        '',
        `Binder, 2,003 rows, ${CHANGES} changes a run (Chromium ${chromium.browser.version()}, production build; load ${load} on ${availableParallelism()} cores)`,
        ...runs.flatMap((r, i) => block(` run ${i + 1}`, r)),
        ...block(` all ${RUNS} runs`, {
          plain: all((r) => r.plain), bare: all((r) => r.bare), project: all((r) => r.project),
          plainMoves: all((r) => r.plainMoves), bareMoves: all((r) => r.bareMoves), projectMoves: all((r) => r.projectMoves),
        }),
        '(drawn: to the next frame, which comes every 16.7 ms; laid out: the page thread\'s work up to layout, paint excluded, read at once)',
        'goal: rename and move within 1.5× of the plain tree, p95 under 16 ms',
        '',
      ].join('\n'),
    );
    for (const r of runs) {
      printRow('binder-rename', 'ours', r.project.frame);
      printRow('binder-rename', 'base', r.plain.frame);
      printRow('binder-move', 'ours', r.projectMoves.frame);
      printRow('binder-move', 'base', r.plainMoves.frame);
    }
  });
});
