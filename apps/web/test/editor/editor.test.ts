// @vitest-environment node
// The editor page in Chromium against the local account server: landing,
// writing, the binder's keys, the container view, working offline, a second
// device, and what a reload keeps.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { binderRow as row, createNovel, editor, fr, inLibrary, open, register, signIn, useStage } from '../sign-in/harness';

const s = useStage();

const EMAIL = 'writer@example.test';

const statusBar = (page: Page) => page.locator('.om-statusbar');

test('a writer lands on the first scene, writes, files scenes from the binder, works offline, and meets the text on a second device', async () => {
  const context = await s.context();
  const page = await open(context, s.origin, '/register');
  await register(page, 'Ada Lovelace', EMAIL);

  // A new novel: its home address is replaced by its first scene's.
  const { projectId, sceneId: firstScene } = await createNovel(page, s.origin, 'La Traversée');
  // Replaced, not stacked: going back returns to the form, not to the home address.
  await page.goBack();
  await page.waitForURL(/\/projects\/new/);
  await page.goForward();
  await page.waitForURL(new RegExp(`/n/${firstScene}$`));

  // French typing: counts in the status bar at once.
  await editor(page).click();
  await page.keyboard.type('Il était une fois, dans la nuit, trois amis.');
  await statusBar(page).getByText(fr('common.words', { n: 9 })).first().waitFor();
  expect(await statusBar(page).textContent()).toContain(fr('ui.editorStatusBar.book', { words: fr('common.words', { n: 9 }) }));
  // Today's words follow the typing; the save and sync state closes the bar.
  await statusBar(page).getByText(/^9 \/ 1.500 aujourd’hui$/).waitFor();
  await statusBar(page).locator('.om-sync').waitFor();

  // A new scene from the binder's add menu: opened, with the caret in it.
  await page.locator('.om-app-binder').getByRole('button', { name: fr('ui.binder.add') }).click();
  await page.getByRole('menuitem', { name: fr('project.add.scene') }).click();
  await page.waitForURL((url) => !url.pathname.endsWith(firstScene!));
  await page.waitForFunction(() => document.activeElement?.closest('.ProseMirror') !== null);
  await page.keyboard.type('Le matin se leva.');
  const secondScene = /n\/([0-9a-z]{26})$/.exec(page.url())![1]!;

  // F2 renames, Alt+Up moves, Delete trashes, and the trash notice restores.
  const untitled = row(page, fr('project.untitled.scene'));
  await untitled.focus();
  await page.keyboard.press('F2');
  await page.keyboard.type('Aube');
  await page.keyboard.press('Enter');
  await row(page, 'Aube').waitFor();
  await row(page, 'Aube').focus();
  await page.keyboard.press('Alt+ArrowUp');
  await page.waitForFunction(() => {
    const titles = [...document.querySelectorAll('.om-app-binder [role="treeitem"] .om-bnode-title')].map((node) => node.textContent);
    return titles.indexOf('Aube') >= 0 && titles.indexOf('Aube') < titles.indexOf('Scène 1');
  });
  await row(page, 'Aube').focus();
  await page.keyboard.press('Delete');
  const notice = page.locator('.om-app-banner').getByText(fr('project.editor.inTrash'));
  await notice.waitFor();
  await page.locator('.om-app-banner').getByRole('button', { name: fr('project.binder.restore') }).click();
  await notice.waitFor({ state: 'detached' });

  // A chapter's synopsis, written from its container view.
  await row(page, 'Chapitre 1').click();
  await page.getByRole('heading', { level: 1, name: 'Chapitre 1' }).waitFor();
  await page.getByLabel(fr('project.container.synopsis')).fill('Ils partent avant l’aube.');

  // Offline: the banner says the text is kept here, and typing goes on.
  await row(page, 'Aube').click();
  await editor(page).waitFor();
  await context.setOffline(true);
  await page.locator('.om-offline').waitFor();
  await editor(page).click();
  await page.keyboard.press('End');
  await page.keyboard.type(' Hors ligne.');
  await page.locator('.om-offline').getByText(fr('ui.offlineBanner.body')).waitFor();
  await editor(page).getByText('Le matin se leva. Hors ligne.').waitFor();
  await context.setOffline(false);
  await page.locator('.om-offline').waitFor({ state: 'detached', timeout: 30_000 });
  await page.waitForFunction(() => document.querySelector('.om-statusbar')?.textContent?.includes('Synchronisé') === true, undefined, { timeout: 30_000 });

  // A second device of the same account receives the scenes and the text.
  const other = await s.context();
  const second = await open(other, s.origin, '/login');
  await signIn(second, EMAIL);
  await inLibrary(second);
  await second.goto(`${s.origin}/app/p/${projectId}/n/${secondScene}`);
  await second.locator('.om-app-content .ProseMirror').getByText('Le matin se leva. Hors ligne.').waitFor({ timeout: 30_000 });
  await second.locator('.om-app-binder').getByText('Aube').waitFor();

  // A co-author in the same scene: avatars beside the sync state, and the typing note.
  const coauthor = await s.context();
  const theirs = await open(coauthor, s.origin, '/register');
  await register(theirs, 'Léa Martin', 'lea@example.test');
  s.server.share(projectId!, 'lea@example.test', 'coauthor');
  await theirs.goto(`${s.origin}/app/p/${projectId}/n/${secondScene}`);
  const theirEditor = theirs.locator('.om-app-content .ProseMirror');
  await theirEditor.getByText('Hors ligne.').waitFor({ timeout: 60_000 });
  await row(page, 'Aube').click();
  // Léa's own avatar, not the writer's second device: from then on this page beats at the pace of active collaboration.
  await page.locator('.om-ptop .om-avstack').getByRole('img', { name: 'Léa Martin' }).waitFor({ timeout: 30_000 });
  await theirEditor.click();
  await theirs.keyboard.press('End');
  // Typing is told at the next presence beat and shown until the following one: a short burst can fall
  // between two of the writer's beats, a co-author who keeps typing cannot.
  const note = page.locator('.om-ptop').getByText(/Léa.* écrit…/);
  const words = [' Elle', ' arrive', ' enfin.'];
  let typed = 0;
  await expect
    .poll(async () => {
      await theirs.keyboard.type(words[typed++ % words.length]!);
      return note.isVisible();
    }, { timeout: 30_000, interval: 400 })
    .toBe(true);
  await coauthor.close();

  // A reload keeps the open branches and the binder's flag (its toggle is shown below 1200 px).
  await row(page, 'Recherche').locator('.om-bnode-twist').click();
  await row(page, 'Personnages').waitFor();
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.getByRole('button', { name: fr('ui.projectTopBar.toggleBinder') }).click();
  await page.locator('.om-app-binder').waitFor({ state: 'detached' });
  await page.reload();
  await editor(page).waitFor();
  expect(await page.locator('.om-app-binder').count()).toBe(0);
  await page.getByRole('button', { name: fr('ui.projectTopBar.toggleBinder') }).click();
  await row(page, 'Personnages').waitFor();

  // An address that cannot name a project.
  await page.goto(`${s.origin}/app/p/..%2F..%2Fetc/n/x`);
  await page.getByRole('heading', { level: 1, name: fr('project.notFound.projectTitle') }).waitFor();
  await other.close();
  await context.close();
}, 240_000);
