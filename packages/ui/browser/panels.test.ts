// @vitest-environment node
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { ARTIFACTS, galleryForFile } from './gallery';

const gallery = galleryForFile();

/** How many distinct columns the matching elements stand in. */
const columns = (page: Page, selector: string) =>
  page.$$eval(selector, (nodes) => new Set(nodes.map((node) => Math.round(node.getBoundingClientRect().left))).size);

describe('panels in Chromium', () => {
  it('lay out by width: conflict columns by the root, recovery words by the root, side diff by its own width', async () => {
    const { context, page } = await gallery.open('#panels', { viewport: { width: 1280, height: 900 } });
    const figures = {
      conflict700: await columns(page, '[data-conflict="700"] .om-conflict-col'),
      conflict800: await columns(page, '[data-conflict="800"] .om-conflict-col'),
      phrase500: await columns(page, '[data-phrase="500"] .om-phrase > li'),
      phrase700: await columns(page, '[data-phrase="700"] .om-phrase > li'),
      diff400: await columns(page, '[data-diff="400"] .om-diff-side > [role=group]'),
      diff600: await columns(page, '[data-diff="600"] .om-diff-side > [role=group]'),
    };
    expect(figures).toEqual({ conflict700: 1, conflict800: 2, phrase500: 2, phrase700: 4, diff400: 1, diff600: 2 });
    // The merge row spans both columns.
    const merge = await page.$eval('[data-conflict="800"] .om-conflict-merge', (row) => row.getBoundingClientRect().width);
    const grid = await page.$eval('[data-conflict="800"] .om-conflict', (row) => row.getBoundingClientRect().width);
    expect(merge).toBe(grid);
    await page.screenshot({ path: join(ARTIFACTS, 'panels.png'), fullPage: true });
    await context.close();
  });

  it('arrow keys move the checked radio inside each picker, and the card is drawn from its input', async () => {
    const { context, page } = await gallery.open('#panels');
    const soft = await page.evaluate(() => {
      const probe = document.createElement('div');
      probe.style.background = 'var(--primary-soft)';
      document.querySelector('.om-root')!.append(probe);
      return getComputedStyle(probe).backgroundColor;
    });
    for (const [group, first, second] of [
      ['conflict', 'crdt', 'lww'],
      ['enc', 'standard', 'vault'],
    ] as const) {
      await page.focus(`input[name=${group}][value=${first}]`);
      await page.keyboard.press('ArrowDown');
      expect(await page.textContent('#log')).toBe(`${group}:${second}`);
      // Without the card's own class, only the checked input can draw it selected.
      const drawn = await page.$$eval(`input[name=${group}]`, (inputs) =>
        inputs.map((input) => {
          const card = input.closest('.om-option')!;
          card.classList.remove('om-option--on');
          return [(input as HTMLInputElement).value, (input as HTMLInputElement).checked, getComputedStyle(card).backgroundColor];
        }),
      );
      expect(drawn.filter(([, checked]) => checked).map(([value]) => value)).toEqual([second]);
      expect(drawn.map(([, checked, background]) => checked === (background === soft))).toEqual([true, true, true]);
      expect(await page.evaluate(() => document.activeElement?.getAttribute('value'))).toBe(second);
    }
    await context.close();
  });
});
