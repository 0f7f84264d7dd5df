// @vitest-environment node
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { ARTIFACTS, galleryForFile } from './gallery';

const gallery = galleryForFile();

const checked = (page: Page) =>
  page.$$eval('[role=radio]', (radios) => radios.filter((radio) => radio.getAttribute('aria-checked') === 'true').map((radio) => radio.textContent));
const focused = (page: Page) => page.evaluate(() => document.activeElement?.textContent ?? document.activeElement?.id ?? '');

describe('keyboard use in Chromium', () => {
  it('Segmented: Tab reaches the chosen item, arrows wrap, Home and End jump', async () => {
    const { context, page } = await gallery.open('#keys');
    await page.keyboard.press('Tab');
    expect(await focused(page)).toBe('Grille');
    const steps: [string, string][] = [
      ['ArrowLeft', 'Frise'],
      ['ArrowRight', 'Grille'],
      ['ArrowDown', 'Liste'],
      ['End', 'Frise'],
      ['Home', 'Grille'],
      ['ArrowUp', 'Frise'],
    ];
    for (const [key, item] of steps) {
      await page.keyboard.press(key);
      expect([key, await checked(page), await focused(page)]).toEqual([key, [item], item]);
    }
    expect(await page.textContent('#view')).toBe('tl');
    // Only the chosen item is in the tab order: Tab leaves the group.
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.matches('.om-taginput input'))).toBe(true);
    await context.close();
  });

  it('TagInput: Enter adds, duplicates are refused, Backspace in an empty draft removes the last', async () => {
    const { context, page } = await gallery.open('#keys');
    await page.focus('.om-taginput input');
    for (const tag of ['nuit', ' mer ', 'nuit']) {
      await page.keyboard.type(tag);
      await page.keyboard.press('Enter');
    }
    expect(await page.textContent('#tags')).toBe('nuit|mer');
    expect(await page.inputValue('.om-taginput input')).toBe('');
    await page.keyboard.press('Backspace');
    expect(await page.textContent('#tags')).toBe('nuit');
    await page.click('button[aria-label="Retirer nuit"]');
    expect(await page.textContent('#tags')).toBe('');
    expect(await page.evaluate(() => document.activeElement?.matches('.om-taginput input'))).toBe(true);
    await context.close();
  });

  it('the palette: arrows move, Enter chooses, Escape closes and the focus comes back', async () => {
    const { context, page } = await gallery.open('#keys');
    await page.click('#open-palette');
    const input = page.getByRole('combobox');
    expect(await input.evaluate((element) => element === document.activeElement)).toBe(true);
    const active = () => input.evaluate((element) => document.getElementById(element.getAttribute('aria-activedescendant') ?? '')?.textContent);
    expect(await active()).toBe('Le portChapitre 2');
    await page.keyboard.press('ArrowUp');
    expect(await active()).toBe('Statistiques');
    await page.keyboard.press('ArrowDown');
    expect(await active()).toBe('Le portChapitre 2');
    await page.keyboard.type('ecrire');
    expect(await active()).toBe('Écrire…');
    await page.keyboard.press('Enter');
    expect(await page.textContent('#chosen')).toBe('write');
    expect(await focused(page)).toBe('Palette');

    await page.keyboard.press('Enter');
    await page.getByRole('combobox').waitFor();
    await page.keyboard.type('zzz');
    await page.keyboard.press('Enter');
    expect(await page.textContent('.om-cmdk [role=status]')).toContain('zzz');
    await page.keyboard.press('Escape');
    expect(await page.getByRole('combobox').count()).toBe(0);
    expect(await focused(page)).toBe('Palette');
    await context.close();
  });
});

describe('templates gallery', () => {
  it.each([700, 1000, 1400])('saves the templates at %i px', async (width) => {
    const shown = (page: Page, selectors: string[]) =>
      page.evaluate((list) => list.filter((selector) => document.querySelector(selector)!.checkVisibility()), selectors);
    for (const hash of ['#auth', '#screen', '#shell']) {
      const { context, page } = await gallery.open(hash, { viewport: { width, height: 900 } });
      await page.evaluate(() => document.fonts.ready);
      if (hash === '#auth') expect(await shown(page, ['.om-auth-aside', '.om-auth-mlogo'])).toEqual(width >= 1000 ? ['.om-auth-aside'] : ['.om-auth-mlogo']);
      if (hash === '#shell') {
        const parts = ['.om-rail', '.om-app-binder', '.om-app-inspector', '.om-tabbar', '.om-app-mtop', '.om-app-ptop', '.om-ptop-binder'];
        const expected = {
          700: ['.om-tabbar', '.om-app-mtop'],
          1000: ['.om-rail', '.om-app-binder', '.om-app-ptop', '.om-ptop-binder'],
          1400: ['.om-rail', '.om-app-binder', '.om-app-inspector', '.om-app-ptop'],
        }[width];
        expect(await shown(page, parts)).toEqual(expected);
      }
      await page.screenshot({ path: join(ARTIFACTS, `${hash.slice(1)}-${width}.png`), fullPage: true });
      await context.close();
    }
  });
});
