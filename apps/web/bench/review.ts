// The versions and comments screens' pieces in Chromium: from choosing a
// version kept on the device to its comparison painted, two 20,000-word
// texts with 5% of the words changed (goal under 150 ms), and the comments
// pane's first render with 200 threads (goal under 50 ms); each beside a
// bare React rendering of the same content from the same run; and keydown →
// next frame on the review page of a 20,000-word scene holding 300 tracked
// changes, beside the editor page on the same scene (goal at most 1.2×).
import { test } from 'vitest';
import { withBuiltPage } from './built-page';

const WORDS = 20_000;
/** One word in twenty differs: 5%. */
const CHANGED_EVERY = 20;
const THREADS = 200;
const RUNS = 9;
const TRACKED = 300;
const KEYS = 300;
const WARM_UP = 50;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;
const cell = (ms: number) => ms.toFixed(1).padStart(10);

test('versions and comments', async () => {
  await withBuiltPage('review-page', async ({ address, chromium }) => {
    const page = await (await chromium.newContext({ viewport: { width: 1280, height: 900 } })).newPage();
    page.on('pageerror', (error) => console.error(error));
    page.setDefaultTimeout(60_000);
    await page.goto(address);
    await page.waitForFunction(() => 'reviewBench' in window);
    await page.evaluate(([w, c]) => window.reviewBench.prepare(w, c), [WORDS, CHANGED_EVERY] as const);
    const diff = { bare: [] as number[], screen: [] as number[] };
    const comments = { bare: [] as number[], screen: [] as number[] };
    // Runs alternate, so that a burst of load weighs on both alike; the first is a warm-up.
    for (let run = 0; run <= RUNS; run++) {
      for (const kind of ['bare', 'screen'] as const) {
        const ms = await page.evaluate((k) => window.reviewBench.diff(k), kind);
        if (run > 0) diff[kind].push(ms);
        const first = await page.evaluate(([k, n]) => window.reviewBench.comments(k, n), [kind, THREADS] as const);
        if (run > 0) comments[kind].push(first);
      }
    }
    const row = (label: string, figures: { bare: number[]; screen: number[] }, goal: number) =>
      `${label.padEnd(52)}${cell(median(figures.screen))}${cell(median(figures.bare))}${`< ${goal}`.padStart(10)}`;
    console.log(
      [
        '',
        `Versions and comments in Chromium ${chromium.browser.version()}, median of ${RUNS} runs, milliseconds`,
        `${''.padEnd(52)}${'screen'.padStart(10)}${'bare'.padStart(10)}${'goal'.padStart(10)}`,
        row(`version chosen → diff painted, ${WORDS.toLocaleString('en')} words, 5% changed`, diff, 150),
        row(`comments pane first render, ${THREADS} threads × 2 replies`, comments, 50),
        '(bare: the current text, or the open threads, as plain React markup)',
        '',
      ].join('\n'),
    );
  });
});

function p95(values: number[]): { median: number; p95: number } {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: sorted[sorted.length >> 1]!, p95: sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))]! };
}

test('typing on the review page', async () => {
  await withBuiltPage('review-typing', async ({ address, chromium }) => {
    const page = await (await chromium.newContext({ viewport: { width: 1440, height: 900 } })).newPage();
    page.on('pageerror', (error) => console.error(error));
    await page.goto(address);
    await page.waitForFunction(() => 'reviewTyping' in window);
    await page.evaluate(([w, c]) => window.reviewTyping.prepare(w, c), [WORDS, TRACKED] as const);
    const editor = p95(await page.evaluate(([k, u]) => window.reviewTyping.keys('editor', k, u), [KEYS, WARM_UP] as const));
    const review = p95(await page.evaluate(([k, u]) => window.reviewTyping.keys('review', k, u), [KEYS, WARM_UP] as const));
    const listed = await page.evaluate(() => window.reviewTyping.revisions());
    const line = (label: string, f: { median: number; p95: number }) =>
      `  ${label.padEnd(44)} median ${f.median.toFixed(1).padStart(7)} ms   p95 ${f.p95.toFixed(1).padStart(7)} ms`;
    console.log(
      [
        '',
        `Typing, ${WORDS.toLocaleString('en')}-word scene with ${TRACKED} tracked changes (${listed} listed), keydown → next frame, ${KEYS} keys (Chromium ${chromium.browser.version()})`,
        line('editor page (baseline)', editor),
        line('review page', review),
        `  review p95 ×${(review.p95 / editor.p95).toFixed(2)} of the editor page's; goal ≤ 1.2×`,
        '',
      ].join('\n'),
    );
  });
});
