// @vitest-environment node
// The research page in Chromium against the local account server: a
// three-page PDF imported (opened while the server still holds its upload),
// a passage of page 2 extracted as a quotation and highlighted again after a
// reload and at another zoom; a captured page shown
// in its reader without running its script or loading its remote image; a
// source trashed and brought back from the toast.
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import type { Page, Route } from 'playwright-core';
import { expect, test } from 'vitest';
import { ID, SYNC, WINDOW_SIZES, createNovel, fr, open, register, screenshotFits, stored, useStage } from '../sign-in/harness';

const s = useStage();

/** At both window sizes the page never scrolls as a whole and nothing passes the right edge; a screenshot of each. */
async function framed(page: Page, name: string) {
  for (const size of WINDOW_SIZES) {
    await page.setViewportSize(size);
    await screenshotFits(page, 'research', `${name}-${size.width}x${size.height}`);
  }
}

async function threePages(): Promise<Buffer> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (const text of ['Premier feuillet du dossier', 'Le ciel est bleu sur la mer', 'Dernier feuillet du dossier']) {
    pdf.addPage([400, 300]).drawText(text, { x: 40, y: 200, size: 18, font });
  }
  return Buffer.from(await pdf.save());
}

const viewer = (page: Page) => page.getByRole('region', { name: fr('research.viewer.label') });
const side = (page: Page) => page.getByRole('complementary', { name: fr('research.side.label') });
const textSpans = (page: Page) => page.locator('.om-pdf-text span[role="presentation"], .om-pdf-text > span');
const extractButton = (page: Page) => page.getByRole('button', { name: fr('research.pdf.extract') });

/** Waits for the page number in the bar and the text of that page laid out. */
async function showing(page: Page, n: number, text: string) {
  await viewer(page).getByText(fr('research.pdf.page', { page: n, pages: 3 }), { exact: false }).waitFor();
  await page.locator('.om-pdf-text', { hasText: text }).waitFor();
}

/** Selects `words` in the text layer as a drag would. */
async function select(page: Page, words: string) {
  await page.locator('.om-pdf-text').evaluate((layer, wanted) => {
    const walker = document.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.textContent!.indexOf(wanted);
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + wanted.length);
      document.getSelection()!.removeAllRanges();
      document.getSelection()!.addRange(range);
      return;
    }
    throw new Error(`not in the text layer: ${wanted}`);
  }, words);
}

/** The highlight's box lies over the text it was made from. */
async function highlightCovers(page: Page, words: string) {
  const hl = await page.locator('.om-pdf-hls .om-hl--active').first().boundingBox();
  const span = await page.locator('.om-pdf-text span', { hasText: words }).first().boundingBox();
  expect(hl).not.toBeNull();
  expect(span).not.toBeNull();
  // The same line: the highlight's middle is inside the text's height.
  const middle = hl!.y + hl!.height / 2;
  expect(middle).toBeGreaterThan(span!.y);
  expect(middle).toBeLessThan(span!.y + span!.height);
}

/**
 * Imports a file through the page's hidden input and waits for the import's
 * own verdict, so a failed or stalled import is told apart from a slow viewer.
 */
async function importFile(page: Page, name: string, buffer: Buffer) {
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.locator('input[type="file"]').setInputFiles({ name, mimeType: 'application/pdf', buffer });
  const toasts = page.getByRole('region', { name: fr('research.toasts') });
  const verdict = toasts.getByText(new RegExp(`${fr('research.import.failed')}|${fr('research.import.done', { title: '.*' })}`));
  await verdict.first().waitFor();
  // A failed import names its cause.
  expect([await toasts.textContent(), ...errors].join(' | ')).not.toContain(fr('research.import.failed'));
}

/** A new project's research page, opened. */
async function researchPage(page: Page): Promise<string> {
  const { projectId } = await createNovel(page, s.origin, 'Dossier');
  await page.goto(`${s.origin}/app/p/${projectId}/research`);
  return projectId;
}

