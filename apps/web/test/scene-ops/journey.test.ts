// @vitest-environment node
// Two devices of one account in Chromium against the local account server,
// the author deciding each conflict: both change one paragraph and one
// chapter title offline, the second one back settles them by hand, and both
// end with the same text. Then a split at the caret and a merge of three
// scenes from the binder, which the other device receives.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { ID, SYNC, binderRow as row, createNovel, editor, fr, inLibrary, open, register, setOffline, signIn, synced, useStage } from '../sign-in/harness';

const s = useStage();

const EMAIL = 'deux@example.test';

/** The text's blocks, empty ones included, without the other device's caret label. */
const paragraphs = (page: Page) =>
  editor(page)
    .locator(':scope > *')
    .evaluateAll((blocks) =>
      blocks
        .map((block) => {
          const copy = block.cloneNode(true) as Element;
          copy.querySelectorAll('.om-pcursor').forEach((caret) => caret.remove());
          return copy.textContent ?? '';
        }),
    );

/** Appends to the paragraph that holds `text`, and renames the chapter. */
async function changeBoth(page: Page, text: string, added: string, chapter: string) {
  await editor(page).getByText(text).click();
  await page.keyboard.press('End');
  await page.keyboard.type(added);
  await row(page, 'Chapitre').first().focus();
  await page.keyboard.press('F2');
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type(chapter);
  await page.keyboard.press('Enter');
  await row(page, chapter).waitFor();
}

