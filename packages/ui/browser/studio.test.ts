// @vitest-environment node
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { ARTIFACTS, galleryForFile } from './gallery';

const gallery = galleryForFile();

const log = async (page: Page) => ((await page.textContent('#log')) ?? '').split('|').filter((line) => line !== '');
const row = (page: Page, id: string) => page.locator(`[role="treeitem"][data-id="${id}"]`);
const focusedRow = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute('data-id') ?? document.activeElement?.tagName);
const shownRows = (page: Page) => page.$$eval('[role="treeitem"]', (rows) => rows.map((r) => r.getAttribute('data-id')));
const indicators = (page: Page) =>
  page.$$eval('[class*="om-bnode--drop-"]', (rows) => rows.map((r) => `${r.getAttribute('data-id')} ${/om-bnode--drop-(\w+)/.exec(r.className)![1]}`));

describe('binder drag and drop with real pointer input', () => {
  // Rows are 32 px high; C2 is a chapter (a container), so its thirds are before, inside and after.
  it.each([
    ['before', 3, 'move a P1 C2'],
    ['inside', 16, 'move a C2 null'],
    ['after', 29, 'move a P1 null'],
  ])('drops in the zone %s of a container row', async (zone, y, move) => {
    const { context, page } = await gallery.open('#binder');
    await row(page, 'a').dragTo(row(page, 'C2'), { targetPosition: { x: 60, y } });
    expect((await log(page)).filter((line) => !line.startsWith('data'))).toEqual([move]);
    await context.close();
  });

  it('moves a three-row selection in displayed order with the identifiers as drag data', async () => {
    const { context, page } = await gallery.open('#binder');
    await row(page, 'c').click({ modifiers: ['Control'] });
    await row(page, 'b').click({ modifiers: ['Control'] });
    expect(await page.$$eval('[aria-selected="true"]', (rows) => rows.map((r) => r.getAttribute('data-id')))).toEqual(['a', 'b', 'c']);
    await row(page, 'b').dragTo(row(page, 'C2'), { targetPosition: { x: 60, y: 16 } });
    expect(await log(page)).toEqual(['selection a,c', 'selection a,b,c', 'data a,b,c', 'moveMany a,b,c C2 null']);
    expect(await shownRows(page)).toEqual(['M', 'P1', 'C1', 'C2', 'd', 'a', 'b', 'c', 'R', 'n', 'T']);
    await context.close();
  });

  it('shows the indicator for its own drag only; a drag from elsewhere calls nothing', async () => {
    const { context, page } = await gallery.open('#binder');
    const over = async (source: string, target: string, y: number) => {
      await page.locator(source).hover();
      await page.mouse.down();
      const box = (await row(page, target).boundingBox())!;
      await page.mouse.move(box.x + 60, box.y + y, { steps: 5 });
      await page.mouse.move(box.x + 61, box.y + y);
      await page.evaluate(() => new Promise(requestAnimationFrame));
      const shown = await indicators(page);
      await page.mouse.up();
      return shown;
    };
    expect(await over('[data-id="d"]', 'C1', 3)).toEqual(['C1 before']);
    expect(await log(page)).toEqual(['data d', 'move d P1 C1']);
    expect(await over('#outside', 'C1', 16)).toEqual([]);
    expect(await log(page)).toEqual(['data d', 'move d P1 C1', 'data ']);
    await context.close();
  });
});

