// @vitest-environment node
// The plan views in Chromium against the local account server: the filter
// lives in the address (chips write it, a tab switch keeps it, reload, Back
// and Forward keep it), a saved collection applies at once and a changed
// criterion drops its mark, the timeline hides the binder, and every view
// fits the two window sizes a writer uses.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { ID, createNovel, fr, open, register, screenshotFits, stored, useStage } from '../sign-in/harness';

const s = useStage();
const fitsTheWindow = (page: Page, name: string) => screenshotFits(page, 'plan', name);

const search = (page: Page) => new URL(page.url()).searchParams;
const chip = (page: Page, name: string) => page.locator('.om-plan-filters').getByRole('button', { name, exact: true });
const binder = (page: Page) => page.locator('.om-app-binder');

test('the filter lives in the address across tabs, collections and history; every view fits the window', async () => {
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport: { width: 1440, height: 900 } });
  const page = await open(context, s.origin, '/register');
  await register(page, 'Ada Lovelace', 'ada@example.test');
  const { projectId } = await createNovel(page, s.origin, 'Le Port');

  // The plan's own address lands on the corkboard, binder shown.
  await page.goto(`${s.origin}/app/p/${projectId}/plan`);
  await page.waitForURL(/\/plan\/cork$/);
  await expect.poll(() => binder(page).count()).toBeGreaterThan(0);

  await page.getByRole('button', { name: fr('plan.filters.toggle') }).click();
  await chip(page, fr('ui.status.draft')).click();
  await expect.poll(() => search(page).get('status')).toBe('draft');
  await page.getByLabel(fr('plan.filters.text'), { exact: true }).fill('port');
  await expect.poll(() => search(page).get('q')).toBe('port');
  await fitsTheWindow(page, 'cork-1440');

  // A saved collection is applied at once.
  await page.getByRole('button', { name: fr('plan.collections.save'), exact: true }).click();
  await page.getByLabel(fr('plan.collections.name')).fill('Brouillons du port');
  await page.getByRole('dialog').getByRole('button', { name: fr('plan.collections.saveSubmit') }).click();
  await expect.poll(() => search(page).get('col')).toMatch(new RegExp(`^${ID}$`));
  const col = search(page).get('col');
  await expect.poll(() => page.getByLabel(fr('plan.collections.label'), { exact: true }).inputValue()).toBe(col);

  // Another tab keeps status, q and col.
  await page.getByRole('tab', { name: fr('plan.tabs.outline') }).click();
  await page.waitForURL(/\/plan\/outline\?/);
  expect([search(page).get('status'), search(page).get('q'), search(page).get('col')]).toEqual(['draft', 'port', col]);
  await fitsTheWindow(page, 'outline-1440');

  // A ticked chip drops the collection mark.
  await chip(page, fr('ui.status.idea')).click();
  await expect.poll(() => search(page).get('status')).toBe('draft,idea');
  expect(search(page).has('col')).toBe(false);
  await expect.poll(() => page.getByLabel(fr('plan.collections.label'), { exact: true }).inputValue()).toBe('');

  // Reload, Back and Forward keep the filter; the timeline hides the binder.
  await page.reload();
  await expect.poll(() => chip(page, fr('ui.status.idea')).getAttribute('aria-pressed')).toBe('true');
  await page.getByRole('tab', { name: fr('plan.tabs.timeline') }).click();
  await page.waitForURL(/\/plan\/timeline\?/);
  await expect.poll(() => binder(page).count()).toBe(0);
  await fitsTheWindow(page, 'timeline-1440');
  await page.goBack();
  await page.waitForURL(/\/plan\/outline\?/);
  expect(search(page).get('status')).toBe('draft,idea');
  await page.goForward();
  await page.waitForURL(/\/plan\/timeline\?/);
  expect(search(page).get('q')).toBe('port');

  await page.setViewportSize({ width: 1024, height: 700 });
  for (const tab of ['timeline', 'outline', 'cork'] as const) {
    await page.getByRole('tab', { name: fr(`plan.tabs.${tab}`) }).click();
    await page.waitForURL(new RegExp(`/plan/${tab}\\?`));
    await fitsTheWindow(page, `${tab}-1024`);
  }

  // An address naming a sheet the project lacks says so, and offers to drop that filter.
  await page.goto(`${s.origin}/app/p/${projectId}/plan/cork?entity=${'z'.repeat(26)}`);
  const filters = page.locator('.om-plan-filters');
  const toggle = page.locator('button[aria-expanded]', { hasText: fr('plan.filters.toggle') }).first();
  await toggle.waitFor();
  if ((await toggle.getAttribute('aria-expanded')) !== 'true') await toggle.click();
  const entity = page.getByLabel(fr('plan.filters.entity'), { exact: true });
  await expect.poll(() => entity.evaluate((select: HTMLSelectElement) => select.selectedOptions[0]?.textContent)).toBe(fr('plan.filters.unknownEntity'));
  await filters.getByText(fr('plan.filters.unknownEntityHint')).waitFor();
  await filters.getByRole('button', { name: fr('plan.filters.clearEntity') }).click();
  await expect.poll(() => search(page).has('entity')).toBe(false);
  await expect.poll(() => entity.evaluate((select: HTMLSelectElement) => select.selectedOptions[0]?.textContent)).toBe(fr('plan.filters.anyEntity'));
  await context.close();
});

test('a card moved on the corkboard stays moved after a reload', async () => {
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport: { width: 1440, height: 900 } });
  const page = await open(context, s.origin, '/register');
  await register(page, 'Cora Écrit', 'cora@example.test');
  const { projectId } = await createNovel(page, s.origin, 'La Rade');
  const cork = `${s.origin}/app/p/${projectId}/plan/cork`;
  const cards = page.locator('.om-icard');
  const titles = async () => (await cards.locator('h3').allTextContents()).map((text) => text.trim());

  // Two scenes in the chapter: the project's first and one added from the column.
  await page.goto(cork);
  const add = page.getByRole('button', { name: fr('ui.corkboard.add') }).first();
  await add.waitFor();
  const before = await cards.count();
  await add.click();
  await page.waitForURL(new RegExp(`/n/${ID}$`));
  // Back to the board in the page itself: what a reload keeps is checked below, once the move is done.
  await page.goBack();
  await page.waitForURL(/\/plan\/cork/);
  await expect.poll(() => cards.count()).toBe(before + 1);
  const order = await titles();

  // Grab the first card with the keyboard, one place down, drop.
  await cards.first().focus();
  await page.keyboard.press('Space');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Space');
  await expect.poll(titles).not.toEqual(order);
  const moved = await titles();
  // The move is on screen before it is stored; the page asks before leaving until then.
  await stored(page);
  await page.reload();
  await expect.poll(titles).toEqual(moved);
  await context.close();
});