test('two devices settle their offline changes by hand, then a split and a merge reach the other device', async () => {
  // Device A: a new account that decides each conflict, and a novel with three paragraphs.
  const contextA = await s.context();
  const a = await open(contextA, s.origin, '/register');
  await register(a, 'Ada Lovelace', EMAIL);
  s.server.setStrategy(EMAIL, 'manual');
  const { projectId, sceneId } = await createNovel(a, s.origin, 'Deux appareils');
  const scenePath = `${s.origin}/app/p/${projectId}/n/${sceneId}`;
  await editor(a).click();
  await a.keyboard.type('Premier paragraphe.');
  await a.keyboard.press('Enter');
  await a.keyboard.type('Deuxième paragraphe.');
  await a.keyboard.press('Enter');
  await a.keyboard.type('Troisième paragraphe.');
  await synced(a);

  // Device B: the same account, the same scene.
  const contextB = await s.context();
  const b = await open(contextB, s.origin, '/login');
  await signIn(b, EMAIL);
  await inLibrary(b);
  await b.goto(scenePath);
  await editor(b).getByText('Troisième paragraphe.').waitFor(SYNC);

  // Both offline change the second paragraph and the chapter's title.
  await setOffline(contextA, a, true);
  await setOffline(contextB, b, true);
  await changeBoth(a, 'Deuxième paragraphe.', ' Version A.', 'Chapitre A');
  await changeBoth(b, 'Deuxième paragraphe.', ' Version B.', 'Chapitre B');

  // A comes back first and its changes reach the server; then B, which meets the conflicts.
  const logged = s.server.log(projectId!).length;
  await setOffline(contextA, a, false);
  await expect
    .poll(() => new Set(s.server.log(projectId!).slice(logged).map((entry) => entry.docName.split(':')[0])), SYNC)
    .toEqual(new Set(['doc', 'project']));
  await setOffline(contextB, b, false);
  await b.goto(scenePath);
  const banner = b.locator('.om-app-banner .om-alert', { hasText: fr('sync.editor.conflictTitle', { n: 1 }) });
  await banner.waitFor(SYNC);
  const marked = b.locator('.om-app-binder [role="treeitem"]', { has: b.getByText(fr('ui.binder.conflict'), { exact: true }) });
  await expect.poll(() => marked.count(), SYNC).toBe(2);

  // B settles them in turn: the paragraph merged by hand, the title kept from A.
  // The address changes before the next screen replaces the settled one, so
  // each turn waits for its own kind of conflict.
  await banner.getByRole('link', { name: fr('sync.editor.resolve') }).click();
  await b.waitForURL(new RegExp(`/conflicts/`));
  const field = b.getByText(fr('sync.conflict.alertFieldTitle'));
  const paragraph = b.getByText(fr('sync.conflict.alertTitle'));
  await field.or(paragraph).first().waitFor();
  const order = (await paragraph.isVisible()) ? [paragraph, field] : [field, paragraph];
  let conflictUrl = '';
  for (const alert of order) {
    await alert.waitFor();
    conflictUrl = b.url();
    if (alert === paragraph) {
      const merged = b.getByLabel(fr('sync.conflict.mergedLabel'));
      expect(await merged.inputValue()).toMatch(/^Deuxième paragraphe\. Version [AB]\.$/);
      await merged.fill('Deuxième paragraphe, fusionné à la main.');
      await b.getByRole('button', { name: fr('sync.conflict.validate') }).click();
    } else {
      await b.getByRole('button', { name: fr('ui.conflictCompare.keepTheirs') }).click();
    }
    if (alert === order[0]) await b.waitForURL((url) => url.href !== conflictUrl);
  }
  // The last one leaves to its node's page.
  await b.waitForURL(new RegExp(`/app/p/${projectId}/n/${ID}$`));
  await b.goto(scenePath);
  await editor(b).getByText('Deuxième paragraphe, fusionné à la main.').waitFor();
  await row(b, 'Chapitre A').waitFor();
  await synced(b);

  // Both devices end with the same text and title.
  await a.goto(scenePath);
  await editor(a).getByText('Deuxième paragraphe, fusionné à la main.').waitFor(SYNC);
  await row(a, 'Chapitre A').waitFor(SYNC);
  expect(await paragraphs(a)).toEqual(await paragraphs(b));
  expect(await paragraphs(a)).toEqual(['Premier paragraphe.', 'Deuxième paragraphe, fusionné à la main.', 'Troisième paragraphe.']);
  await a.goto(conflictUrl);
  await a.getByRole('heading', { level: 2, name: fr('sync.conflict.goneTitle') }).waitFor();

  // B splits at the caret's third paragraph, adds a scene, and merges the three from the binder.
  await b.goto(scenePath);
  await editor(b).getByText('Troisième paragraphe.').click();
  await b.getByRole('button', { name: fr('project.editor.more') }).first().click();
  await b.getByRole('menuitem', { name: fr('plan.split.action') }).click();
  await b.waitForURL((url) => !url.pathname.endsWith(sceneId!));
  await row(b, fr('plan.split.title', { title: 'Scène 1' })).waitFor();
  await editor(b).getByText('Troisième paragraphe.').waitFor();
  await b.locator('.om-app-binder').getByRole('button', { name: fr('ui.binder.add') }).click();
  await b.getByRole('menuitem', { name: fr('project.add.scene') }).click();
  await b.waitForFunction(() => document.activeElement?.closest('.ProseMirror') !== null);
  await b.keyboard.type('Quatrième paragraphe.');
  await row(b, 'Scène 1').first().click({ modifiers: [] });
  await b.waitForURL(new RegExp(`/n/${sceneId}$`));
  await row(b, fr('plan.split.title', { title: 'Scène 1' })).click({ modifiers: ['ControlOrMeta'] });
  await row(b, fr('project.untitled.scene')).click({ modifiers: ['ControlOrMeta'] });
  await b.locator('.om-app-binder').getByRole('button', { name: fr('project.binder.nodeActions') }).click();
  await b.getByRole('menuitem', { name: fr('plan.merge.action', { n: 3 }) }).click();
  const dialog = b.getByRole('dialog', { name: fr('plan.merge.title', { n: 3 }) });
  await dialog.getByRole('button', { name: fr('plan.merge.confirm') }).click();
  await b.locator('.om-app-binder').getByText(fr('plan.merge.done', { n: 3, title: 'Scène 1' })).waitFor();
  await b.waitForURL(new RegExp(`/n/${sceneId}$`));
  const merged = ['Premier paragraphe.', 'Deuxième paragraphe, fusionné à la main.', '⁂', 'Troisième paragraphe.', '⁂', 'Quatrième paragraphe.'];
  await expect.poll(() => paragraphs(b)).toEqual(merged);
  await synced(b);

  // A receives both: the merged text, the others in the trash.
  await a.goto(scenePath);
  await expect.poll(() => paragraphs(a), SYNC).toEqual(merged);
  // The two merged scenes wait in the trash (the structure may arrive after the text).
  await row(a, 'Corbeille').locator('.om-bnode-twist').click();
  const split = fr('plan.split.title', { title: 'Scène 1' });
  const placed = async () => {
    const titles = await a.locator('.om-app-binder [role="treeitem"] .om-bnode-title').allTextContents();
    const trash = titles.indexOf('Corbeille');
    return { manuscript: titles.slice(0, trash).includes(split), trash: titles.slice(trash + 1) };
  };
  await expect.poll(placed, SYNC).toEqual({ manuscript: false, trash: expect.arrayContaining([split, fr('project.untitled.scene')]) });
  await contextA.close();
  await contextB.close();
}, 300_000);
