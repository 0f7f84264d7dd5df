// @vitest-environment node
// The search page in a real browser with a long result list: every hit is
// reached by the keyboard in order and by scrolling, drawn when it comes into
// view, and nothing passes the window's right edge.
import { expect, it } from 'vitest';
import { builtPage } from '../../../test/built-page';
import { LIMIT } from './search-model';

const site = builtPage(new URL('./search-page/', import.meta.url));

async function open(width: number, height: number) {
  const context = await site.chromium().newContext({ viewport: { width, height } });
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error(error));
  await page.goto(site.address());
  const hits = page.locator('ol[aria-label] > li');
  await page.waitForFunction((n) => document.querySelectorAll('ol[aria-label] > li').length === n, LIMIT);
  return { context, page, hits };
}

/** The hit as drawn: its box in the window, and whether its content is laid out and drawn (not skipped as out of view). */
const drawn = (li: Element) => {
  const box = li.querySelector('a')!.getBoundingClientRect();
  return { top: box.top, bottom: box.bottom, shown: li.querySelector('strong')!.checkVisibility({ contentVisibilityAuto: true }) };
};

it.each([
  [1440, 900],
  [1024, 700],
])('at %i×%i, Tab reaches every hit in order, each brought into view and drawn', async (width, height) => {
  const { context, page, hits } = await open(width, height);
  const titles = await hits.evaluateAll((items) => items.map((li) => li.querySelector('strong')!.textContent));
  expect(new Set(titles).size).toBe(LIMIT);

  await page.getByRole('searchbox').focus();
  const reached: string[] = [];
  for (let presses = 0; presses < LIMIT + 20 && reached.length < LIMIT; presses += 1) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluate((h) => {
      const link = document.activeElement?.closest('ol[aria-label] > li > a');
      if (!link) return null;
      const box = link.getBoundingClientRect();
      return { title: link.querySelector('strong')!.textContent!, inView: box.top >= 0 && box.bottom <= h, shown: link.querySelector('strong')!.checkVisibility({ contentVisibilityAuto: true }) };
    }, height);
    if (!focused) continue;
    expect(focused.inView && focused.shown, focused.title).toBe(true);
    reached.push(focused.title);
  }
  expect(reached).toEqual(titles);

  // Nothing passes the right edge; the page itself never scrolls, only its content column.
  const edges = await page.evaluate(() => ({
    right: Math.max(...[...document.querySelectorAll('body *')].map((node) => node.getBoundingClientRect().right)),
    scrollWidth: document.documentElement.scrollWidth,
    scrollHeight: document.documentElement.scrollHeight,
    windowScroll: scrollY,
  }));
  expect(edges.right).toBeLessThanOrEqual(width);
  expect(edges.scrollWidth).toBeLessThanOrEqual(width);
  expect(edges.scrollHeight).toBeLessThanOrEqual(height);
  expect(edges.windowScroll).toBe(0);
  await context.close();
});

it('scrolling the column to its end shows the last hit, drawn where it belongs', async () => {
  const { context, page, hits } = await open(1440, 900);
  const last = hits.nth(LIMIT - 1);
  expect((await last.evaluate(drawn)).top).toBeGreaterThan(900);
  await page.mouse.move(720, 600);
  for (let wheel = 0; wheel < 40 && (await last.evaluate(drawn)).bottom > 900; wheel += 1) await page.mouse.wheel(0, 800);
  const { top, bottom, shown } = await last.evaluate(drawn);
  expect(shown).toBe(true);
  expect(top).toBeGreaterThanOrEqual(0);
  expect(bottom).toBeLessThanOrEqual(900);
  // Every hit is the height it is drawn at once drawn: the one above the last sits right on it.
  const gap = await page.evaluate(() => {
    const items = [...document.querySelectorAll('ol[aria-label] > li > a')];
    return items.at(-1)!.getBoundingClientRect().top - items.at(-2)!.getBoundingClientRect().bottom;
  });
  expect(gap).toBeCloseTo(2, 0);
  await context.close();
});

it('a focused hit shows its whole focus ring, outside its link as on every link', async () => {
  const { context, page, hits } = await open(1440, 900);
  const row = hits.nth(2);
  const box = (await row.locator('a').boundingBox())!;
  const clip = { x: box.x - 6, y: box.y - 6, width: box.width + 12, height: box.height + 12 };
  const before = await page.screenshot({ clip });
  await row.locator('a').focus();
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  const after = await page.screenshot({ clip });
  // Pixels changed by the ring, in the band just outside the link, on each of its four sides.
  const sides = await page.evaluate(
    async ([a, b, band]) => {
      const pixels = async (png: string) => {
        const image = new Image();
        image.src = `data:image/png;base64,${png}`;
        await image.decode();
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext('2d')!;
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height);
      };
      const [one, two] = [await pixels(a), await pixels(b)];
      const changed = { top: 0, bottom: 0, left: 0, right: 0 };
      for (let y = 0; y < one.height; y += 1) {
        for (let x = 0; x < one.width; x += 1) {
          const at = (y * one.width + x) * 4;
          if (one.data[at] === two.data[at] && one.data[at + 1] === two.data[at + 1] && one.data[at + 2] === two.data[at + 2]) continue;
          if (y < band) changed.top += 1;
          if (y >= one.height - band) changed.bottom += 1;
          if (x < band) changed.left += 1;
          if (x >= one.width - band) changed.right += 1;
        }
      }
      return changed;
    },
    [before.toString('base64'), after.toString('base64'), 6] as const,
  );
  for (const [side, count] of Object.entries(sides)) expect(count, side).toBeGreaterThan(0);
  await context.close();
});
