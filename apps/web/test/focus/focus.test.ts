// Focus mode in Chromium against the local account server: French typing
// rules, today's words, writing offline, a second device, Escape, and the
// focus address of a chapter.
import { ProjectStructure, applyTypography, countWords, docPlainText, projectDocName, textDocName } from '@ombrail/core';
import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import * as Y from 'yjs';
import { createNovel, fr, inLibrary, open, register, signIn, useStage } from '../sign-in/harness';

const s = useStage();

const EMAIL = 'focus@example.test';

/** A new account and its first project; resolves to the project and its landing scene. */
async function newBook(page: Page): Promise<{ projectId: string; sceneId: string }> {
  await register(page, 'Ada', EMAIL);
  return createNovel(page, s.origin, 'Nuit blanche');
}

/** Today's words as the focus bar shows them ("12 / 1 500"). */
async function todayWords(page: Page): Promise<number> {
  const bar = await page.getByRole('toolbar', { name: fr('ui.focusBar.label') }).textContent();
  return Number((bar ?? '').split('/')[0]!.replace(/\D/g, ''));
}

const syncShows = (page: Page, state: 'offline' | 'synced') =>
  page.locator('.om-focus-top').getByText(fr(`ui.sync.${state}`)).waitFor({ timeout: 20_000 });

test('writing a French scene in focus mode, offline and back, read on a second device, left with Escape', async () => {
  const context = await s.context();
  const page = await open(context, s.origin, '/register');
  const { projectId, sceneId } = await newBook(page);
  const focusAddress = `${s.origin}/app/p/${projectId}/n/${sceneId}/focus`;
  await page.goto(focusAddress);
  const text = page.getByRole('textbox');
  await text.waitFor();
  await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('textbox');
  const before = await todayWords(page);

  const typed = 'Il dit : "Bonjour !"';
  await page.keyboard.type(typed);
  const expected = applyTypography(typed, 'fr');
  expect(expected).not.toBe(typed);
  await expect.poll(() => text.textContent()).toBe(expected);
  await expect.poll(() => todayWords(page)).toBe(before + countWords(expected));

  await syncShows(page, 'synced');
  await context.setOffline(true);
  await syncShows(page, 'offline');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Personne ne répondit.');
  await expect.poll(() => text.textContent()).toContain('Personne ne répondit.');
  await context.setOffline(false);
  await syncShows(page, 'synced');
  // What was written offline reaches the server.
  const structureAt = () => {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, s.server.docState(projectDocName(projectId)));
    return new ProjectStructure(doc);
  };
  const textName = textDocName(structureAt().node(sceneId)!.docId!);
  await expect.poll(() => docPlainText(s.server.docState(textName)), { timeout: 60_000 }).toContain('Personne ne répondit.');

  // Another browser of the same account receives the project and its text.
  const second = await open(await s.context(), s.origin, '/login');
  await signIn(second, EMAIL);
  await inLibrary(second);
  await second.goto(focusAddress);
  await expect.poll(() => second.getByRole('textbox').textContent(), { timeout: 60_000 }).toBe(`${expected}Personne ne répondit.`);

  // Escape in the "/" menu closes the menu only; the next one leaves focus mode.
  await page.keyboard.press('Enter');
  await page.keyboard.type('/');
  const menu = page.getByRole('listbox', { name: fr('ui.slashMenu.label') });
  await menu.waitFor();
  await page.keyboard.press('Escape');
  await menu.waitFor({ state: 'detached' });
  expect(page.url()).toBe(focusAddress);
  await page.keyboard.press('Escape');
  await page.waitForURL(`${s.origin}/app/p/${projectId}/n/${sceneId}`);

  // The project as the server holds it: the focus address of the scene's chapter opens its editor.
  const structure = structureAt();
  const chapter = structure.node(sceneId)!.parentId!;
  expect(structure.node(chapter)!.type).toBe('chapter');
  await page.goto(`${s.origin}/app/p/${projectId}/n/${chapter}/focus`);
  await page.waitForURL(`${s.origin}/app/p/${projectId}/n/${chapter}`);
  // Replaced, not added: back returns to the scene.
  await page.goBack();
  await page.waitForURL(`${s.origin}/app/p/${projectId}/n/${sceneId}`);
}, 180_000);
