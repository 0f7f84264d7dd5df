// The PDF viewer in Chromium on a 300-page PDF, beside the PDF library alone
// on the same document in the same run: the source chosen → its first page
// drawn (goal under 400 ms), the next page (median, goal under 120 ms) and a
// zoom step.
import { test } from 'vitest';
import { withBuiltPage } from './built-page';
import { LONG_PDF_PAGES as PAGES, longPdf } from './research-page/long-pdf';
import type { Kind } from './research-page/main';
import { printRow } from './rows';

const RUNS = 7;
const STEPS = 20;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;
const cell = (ms: number) => ms.toFixed(1).padStart(10);

test('the PDF viewer', async () => {
  const data = Buffer.from(await longPdf()).toString('base64');
  await withBuiltPage('research-page', async ({ address, chromium }) => {
    const page = await (await chromium.newContext({ viewport: { width: 1280, height: 900 } })).newPage();
    page.on('pageerror', (error) => console.error(error));
    page.setDefaultTimeout(60_000);
    await page.goto(address);
    await page.waitForFunction(() => 'researchBench' in window);
    await page.evaluate((base64) => window.researchBench.prepare(base64), data);
    const figures = { open: { bare: [] as number[], viewer: [] as number[] }, next: { bare: [] as number[], viewer: [] as number[] }, zoom: { bare: [] as number[], viewer: [] as number[] } };
    // Runs alternate, so that a burst of load weighs on both alike; the first is a warm-up.
    for (let run = 0; run <= RUNS; run++) {
      for (const kind of ['bare', 'viewer'] as Kind[]) {
        const opened = await page.evaluate((k) => window.researchBench.open(k), kind);
        const steps: number[] = [];
        for (let step = 0; step < STEPS; step++) steps.push(await page.evaluate((k) => window.researchBench.next(k), kind));
        const zoomed = await page.evaluate((k) => window.researchBench.zoom(k), kind);
        await page.evaluate(() => window.researchBench.close());
        if (run === 0) continue;
        figures.open[kind].push(opened);
        figures.next[kind].push(median(steps));
        figures.zoom[kind].push(zoomed);
      }
    }
    printRow('chromium-pdf-open', 'ours', figures.open.viewer);
    printRow('chromium-pdf-open', 'base', figures.open.bare);
    printRow('chromium-pdf-next', 'ours', figures.next.viewer);
    printRow('chromium-pdf-next', 'base', figures.next.bare);
    printRow('chromium-pdf-zoom', 'ours', figures.zoom.viewer);
    printRow('chromium-pdf-zoom', 'base', figures.zoom.bare);
    const row = (label: string, f: { bare: number[]; viewer: number[] }, goal: string) =>
      `${label.padEnd(44)}${cell(median(f.viewer))}${cell(median(f.bare))}${goal.padStart(10)}`;
    console.log(
      [
        '',
        `PDF viewer, ${PAGES}-page PDF, in Chromium ${chromium.browser.version()}, median of ${RUNS} runs, milliseconds`,
        `${''.padEnd(44)}${'viewer'.padStart(10)}${'bare'.padStart(10)}${'goal'.padStart(10)}`,
        row('source chosen → first page drawn', figures.open, '< 400'),
        row(`next page (median of ${STEPS})`, figures.next, '< 120'),
        row('zoom step 1.25 → 1.5', figures.zoom, ''),
        '(bare: the PDF library alone drawing the same page and its text)',
        '',
      ].join('\n'),
    );
  });
});
