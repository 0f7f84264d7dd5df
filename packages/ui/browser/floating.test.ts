// @vitest-environment node
// Menus and tooltips against the window's edges in Chromium: each opens on
// the side that has room, stays whole in the window, keeps the keyboard, and
// no frame draws it anywhere but at its place.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { galleryForFile } from './gallery';

const gallery = galleryForFile();

type Box = { left: number; top: number; right: number; bottom: number };

/**
 * Starts noting, at each frame from the one where `selector` is first drawn
 * visible to the tenth after, where it is drawn; `frames` answers the notes
 * once those frames have passed (or, never drawn, after about ten seconds).
 * A tooltip exists before it opens: counting from its first visible frame
 * keeps a slow opening from passing the ten frames before it shows.
 */
async function watchFrames(page: Page, selector: string): Promise<{ frames: () => Promise<[number, number][]> }> {
  await page.evaluate((wanted) => {
    const seen: [number, number][] = [];
    const done = new Promise<[number, number][]>((resolve) => {
      let left = 10;
      let spare = 600;
      const step = () => {
        const element = document.querySelector(wanted);
        const style = element && getComputedStyle(element);
        if (element && style && style.opacity !== '0' && style.visibility !== 'hidden') {
          const box = element.getBoundingClientRect();
          seen.push([Math.round(box.left), Math.round(box.top)]);
        }
        if ((seen.length > 0 && --left === 0) || --spare === 0) resolve(seen);
        else requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
    (window as unknown as { frames_: Promise<unknown> }).frames_ = done;
  }, selector);
  return { frames: () => page.evaluate(() => (window as unknown as { frames_: Promise<[number, number][]> }).frames_) };
}

const boxOf = (page: Page, selector: string): Promise<Box> =>
  page.$eval(selector, (element) => {
    const { left, top, right, bottom } = element.getBoundingClientRect();
    return { left, top, right, bottom };
  });

const within = (box: Box, width: number, height: number) => box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height;

describe('floating elements in Chromium', () => {
  it.each([
    [1440, 900],
    [1024, 700],
    [500, 400],
  ])('at %i×%i each one opens where there is room, whole in the window, drawn only at its place', async (width, height) => {
    const { context, page } = await gallery.open('#floating', { viewport: { width, height } });
    const cases: [string, string, () => Promise<void>, string, 'above' | 'below'][] = [
      ['#corner-menu', '[role="menu"][aria-label="Actions"]', () => page.getByRole('button', { name: 'Actions' }).click(), 'Renommer', 'above'],
      ['#style-select', '.om-floating', () => page.locator('.om-etool-select').click(), 'Normal', 'above'],
      ['#inline-menu', '[role="menu"][aria-label="Plus"]', () => page.getByRole('button', { name: 'Plus' }).click(), 'Couper', 'below'],
      ['#tip', '#tip [role="tooltip"]', () => page.locator('#tip button').focus(), 'Importer', 'below'],
    ];
    for (const [anchor, floating, open, focused, side] of cases) {
      const watched = await watchFrames(page, floating);
      await open();
      const drawn = await watched.frames();
      const box = await boxOf(page, floating);
      const own = await boxOf(page, anchor);
      expect({ floating, whole: within(box, width, height), side: side === 'above' ? box.bottom <= own.top : box.top >= own.bottom }).toEqual({
        floating,
        whole: true,
        side: true,
      });
      expect(drawn.length).toBeGreaterThan(0);
      expect(new Set(drawn.map(String))).toEqual(new Set([[Math.round(box.left), Math.round(box.top)].map(String).join()]));
      expect(await page.evaluate(() => document.activeElement?.textContent?.trim())).toContain(focused);
      await page.keyboard.press('Escape');
    }
    await context.close();
  });

  it("a chart's bubble for a bar that reaches the window's top opens under its top, whole in the window", async () => {
    const { context, page } = await gallery.open('#floating', { viewport: { width: 1024, height: 700 } });
    await page.locator('#chart .om-chart-band').last().hover();
    await page.waitForSelector('#chart .om-chart-tip:not([style*="opacity"])');
    const [box, bar] = [await boxOf(page, '#chart .om-chart-tip'), await boxOf(page, '#chart .om-bar:last-of-type')];
    expect({ whole: within(box, 1024, 700), under: box.top >= bar.top, text: await page.textContent('#chart .om-chart-tip') }).toEqual({
      whole: true,
      under: true,
      text: 'mer. · 1\u202f200',
    });
    await context.close();
  });

  it('Escape closes the paragraph style menu alone and gives the focus back to its button', async () => {
    const { context, page } = await gallery.open('#floating', { viewport: { width: 1024, height: 700 } });
    await page.locator('.om-etool-select').click();
    await page.keyboard.press('ArrowDown');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('menuitemradio');
    await page.keyboard.press('Escape');
    expect([await page.locator('[role="menu"]').count(), await page.evaluate(() => document.activeElement?.className)]).toEqual([0, 'om-etool-select']);
    await context.close();
  });
});
