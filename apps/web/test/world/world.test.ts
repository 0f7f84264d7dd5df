// @vitest-environment node
// The world's sheet list in Chromium against the local account server: a
// sheet created from a template's tab, found again without its accents, and
// the list fitting the two window sizes a writer uses.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { ID, fr, open, register, useStage } from '../sign-in/harness';

const s = useStage();
const ARTIFACTS = join(import.meta.dirname, '..', '..', 'artifacts', 'world');

async function fitsTheWindow(page: Page, name: string): Promise<void> {
  await mkdir(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: join(ARTIFACTS, `${name}.png`) });
  const box = await page.evaluate(() => {
    const root = document.scrollingElement!;
    return { scrollH: root.scrollHeight, scrollW: root.scrollWidth, h: innerHeight, w: innerWidth };
  });
  expect(box.scrollH).toBeLessThanOrEqual(box.h);
  expect(box.scrollW).toBeLessThanOrEqual(box.w);
}

test('a sheet created from a template tab is found without its accents; the list fits the window', async () => {
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport: { width: 1440, height: 900 } });
  const page = await open(context, s.origin, '/register');
  await register(page, 'Ada Lovelace', 'ada@example.test');
  await page.goto(`${s.origin}/app/projects/new?type=novel`);
  await page.getByLabel(fr('library.newProjectPage.titleLabel'), { exact: true }).fill('Le Port');
  await page.getByRole('button', { name: fr('library.newProjectPage.create') }).click();
  await page.waitForURL(new RegExp(`/app/p/${ID}/n/${ID}$`));
  const projectId = new RegExp(`/p/(${ID})/`).exec(page.url())![1]!;

  await page.goto(`${s.origin}/app/p/${projectId}/entities`);
  await page.getByRole('tab', { name: new RegExp(fr('world.tabs.place')) }).click();
  await page.getByRole('button', { name: fr('world.actions.newEntity') }).first().click();
  const dialog = page.getByRole('dialog');
  await dialog.getByLabel(fr('world.create.name')).fill('Élève du port');
  // The dialog starts on the tab's template.
  expect(await dialog.getByLabel(fr('world.create.template')).locator('option:checked').textContent()).toBe('Lieu');
  await dialog.getByRole('button', { name: fr('world.create.submit') }).click();
  await page.waitForURL(new RegExp(`/entities/${ID}$`));

  await page.goto(`${s.origin}/app/p/${projectId}/entities`);
  await page.getByRole('tab', { name: new RegExp(fr('world.tabs.all')) }).click();
  await page.getByRole('searchbox', { name: fr('world.search.placeholder') }).fill('eleve');
  await expect.poll(() => page.getByRole('heading', { name: 'Élève du port' }).count()).toBe(1);
  await fitsTheWindow(page, 'entities-1440');
  await page.setViewportSize({ width: 1024, height: 700 });
  await fitsTheWindow(page, 'entities-1024');
  await context.close();
});