/** A one-page PDF holding a red square as a JPEG 2000 image, made by the system's tools. */
async function jpxPdf(): Promise<Buffer> {
  const folder = await mkdtemp(join(tmpdir(), 'ombrail-jpx-'));
  try {
    const side = 64;
    const pixels = Buffer.alloc(side * side * 3);
    for (let i = 0; i < pixels.length; i += 3) pixels[i] = 255;
    await writeFile(join(folder, 'red.ppm'), Buffer.concat([Buffer.from(`P6\n${side} ${side}\n255\n`), pixels]));
    execFileSync('opj_compress', ['-i', join(folder, 'red.ppm'), '-o', join(folder, 'red.jp2')], { stdio: 'ignore' });
    execFileSync('img2pdf', [join(folder, 'red.jp2'), '-o', join(folder, 'red.pdf')], { stdio: 'ignore' });
    return await readFile(join(folder, 'red.pdf'));
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

test('a JPEG 2000 page draws through the script decoder under a policy that forbids WebAssembly', async () => {
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport: { width: 1440, height: 900 } });
  // The page's own policy without the right to compile WebAssembly.
  await context.route(`${s.origin}/app/**`, async (route) => {
    if (route.request().resourceType() !== 'document') return route.continue();
    const response = await route.fetch();
    const html = (await response.text()).replaceAll(" 'wasm-unsafe-eval'", '');
    expect(html).toContain('Content-Security-Policy');
    await route.fulfill({ response, body: html });
  });
  // Hang guards for a busy machine: the build's first PDF page may take a while there.
  const page = await open(context, s.origin, '/register');
  const refused: string[] = [];
  page.on('console', (message) => {
    if (/Content.Security.Policy|Refused to|getJsModule|WebAssembly/i.test(message.text())) refused.push(message.text());
  });

  await register(page, 'Jean Péhèque', 'jpx@example.test');
  await researchPage(page);
  await page.getByText(fr('research.list.emptyTitle')).waitFor();
  await importFile(page, 'carré.pdf', await jpxPdf());
  await viewer(page).getByText(fr('research.pdf.page', { page: 1, pages: 1 }), { exact: false }).waitFor();
  const middle = () =>
    page.locator('.om-pdf-page canvas').evaluate((canvas) => {
      const c = canvas as HTMLCanvasElement;
      return [...c.getContext('2d')!.getImageData(Math.floor(c.width / 2), Math.floor(c.height / 2), 1, 1).data.slice(0, 3)];
    });
  await expect.poll(middle, { timeout: 20_000 }).toEqual([255, 0, 0]);
  expect(refused).toEqual([]);
  await context.close();
}, 180_000);

