// @vitest-environment node
// Review between three members in Chromium against the local account
// server: a proofreader (role `editor`) types in tracked changes and opens a
// thread that mentions the owner, picked from the "@" suggestions; the owner
// accepts one change, rejects one, accepts the rest and resolves the thread;
// the owner, the proofreader and a co-author end with the same text and the
// thread resolved.
import { expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { SYNC, createNovel, editor, fr, open, register, synced, useStage } from '../sign-in/harness';

const s = useStage();

const ORIGINAL = 'Le ciel est bleu. La mer est calme.';

const panel = (page: Page) => page.getByRole('complementary', { name: fr('review.page.panel') });
const revisions = (page: Page) => panel(page).locator('.om-revisions article');

async function member(name: string, email: string): Promise<{ context: BrowserContext; page: Page }> {
  const context = await s.context();
  const page = await open(context, s.origin, '/register');
  await register(page, name, email);
  return { context, page };
}

/** Selects a passage of the text as a drag over it would, or puts the caret before it; the keyboard's focus in the text. */
async function select(page: Page, passage: string, caretBefore = false) {
  await editor(page).evaluate((element, { wanted, collapsed }) => {
    type View = { state: { doc: { descendants(f: (node: { isText: boolean; text?: string }, pos: number) => void): void } } };
    type Commands = { setTextSelection(range: { from: number; to: number }): void };
    const found = element as HTMLElement & { editor: { view: View & { focus(): void }; commands: Commands } };
    let from = -1;
    found.editor.view.state.doc.descendants((node, pos) => {
      if (from < 0 && node.isText && node.text!.includes(wanted)) from = pos + node.text!.indexOf(wanted);
    });
    found.editor.commands.setTextSelection({ from, to: collapsed ? from : from + wanted.length });
    // The focus command waits for the next frame; keys pressed before it would land outside the text.
    found.editor.view.focus();
  }, { wanted: passage, collapsed: caretBefore });
}

/** The text itself, without the other members' caret labels drawn in it. */
const textOf = (page: Page) => editor(page).evaluate((element) => (element as HTMLElement & { editor: { state: { doc: { textContent: string } } } }).editor.state.doc.textContent);

/** Opens the review page and waits until the text holds `text`. */
async function reviewing(page: Page, path: string, text: string) {
  await page.goto(path);
  await expect.poll(() => textOf(page), SYNC).toContain(text);
}

test('a proofreader’s tracked changes and mention, decided and resolved by the owner, end the same on three devices', async () => {
  const owner = await member('Ada Lovelace', 'ada@example.test');
  const proofreader = await member('Paul Relit', 'paul@example.test');
  const coauthor = await member('Cora Écrit', 'cora@example.test');

  const a = owner.page;
  const { projectId } = await createNovel(a, s.origin, 'Relecture');
  const review = `${a.url()}/review`;
  await editor(a).click();
  await a.keyboard.type(ORIGINAL);
  await synced(a);
  s.server.share(projectId!, 'paul@example.test', 'editor');
  s.server.share(projectId!, 'cora@example.test', 'coauthor');

  // The proofreader's changes are tracked whatever the toggle says.
  const b = proofreader.page;
  await reviewing(b, review, ORIGINAL);
  // Editable once the role has arrived with the project; tracked once it is
  // known to be a proofreader's (the toolbar's toggle then goes).
  await b.locator('.om-app-content .ProseMirror[contenteditable="true"]').waitFor(SYNC);
  await b.getByRole('button', { name: fr('ui.editorToolbar.revisions') }).first().waitFor({ state: 'detached', ...SYNC });
  // The owner's caret drawn: the text is set up with the others' presence.
  await editor(b).locator('.om-pcursor').first().waitFor(SYNC);
  await select(b, 'Le', true);
  await b.keyboard.type('Ce matin, ');
  await expect.poll(() => textOf(b)).toBe(`Ce matin, ${ORIGINAL}`);
  await select(b, 'calme.');
  await b.keyboard.type('agitée.');
  await expect.poll(() => textOf(b)).toMatch(/^Ce matin, Le ciel est bleu\. La mer est (calme\.agitée\.|agitée\.calme\.)$/);
  await expect.poll(() => revisions(b).count(), SYNC).toBe(3);
  expect(await revisions(b).first().getByRole('button', { name: new RegExp(fr('ui.revisionList.accept')) }).count()).toBe(0);

  // A thread on "ciel" that names the owner, picked among the members.
  await select(b, 'ciel');
  const field = panel(b).getByLabel(fr('review.comments.text'));
  await field.click();
  await field.pressSequentially('Quel ciel ? @Ad');
  await panel(b).getByRole('group', { name: fr('share.mention.list') }).getByRole('button', { name: 'Ada Lovelace' }).click();
  await field.pressSequentially('à toi de voir.');
  expect(await field.inputValue()).toBe('Quel ciel ? @Ada Lovelace à toi de voir.');
  await panel(b).getByRole('button', { name: fr('review.comments.add') }).click();
  const thread = (page: Page) => panel(page).locator('article.om-thread', { hasText: 'Quel ciel' });
  await thread(b).waitFor();
  expect(await thread(b).locator('.om-thread-quote').textContent()).toBe('ciel');
  await synced(b);

  // The server heard of the mention, for the owner.
  await expect
    .poll(async () => a.evaluate(async () => (await (await fetch('/api/v1/me/notifications')).json()) as unknown), SYNC)
    .toMatchObject({ data: { items: [{ type: 'mention', data: { actor_name: 'Paul Relit', node_title: 'Scène 1' } }] } });

  // The owner decides: one accepted, one rejected, the rest accepted, the thread resolved.
  await reviewing(a, review, 'agitée.');
  await expect.poll(() => revisions(a).count(), SYNC).toBe(3);
  await revisions(a)
    .filter({ hasText: 'Ce matin' })
    .getByRole('button', { name: new RegExp(`^${fr('ui.revisionList.accept')}`) })
    .click();
  await expect.poll(() => revisions(a).count()).toBe(2);
  await revisions(a).filter({ hasText: 'calme.' }).getByRole('button', { name: new RegExp(`^${fr('ui.revisionList.reject')}`) }).click();
  await expect.poll(() => revisions(a).count()).toBe(1);
  await panel(a).getByRole('button', { name: fr('ui.revisionList.acceptAll') }).click();
  await expect.poll(() => revisions(a).count()).toBe(0);
  await thread(a).waitFor(SYNC);
  await thread(a).getByRole('button', { name: fr('ui.commentThread.resolve') }).click();
  await thread(a).waitFor({ state: 'detached' });
  await synced(a);
  const final = await textOf(a);
  expect(final).toContain('Ce matin, Le ciel est bleu.');
  expect(final).toContain('calme.');
  expect(final).toContain('agitée.');
  expect(await editor(a).locator('[data-revision-id]').count()).toBe(0);

  // Everyone sees the same text, and the thread among the resolved ones.
  const c = coauthor.page;
  await c.goto(review);
  for (const page of [a, b, c]) {
    if (page !== a) await expect.poll(() => textOf(page), SYNC).toBe(final);
    await expect.poll(() => revisions(page).count(), SYNC).toBe(0);
    await panel(page).getByRole('button', { name: fr('ui.commentsPanel.resolved') }).click();
    await thread(page).waitFor(SYNC);
    await panel(page).getByRole('button', { name: fr('ui.commentsPanel.open') }).click();
  }
  for (const member of [owner, proofreader, coauthor]) await member.context.close();
}, 300_000);
