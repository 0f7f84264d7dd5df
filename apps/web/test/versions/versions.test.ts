// @vitest-environment node
// A writer's versions in Chromium against the local account server: a named
// snapshot taken offline waits on the device, leaves when the network comes
// back, is compared with the text written since (in the text and side by
// side, with the words added), restored, and the text as it was before the
// restore stays in the history; a version holding a pending tracked
// replacement reads as the text does.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { ID, SYNC, createNovel, editor, fr, open, register, setOffline, synced, useStage } from '../sign-in/harness';

const s = useStage();


const history = (page: Page) => page.getByRole('group', { name: fr('ui.versionList.label') });
/** French typography puts no-break spaces inside guillemets and before colons. */
const spaced = (text: string | null) => (text ?? '').replace(/[\u00a0\u202f]/g, ' ');

test('a snapshot taken offline is sent later, compared with the text written since, and restored', async () => {
  const context = await s.context();
  const page = await open(context, s.origin, '/register');
  await register(page, 'Ada Lovelace', 'versions@example.test');
  await createNovel(page, s.origin, 'Le Phare');
  const scene = page.url();
  await editor(page).click();
  await page.keyboard.type('La mer monte doucement.');
  await synced(page);

  // Offline, the snapshot waits on the device.
  await page.goto(`${scene}/versions`);
  await page.getByText(fr('sync.versions.intro')).waitFor();
  await setOffline(context, page, true);
  await page.getByText(fr('sync.versions.offline')).waitFor();
  await page.getByRole('button', { name: fr('sync.versions.create') }).first().click();
  const dialog = page.getByRole('dialog', { name: fr('sync.versions.createTitle') });
  await dialog.getByLabel(fr('sync.versions.nameLabel')).fill('  Premier jet  ');
  await dialog.getByRole('button', { name: fr('sync.versions.createSubmit') }).click();
  await dialog.waitFor({ state: 'detached' });
  expect(spaced(await page.getByRole('status').filter({ hasText: 'Premier jet' }).textContent())).toBe('Version « Premier jet » créée.');
  const snapshot = history(page).getByRole('button', { name: /Premier jet/ });
  await expect.poll(() => snapshot.getAttribute('aria-pressed')).toBe('true');
  await snapshot.getByText(fr('ui.versionItem.pending')).waitFor();

  // Back online, it leaves with the next cycle.
  await setOffline(context, page, false);
  await snapshot.getByText(fr('ui.versionItem.pending')).waitFor({ state: 'detached', ...SYNC });

  // Written on, then compared.
  await page.goto(scene);
  await editor(page).click();
  await page.keyboard.press('ControlOrMeta+End');
  await page.keyboard.type(' Le phare brille.');
  await synced(page);
  await page.goto(`${scene}/versions`);
  await expect.poll(() => history(page).getByRole('button', { name: /Premier jet/ }).getAttribute('aria-pressed')).toBe('true');
  const diff = page.locator('.om-diff');
  await diff.locator('.om-d-add').first().waitFor();
  expect((await diff.locator('.om-d-add').allTextContents()).join('')).toBe(' Le phare brille.');
  expect(spaced(await diff.locator('.om-diff-totals').textContent())).toBe('+ 3− 0');
  await page.getByRole('radio', { name: fr('sync.versions.side') }).click();
  const columns = diff.locator('.om-diff-side > [role="group"]');
  expect(await columns.nth(0).textContent()).toBe('La mer monte doucement.');
  expect(await columns.nth(1).textContent()).toBe('La mer monte doucement. Le phare brille.');

  // Restored: back to the text, which reads as the snapshot did; the text before stays in the history.
  await page.getByRole('button', { name: fr('sync.versions.restore') }).first().click();
  await page.getByRole('dialog').getByRole('button', { name: fr('sync.versions.restoreConfirm') }).click();
  await page.waitForURL(new RegExp(`/n/${ID}$`));
  await expect.poll(() => editor(page).textContent()).toBe('La mer monte doucement.');
  await page.goto(`${scene}/versions`);
  await history(page).getByRole('button', { name: new RegExp(fr('sync.kind.before_restore')) }).waitFor(SYNC);

  // A replacement still pending, kept in a version: both sides read as the text does, never both words glued.
  await page.goto(scene);
  await page.getByRole('button', { name: fr('ui.editorToolbar.revisions') }).first().click();
  await editor(page).evaluate((element) => {
    type Found = { editor: { state: { doc: { textContent: string } }; commands: { setTextSelection(range: { from: number; to: number }): void }; view: { focus(): void } } };
    const found = element as HTMLElement & Found;
    const from = 1 + found.editor.state.doc.textContent.indexOf('doucement');
    found.editor.commands.setTextSelection({ from, to: from + 'doucement'.length });
    found.editor.view.focus();
  });
  await page.keyboard.type('lentement');
  await editor(page).locator('[data-revision-id]').first().waitFor();
  await synced(page);
  await page.goto(`${scene}/versions`);
  await page.getByRole('button', { name: fr('sync.versions.create') }).first().click();
  await page.getByRole('dialog', { name: fr('sync.versions.createTitle') }).getByRole('button', { name: fr('sync.versions.createSubmit') }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  await page.getByRole('radio', { name: fr('sync.versions.side') }).click();
  await expect.poll(() => columns.nth(0).textContent()).toBe('La mer monte lentement.');
  expect(await columns.nth(1).textContent()).toBe('La mer monte lentement.');
  await context.close();
}, 240_000);