describe('binder keyboard in Chromium', () => {
  it('roving tab stop, arrows, Home and End, a move applied by the caller, and the selection keys', async () => {
    const { context, page } = await gallery.open('#binder');
    expect(await page.$$eval('[role="treeitem"][tabindex="0"]', (rows) => rows.map((r) => r.getAttribute('data-id')))).toEqual(['a']);
    await page.focus('button[aria-label="Ajouter un élément"]');
    await page.keyboard.press('Tab');
    expect(await focusedRow(page)).toBe('a');
    for (const [key, id] of [['ArrowDown', 'b'], ['ArrowUp', 'a'], ['End', 'T'], ['Home', 'M'], ['ArrowDown', 'P1']]) {
      await page.keyboard.press(key!);
      expect([key, await focusedRow(page)]).toEqual([key, id]);
    }
    await row(page, 'b').focus();
    await page.keyboard.press('Alt+ArrowDown');
    expect(await shownRows(page)).toEqual(['M', 'P1', 'C1', 'a', 'c', 'b', 'C2', 'd', 'R', 'n', 'T']);
    expect(await focusedRow(page)).toBe('b');
    await page.keyboard.press('Shift+ArrowDown');
    expect(await focusedRow(page)).toBe('C2');
    await page.keyboard.press('Control+Space');
    await page.keyboard.press('Escape');
    expect(await log(page)).toEqual(['move b C1 null', 'selection b,C2', 'selection b', 'selection ']);
    // The table rule for aria-selected rows does not reach tree items.
    const backgrounds = await page.$$eval('[data-id="a"], [data-id="c"]', (rows) => rows.map((r) => getComputedStyle(r).backgroundColor));
    const soft = await page.evaluate(() => {
      const probe = document.createElement('div');
      probe.style.background = 'var(--primary-soft)';
      document.querySelector('.om-root')!.append(probe);
      return getComputedStyle(probe).backgroundColor;
    });
    expect([backgrounds[0] === soft, backgrounds[1] === soft]).toEqual([true, false]);
    await page.screenshot({ path: join(ARTIFACTS, 'binder.png') });
    await context.close();
  });
});

describe('application shell in Chromium', () => {
  it('takes the layout of its root container at 767, 768, 1199 and 1200 px', async () => {
    const { context, page } = await gallery.open('#shells', { viewport: { width: 1400, height: 900 } });
    const layouts = await page.$$eval('[data-width]', (roots) =>
      roots.map((root) => ({
        width: root.getAttribute('data-width'),
        shown: ['.om-rail', '.om-app-binder', '.om-app-inspector', '.om-tabbar', '.om-app-mtop', '.om-app-ptop'].filter((selector) =>
          root.querySelector(selector)?.checkVisibility() === true,
        ),
        tracks: getComputedStyle(root.querySelector('.om-app')!).gridTemplateColumns.split(' ').length,
      })),
    );
    expect(layouts).toEqual([
      { width: '767', shown: ['.om-tabbar', '.om-app-mtop'], tracks: 1 },
      { width: '768', shown: ['.om-rail', '.om-app-binder', '.om-app-ptop'], tracks: 3 },
      { width: '1199', shown: ['.om-rail', '.om-app-binder', '.om-app-ptop'], tracks: 3 },
      { width: '1200', shown: ['.om-rail', '.om-app-binder', '.om-app-inspector', '.om-app-ptop'], tracks: 4 },
      { width: 'no-binder', shown: ['.om-rail', '.om-app-ptop'], tracks: 2 },
    ]);
    await page.screenshot({ path: join(ARTIFACTS, 'shells.png'), fullPage: true });
    await context.close();
  });

  it('a Ctrl-click on a rail link is left to the browser; a plain click navigates in place', async () => {
    const { context, page } = await gallery.open('#shells', { viewport: { width: 1400, height: 900 } });
    const plan = page.locator('[data-width="1200"] .om-rail').getByRole('link', { name: 'Plan' });
    await plan.click({ modifiers: ['Control'] });
    expect(await log(page)).toEqual([]);
    await plan.click();
    expect(await log(page)).toEqual(['navigate plan']);
    expect(page.url()).toMatch(/#shells$/);
    await context.close();
  });
});

describe('menu button in Chromium', () => {
  it('a top-level menu stays under its button after scrolling; Escape closes only the menu', async () => {
    const { context, page } = await gallery.open('#menus', { viewport: { width: 1000, height: 600 } });
    const button = page.getByRole('button', { name: 'Actions' });
    await button.click();
    const gap = () =>
      page.evaluate(() => {
        const own = document.querySelector('[aria-haspopup="menu"]')!.getBoundingClientRect();
        const menu = document.querySelector('[role="menu"]')!.getBoundingClientRect();
        return { top: Math.round(menu.top - own.bottom), right: Math.round(own.right - menu.right) };
      });
    // Placed a moment after it opens, and again after the scroll.
    await expect.poll(gap).toEqual({ top: 4, right: 0 });
    expect(await focusedRow(page)).toBe('BUTTON');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Renommer');
    await page.mouse.wheel(0, 150);
    await page.waitForFunction(() => window.scrollY >= 150);
    await expect.poll(gap).toEqual({ top: 4, right: 0 });
    await page.keyboard.press('Escape');
    expect(await page.locator('[role="menu"]').count()).toBe(0);
    expect(await page.locator('#panel').count()).toBe(1);
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Actions');
    await context.close();
  });
});
