// @vitest-environment node
// The bell's panel in a real browser: where it opens at two window sizes,
// and how it closes.
import { expect, it } from 'vitest';
import { builtPage } from '../../test/built-page';

const site = builtPage(new URL('./bell-page/', import.meta.url));

async function open(width: number, height: number) {
  const context = await site.chromium().newContext({ viewport: { width, height } });
  const page = await context.newPage();
  await page.goto(site.address());
  const bell = page.locator('button.om-bell');
  await bell.waitFor();
  return { context, page, bell };
}

it.each([
  [1280, 800],
  [360, 640],
])('opens the panel under the bell at its right edge, at %i×%i', async (width, height) => {
  const { context, page, bell } = await open(width, height);
  await bell.click();
  const panel = page.getByRole('dialog', { name: 'Notifications' });
  await page.getByText('Scène 40', { exact: false }).waitFor();
  const [button, box] = [(await bell.boundingBox())!, (await panel.boundingBox())!];
  expect(box.y - (button.y + button.height)).toBeCloseTo(6, 0);
  expect(box.x + box.width).toBeCloseTo(button.x + button.width, 0);
  expect(box.width).toBeCloseTo(Math.min(360, width - 32), 0);
  expect(box.x).toBeGreaterThanOrEqual(0);
  expect(box.height).toBeLessThanOrEqual(height * 0.7 + 0.5);
  const style = await panel.evaluate((node) => {
    const css = getComputedStyle(node);
    return { overflowY: css.overflowY, zIndex: css.zIndex, padding: css.paddingTop };
  });
  expect(style).toEqual({ overflowY: 'auto', zIndex: '40', padding: '12px' });
  expect(await bell.getAttribute('aria-expanded')).toBe('true');
  await context.close();
});

it('Escape closes the panel and gives the focus back to the bell; a press outside closes it', async () => {
  const { context, page, bell } = await open(1280, 800);
  await bell.click();
  await page.getByRole('dialog').waitFor();
  await page.getByRole('dialog').getByRole('button', { name: /close/i }).focus();
  await page.keyboard.press('Escape');
  expect(await page.getByRole('dialog').count()).toBe(0);
  expect(await page.evaluate(() => document.activeElement?.classList.contains('om-bell'))).toBe(true);

  await bell.click();
  await page.getByRole('dialog').waitFor();
  await page.mouse.click(100, 300);
  expect(await page.getByRole('dialog').count()).toBe(0);
  expect(await bell.getAttribute('aria-expanded')).toBe('false');
  await context.close();
});