test('a PDF passage becomes a quotation on its page; a captured page runs nothing and loads nothing; a trashed source comes back', async () => {
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport: { width: 1440, height: 900 } });
  const page = await open(context, s.origin, '/register');
  const violations: string[] = [];
  page.on('console', (message) => {
    if (/Content.Security.Policy|Refused to/i.test(message.text())) violations.push(message.text());
  });
  await register(page, 'Ada Lovelace', 'ada@example.test');
  await researchPage(page);
  await page.getByText(fr('research.list.emptyTitle')).waitFor();

  // Import while the server holds the upload: the file is the writer's at
  // once, the new source opens at page 1, the import's toast stays through
  // the move; the file reaches the server once it answers.
  const held: Route[] = [];
  const arrived = new Promise<void>((resolve) =>
    void page.route('**/api/v1/projects/*/assets', (route) => {
      if (route.request().method() !== 'POST') return route.continue();
      held.push(route);
      resolve();
    }),
  );
  await importFile(page, 'dossier.final.PDF', await threePages());
  await page.waitForURL(new RegExp(`/research/${ID}$`));
  await page.getByRole('region', { name: fr('research.toasts') }).getByText(fr('research.import.done', { title: 'dossier.final' })).waitFor();
  await showing(page, 1, 'Premier feuillet');
  expect(await extractButton(page).isDisabled()).toBe(true);
  await arrived;
  const assetId = /name="id"\r\n\r\n([0-9a-z]{26})/.exec(held[0]!.request().postData() ?? '')?.[1];
  expect(s.server.organisation.asset(assetId!)).toBeUndefined();
  for (const route of held) await route.continue();
  await page.unroute('**/api/v1/projects/*/assets');
  await expect.poll(() => s.server.organisation.asset(assetId!)?.name, SYNC).toBe('dossier.final.PDF');

  // Page 2: a selection is offered, then extracted as "p. 2" and highlighted.
  await viewer(page).getByRole('button', { name: fr('research.pdf.next') }).click();
  await showing(page, 2, 'Le ciel est bleu');
  await select(page, 'ciel est bleu');
  await expect.poll(() => extractButton(page).isDisabled()).toBe(false);
  await extractButton(page).click();
  const card = side(page).locator('.om-cite', { hasText: 'ciel est bleu' });
  await card.waitFor();
  expect(await card.textContent()).toContain(fr('research.pdf.locator', { page: 2 }));
  await page.locator('.om-pdf-hls .om-hl--active').first().waitFor();
  await highlightCovers(page, 'ciel est bleu');

  // A selection on page 2 is not offered once page 3 shows.
  await select(page, 'bleu sur la mer');
  await expect.poll(() => extractButton(page).isDisabled()).toBe(false);
  await viewer(page).getByRole('button', { name: fr('research.pdf.next') }).click();
  await showing(page, 3, 'Dernier feuillet');
  expect(await extractButton(page).isDisabled()).toBe(true);

  // After a reload the quotation leads back to its highlight, which follows the zoom.
  await stored(page);
  await page.reload();
  const goTo = side(page).getByRole('button', { name: fr('research.quotes.goTo', { locator: fr('research.pdf.locator', { page: 2 }) }) });
  await goTo.click();
  await showing(page, 2, 'Le ciel est bleu');
  await page.locator('.om-pdf-hls .om-hl--active').first().waitFor();
  await highlightCovers(page, 'ciel est bleu');
  const before = (await page.locator('.om-pdf-hls .om-hl--active').first().boundingBox())!;
  for (const _ of [1, 2]) await viewer(page).getByRole('button', { name: fr('research.pdf.zoomIn') }).click();
  await viewer(page).getByText('200', { exact: false }).waitFor();
  await expect.poll(async () => (await page.locator('.om-pdf-hls .om-hl--active').first().boundingBox())?.width).toBeCloseTo(before.width * 1.6, 0);
  await highlightCovers(page, 'ciel est bleu');
  // Page 3 was drawn ahead at the first scale: shown after the zoom, it is drawn at 200 %, at the screen's pixel ratio.
  await viewer(page).getByRole('button', { name: fr('research.pdf.next') }).click();
  await showing(page, 3, 'Dernier feuillet');
  await expect
    .poll(() => page.locator('.om-pdf-page canvas').evaluate((canvas: HTMLCanvasElement) => [canvas.dataset.drawn, canvas.width / devicePixelRatio, canvas.style.width]))
    .toEqual(['3', 800, '800px']);
  await framed(page, 'pdf');

  // Until now no policy refused anything: the worker and the decoders are the page's own.
  expect(violations).toEqual([]);

  // A captured page: its script, inline handler and remote image stay inert.
  const remote = `${s.server.url}/remote/picture.png`;
  s.server.organisation.setPages({
    'https://journal.example/article': {
      title: 'Un article',
      excerpt: 'Le résumé.',
      html:
        `<html lang="fr"><head><style>p { color: navy }</style><script>fetch('${s.server.url}/ran/head')</script></head>` +
        `<body><p>Texte capturé</p><script>fetch('${s.server.url}/ran/body')</script>` +
        `<img src="data:," onerror="fetch('${s.server.url}/ran/handler')"><img src="${remote}"></body></html>`,
    },
  });
  await page.getByRole('button', { name: fr('research.capture.button') }).click();
  const dialog = page.getByRole('dialog', { name: fr('research.capture.title') });
  await dialog.getByLabel(fr('research.capture.url')).fill('javascript:alert(1)');
  await dialog.getByRole('button', { name: fr('research.capture.submit') }).click();
  await dialog.getByText(fr('research.capture.invalid')).waitFor();
  // The server refuses to capture its own network.
  await dialog.getByLabel(fr('research.capture.url')).fill('http://127.0.0.1:9/');
  await dialog.getByRole('button', { name: fr('research.capture.submit') }).click();
  await dialog.getByText(fr('research.capture.notAllowed')).waitFor();
  await dialog.getByLabel(fr('research.capture.url')).fill('https://journal.example/article');
  await dialog.getByRole('button', { name: fr('research.capture.submit') }).click();
  await page.getByRole('region', { name: fr('research.toasts') }).getByText(fr('research.capture.done')).waitFor(SYNC);
  const frame = page.frameLocator('iframe.om-reader-frame');
  await frame.getByText('Texte capturé').waitFor();
  await framed(page, 'web');
  expect(await page.locator('iframe.om-reader-frame').getAttribute('sandbox')).toBe('allow-popups allow-popups-to-escape-sandbox');
  // Every image of the reader settled (the remote one refused) before the server is asked.
  await expect.poll(() => frame.locator('img').evaluateAll((images) => images.length === 2 && images.every((image) => (image as HTMLImageElement).complete))).toBe(true);
  const reached = s.server.http.requests.map((request) => request.path).filter((path) => path.startsWith('/ran') || path.startsWith('/remote'));
  expect(reached).toEqual([]);

  // Trash the captured page; the toast's undo restores it.
  await viewer(page).getByRole('button', { name: fr('research.trash') }).click();
  await page.waitForURL(new RegExp(`/research$`));
  const list = page.getByRole('region', { name: fr('research.list.label') });
  await expect.poll(() => list.getByRole('button', { name: /Un article/ }).count()).toBe(0);
  await page.getByRole('region', { name: fr('research.toasts') }).getByRole('button', { name: fr('research.undo') }).click();
  await list.getByRole('button', { name: /Un article/ }).waitFor();
  expect(await list.getByRole('button', { name: /dossier\.final/ }).count()).toBe(1);
  await context.close();
}, 300_000);
