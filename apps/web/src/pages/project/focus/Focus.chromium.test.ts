// @vitest-environment node
// Focus mode in a real browser on a long scene: wherever the text brings the
// caret into view (entering with the caret at the end, typing lines at the
// end, an arrow key after scrolling away), the caret's line stays above the
// floating focus bar. In typewriter mode the line is still kept in the middle.
import type { Page } from 'playwright-core';
import { expect, it } from 'vitest';
import { builtPage } from '../../../../test/built-page';

const site = builtPage(new URL('./focus-page/', import.meta.url));

/** Where the caret's line and the bar stand in the window, and the middle of the text's scroller. */
const where = (page: Page) =>
  page.evaluate(() => {
    const dom = document.querySelector('.ProseMirror') as HTMLElement & { editor: { view: import('@tiptap/pm/view').EditorView } };
    const { view } = dom.editor;
    const caret = view.coordsAtPos(view.state.selection.head);
    const scroller = document.querySelector('.om-focus-scroll')!;
    const box = scroller.getBoundingClientRect();
    return {
      caretTop: caret.top,
      caretBottom: caret.bottom,
      barTop: document.querySelector('.om-focusbar')!.getBoundingClientRect().top,
      scrollerTop: box.top,
      middle: box.top + scroller.clientHeight / 2,
      atEnd: view.state.selection.head === view.state.doc.content.size - 1,
    };
  });

const frames = (page: Page, n: number) =>
  page.evaluate(
    (count) => new Promise<void>((resolve) => {
      const step = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
      step(count);
    }),
    n,
  );

/** The caret's whole line is in view, above the bar. */
function clearOfBar(at: Awaited<ReturnType<typeof where>>, what: string) {
  expect(at.caretTop, `${what}: caret below the top of the text`).toBeGreaterThanOrEqual(at.scrollerTop);
  expect(at.caretBottom, `${what}: caret above the focus bar`).toBeLessThanOrEqual(at.barTop);
}

it.each([
  [false, 1440, 900],
  [false, 1024, 700],
  [true, 1440, 900],
  [true, 1024, 700],
])('typewriter %s at %i×%i: the caret line never sits under the focus bar', async (typewriter, width, height) => {
  const context = await site.chromium().newContext({ viewport: { width, height }, reducedMotion: 'reduce' });
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error(error));
  await page.goto(`${site.address()}?typewriter=${typewriter ? 1 : 0}`);
  await page.waitForFunction(() => document.activeElement?.classList.contains('ProseMirror') === true, undefined, { timeout: 20_000 });
  await page.evaluate(() => document.fonts.ready);
  await frames(page, 3);

  // Entering: the caret at the end of the scene, brought into view.
  const entered = await where(page);
  expect(entered.atEnd).toBe(true);
  clearOfBar(entered, 'entering');

  for (let line = 0; line < 4; line += 1) {
    await page.keyboard.press('Enter');
    await page.keyboard.type('Une ligne de plus, et la mer revient.');
    await frames(page, 3);
    const typed = await where(page);
    clearOfBar(typed, `line ${line}`);
    if (typewriter) expect(Math.abs((typed.caretTop + typed.caretBottom) / 2 - typed.middle), `line ${line}: centred`).toBeLessThan(9);
  }

  // Scrolled away to the top, an arrow key brings the caret back into view, above the bar.
  await page.locator('.om-focus-scroll').evaluate((scroller) => scroller.scrollTo({ top: 0, behavior: 'instant' }));
  await page.keyboard.press('ArrowLeft');
  await frames(page, 3);
  clearOfBar(await where(page), 'arrow');
  await context.close();
});
