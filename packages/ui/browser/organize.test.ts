// @vitest-environment node
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { ARTIFACTS, galleryForFile } from './gallery';

const gallery = galleryForFile();

const log = async (page: Page) => ((await page.textContent('#log')) ?? '').split('|').filter((line) => line !== '');
const cardOf = (page: Page, id: string) => page.locator(`[data-card="${id}"]`);
const stack = (page: Page, column: number) =>
  page.$$eval(`.om-cork-col:nth-child(${column}) [data-card]`, (cards) => cards.map((c) => c.getAttribute('data-card')).join(''));

describe('corkboard in Chromium', () => {
  it.each([
    ['the upper half of a card', 'b', 'upper', 'd c1 b', 'adbc'],
    ['the lower half of a card', 'b', 'lower', 'd c1 c', 'abdc'],
    ['the end of an empty column', null, 'end', 'd c3 null', 'abc'],
  ])('drops on %s', async (_, target, where, move, first) => {
    const { context, page } = await gallery.open('#corkboard');
    if (target === null) {
      await cardOf(page, 'd').dragTo(page.locator('.om-cork-col').nth(2), { targetPosition: { x: 60, y: 120 } });
    } else {
      const box = (await cardOf(page, target).boundingBox())!;
      await cardOf(page, 'd').dragTo(cardOf(page, target), { targetPosition: { x: 40, y: where === 'upper' ? 6 : box.height - 6 } });
    }
    expect(await log(page)).toEqual([move]);
    expect(await stack(page, 1)).toBe(first);
    await context.close();
  });

  it('refuses a drag that did not start on the board', async () => {
    const { context, page } = await gallery.open('#corkboard');
    await page.locator('#outside').dragTo(cardOf(page, 'b'), { targetPosition: { x: 40, y: 6 } });
    expect([await log(page), await page.locator('.om-cork-drop').count()]).toEqual([[], 0]);
    await context.close();
  });

  it('grabs with Space, moves with arrows, drops with Space and focuses the moved card after the redraw', async () => {
    const { context, page } = await gallery.open('#corkboard');
    await cardOf(page, 'a').focus();
    for (const key of ['Space', 'ArrowRight', 'ArrowDown']) await page.keyboard.press(key);
    expect(await page.textContent('[role="status"]')).toBe('Position 2 sur 2 dans «\u00a0Chapitre 2\u00a0».');
    // The drop mark stands after the column's one staying card.
    expect(await page.$$eval('.om-cork-col:nth-child(2) .om-cork-stack > *', (nodes) => nodes.map((n) => n.className))).toEqual([
      'om-icard',
      'om-cork-drop',
    ]);
    await page.keyboard.press('Space');
    expect(await log(page)).toEqual(['a c2 null']);
    expect([await stack(page, 1), await stack(page, 2)]).toEqual(['bc', 'da']);
    await page.evaluate(() => new Promise(requestAnimationFrame));
    expect(await page.evaluate(() => document.activeElement?.getAttribute('data-card'))).toBe('a');
    await context.close();
  });

  it('keeps a card menu under its button while the board scrolls, and moves from it', async () => {
    const { context, page } = await gallery.open('#corkboard', { viewport: { width: 1000, height: 800 } });
    await page.getByRole('button', { name: 'Déplacer «\u00a0La nuit\u00a0»' }).click();
    const place = () =>
      page.evaluate(() => {
        const button = document.querySelector('[aria-expanded="true"]')!.getBoundingClientRect();
        const menu = document.querySelector('[role="menu"]')!.getBoundingClientRect();
        return { right: Math.round(menu.right - button.right), gap: Math.round(menu.top - button.bottom) };
      });
    expect(await place()).toEqual({ right: 0, gap: 4 });
    const before = await page.evaluate(() => document.querySelector('[aria-expanded="true"]')!.getBoundingClientRect().left);
    await page.evaluate(() => {
      document.querySelector('.om-cork-board')!.scrollLeft += 60;
    });
    await page.evaluate(() => new Promise(requestAnimationFrame));
    const after = await page.evaluate(() => document.querySelector('[aria-expanded="true"]')!.getBoundingClientRect().left);
    expect(after).toBeLessThan(before);
    expect(await place()).toEqual({ right: 0, gap: 4 });
    await page.screenshot({ path: join(ARTIFACTS, 'corkboard-menu.png') });
    await page.getByRole('menuitem', { name: 'Vers «\u00a0Chapitre 1\u00a0»' }).click();
    expect(await log(page)).toEqual(['d c1 null']);
    await context.close();
  });
});

describe('plan layouts in Chromium', () => {
  it('timelines of three and four days, the outline’s selected row, inspector and entity sheet by width', async () => {
    const { context, page } = await gallery.open('#plan', { viewport: { width: 1280, height: 900 } });
    const timeline = (days: string) =>
      page.$eval(`[data-timeline="${days}"] .om-tl-row`, (row) => {
        const style = getComputedStyle(row);
        return { columns: style.gridTemplateColumns.split(' ').length, minWidth: style.minWidth, inline: row.getAttribute('style') !== null };
      });
    expect(await timeline('3')).toEqual({ columns: 4, minWidth: '660px', inline: true });
    expect(await timeline('4')).toEqual({ columns: 5, minWidth: '840px', inline: false });

    const soft = await page.evaluate(() => {
      const probe = document.createElement('div');
      probe.style.background = 'var(--primary-soft)';
      document.querySelector('.om-root')!.append(probe);
      return getComputedStyle(probe).backgroundColor;
    });
    const painted = await page.$$eval('[data-outline] tbody tr', (rows) => rows.map((row) => getComputedStyle(row).backgroundColor));
    expect(painted.map((colour) => colour === soft)).toEqual([false, true, false]);

    const columnsOf = (selector: string) =>
      page.$$eval(selector, (nodes) => new Set(nodes.map((node) => Math.round(node.getBoundingClientRect().left))).size);
    expect([await columnsOf('[data-inspector="500"] .om-form-grid > *'), await columnsOf('[data-inspector="600"] .om-form-grid > *')]).toEqual([1, 2]);
    expect([await columnsOf('[data-sheet="800"] .om-esheet-grid > *'), await columnsOf('[data-sheet="1000"] .om-esheet-grid > *')]).toEqual([1, 2]);
    // The inspector's four tabs share the width; only the current one is drawn raised.
    const tabs = await page.$$eval('[data-inspector="600"] [role="tab"]', (list) =>
      list.map((tab) => ({ width: Math.round(tab.getBoundingClientRect().width), background: getComputedStyle(tab).backgroundColor })),
    );
    expect(new Set(tabs.map((tab) => tab.width)).size).toBe(1);
    expect(tabs.map((tab) => tab.background !== tabs[1]!.background)).toEqual([true, false, false, false]);
    await page.screenshot({ path: join(ARTIFACTS, 'plan.png'), fullPage: true });
    await context.close();
  });
});
