// @vitest-environment node
// The world's sheets in Chromium against the local account server: a sheet
// created from a template's tab and found again without its accents; on the
// sheet, a refused portrait, a list field keeping its choices through a change
// of kind, a template kept while a trashed sheet uses it, and a delete for
// ever that leaves no stored row of the sheet's text; every page fitting the
// two window sizes a writer uses.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { ID, SYNC, createNovel, deviceRows, fr, open, register, screenshotFits, synced, useStage } from '../sign-in/harness';

const s = useStage();
const fitsTheWindow = (page: Page, name: string) => screenshotFits(page, 'world', name);

test('a sheet created from a template tab is found without its accents; the list fits the window', async () => {
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport: { width: 1440, height: 900 } });
  const page = await open(context, s.origin, '/register');
  await register(page, 'Ada Lovelace', 'ada@example.test');
  const { projectId } = await createNovel(page, s.origin, 'Le Port');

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

/** Stored rows per text document (`doc:*`) across the device's tables, read straight from the browser's store. */
async function textRows(page: Page): Promise<Record<string, number>> {
  const counts: Record<string, number> = {};
  for (const store of ['docs', 'updates', 'outbox']) {
    for (const { docName } of await deviceRows<{ docName?: string }>(page, store)) {
      if (docName?.startsWith('doc:')) counts[docName] = (counts[docName] ?? 0) + 1;
    }
  }
  return counts;
}

test('on a sheet: a refused portrait, choices kept, a template kept for a trashed sheet, delete for ever erasing the text', async () => {
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport: { width: 1440, height: 900 } });
  const page = await open(context, s.origin, '/register');
  await register(page, 'Ada Lovelace', 'ada.fiches@example.test');
  const { projectId } = await createNovel(page, s.origin, 'Le Port');

  await page.goto(`${s.origin}/app/p/${projectId}/entities`);
  await page.getByRole('button', { name: fr('world.actions.newEntity') }).first().click();
  await page.getByRole('dialog').getByLabel(fr('world.create.name')).fill('Élise Marchand');
  await page.getByRole('dialog').getByRole('button', { name: fr('world.create.submit') }).click();
  await page.waitForURL(new RegExp(`/entities/${ID}$`));
  const sheetPath = new URL(page.url()).pathname;

  await fitsTheWindow(page, 'sheet-1440');
  await page.setViewportSize({ width: 1024, height: 700 });
  await fitsTheWindow(page, 'sheet-1024');

  // The long text: written once, so that its document has rows to erase.
  const before = await textRows(page);
  const text = page.getByRole('textbox', { name: fr('world.sheet.text') });
  await text.click();
  await page.keyboard.type('Elle attend au port.');
  await expect.poll(async () => Object.keys(await textRows(page)).filter((name) => !(name in before))).toHaveLength(1);
  const docName = Object.keys(await textRows(page)).find((name) => !(name in before))!;

  // An SVG portrait is refused on the device: nothing is sent.
  await page.locator('.om-esheet-head input[type=file]').setInputFiles({ name: 'visage.svg', mimeType: 'image/svg+xml', buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"/>') });
  await page.getByRole('alert').filter({ hasText: fr('world.portrait.invalid') }).waitFor();
  expect(s.server.http.requestsTo('POST', `/api/v1/projects/${projectId}/assets`)).toHaveLength(0);

  // A new template with a list field: its choices survive list → text → list.
  await page.getByRole('button', { name: fr('world.actions.more') }).click();
  await page.getByRole('menuitem', { name: fr('world.sheet.editTemplate') }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('button', { name: fr('world.templates.add') }).click();
  await dialog.getByRole('button', { name: fr('world.templates.addField') }).click();
  const kind = dialog.getByLabel(fr('world.templates.fieldKind'));
  await kind.selectOption('list');
  await dialog.getByLabel(fr('world.templates.options')).fill('fer, or');
  await kind.selectOption('text');
  await expect.poll(() => dialog.getByLabel(fr('world.templates.options')).count()).toBe(0);
  await kind.selectOption('list');
  expect(await dialog.getByLabel(fr('world.templates.options')).inputValue()).toBe('fer, or');
  await fitsTheWindow(page, 'templates-1024');
  await dialog.getByRole('button', { name: fr('common.close') }).click();

  // The sheet takes the new template, then goes to the trash: the template stays.
  await page.getByLabel(fr('world.sheet.template')).selectOption({ label: fr('world.templates.newName') });
  await page.getByRole('button', { name: fr('world.actions.more') }).click();
  await page.getByRole('menuitem', { name: fr('world.sheet.trash') }).click();
  await page.waitForURL(/\/entities$/);
  await page.getByRole('button', { name: fr('world.actions.templates') }).click();
  await dialog.getByRole('button', { name: fr('world.templates.newName'), exact: true }).click();
  expect(await dialog.getByRole('button', { name: fr('world.templates.delete') }).isDisabled()).toBe(true);
  await dialog.getByText(fr('world.templates.inUse', { n: 1 }).replace(/\s+/g, ' ')).waitFor();
  await dialog.getByRole('button', { name: fr('common.close') }).click();

  // Delete for ever from the sheet, its text open: no row of the text remains, even later.
  await page.goto(`${s.origin}${sheetPath}`);
  await page.getByText(fr('world.trash.banner')).waitFor();
  await text.waitFor();
  await page.getByRole('button', { name: fr('world.trash.delete') }).click();
  await dialog.getByRole('button', { name: fr('world.trash.delete') }).click();
  await page.waitForURL(/\/entities$/);
  await expect.poll(async () => (await textRows(page))[docName], SYNC).toBeUndefined();
  // The app started again and synchronised: a late write of the closed text,
  // or its copy coming back from the server, would be stored by now.
  await page.reload();
  await synced(page);
  expect((await textRows(page))[docName]).toBeUndefined();
  await context.close();
});
