// @vitest-environment node
// Sharing in Chromium against the local account server, between two
// accounts: the owner invites a co-author who accepts and shows as present;
// a role change and a removal reach the other account at its next sync; a
// beta reader sees the members read-only; a read link is created, copied,
// suspended by readers' reports and reopened; a vault project turns the
// dialog to its vault state; the share address opens the dialog over the
// editor and closing it lands on the node's address; the copied read link
// opens the reading page; the owner's journal tells it all in sentences under
// each filter; Tab stays inside the dialog and the palette. The dialog is
// looked at in the two window sizes a writer uses.
import { expect, test } from 'vitest';
import type { BrowserContext, Locator, Page } from 'playwright-core';
import { SYNC, WINDOW_SIZES, createNovel, editor, fr, inLibrary, open, register, screenshotFits, synced, useStage } from '../sign-in/harness';

const s = useStage();

async function member(name: string, email: string, viewport: { width: number; height: number } = WINDOW_SIZES[0]): Promise<{ context: BrowserContext; page: Page }> {
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport });
  const page = await open(context, s.origin, '/register');
  await register(page, name, email);
  return { context, page };
}

/** A new novel with a line of text, synchronised; its id and its first scene's address. */
async function novel(page: Page, title: string): Promise<{ projectId: string; scenePath: string }> {
  const { projectId, sceneId: nodeId } = await createNovel(page, s.origin, title);
  await editor(page).click();
  await page.keyboard.type('La nuit tombait sur le port.');
  await synced(page);
  return { projectId: projectId!, scenePath: `/app/p/${projectId}/n/${nodeId}` };
}

const dialogOf = (page: Page, title: string) => page.getByRole('dialog', { name: fr('share.title', { title }) });
const said = (dialog: Locator) => dialog.locator('[aria-live="polite"]');
const row = (dialog: Locator, name: string) => dialog.locator('.om-collab', { hasText: name });
const moreMenu = (page: Page) => page.getByRole('button', { name: fr('project.editor.more') }).filter({ visible: true });

async function menuEntries(page: Page): Promise<string[]> {
  await moreMenu(page).click();
  const entries = (await page.getByRole('menu').getByRole('menuitem').allTextContents()).map((entry) => entry.trim());
  await page.keyboard.press('Escape');
  return entries;
}

/** The page never scrolls as a whole and nothing passes the right edge; the dialog stays inside the window. */
async function fitsTheWindow(page: Page, name: string): Promise<void> {
  await screenshotFits(page, 'share', name);
  const box = await page.evaluate(() => {
    const modal = document.querySelector('.om-modal')?.getBoundingClientRect();
    return { h: innerHeight, w: innerWidth, right: modal?.right ?? 0, bottom: modal?.bottom ?? 0 };
  });
  expect(box.right).toBeLessThanOrEqual(box.w);
  expect(box.bottom).toBeLessThanOrEqual(box.h);
}

/** What the invitation page will do: accept with the invited account's own session. */
const accept = (page: Page, token: string) =>
  page.evaluate(
    async ({ token, csrf }) => (await fetch(`/api/v1/invitations/${token}/accept`, { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-XSRF-TOKEN': csrf }, body: '{}' })).status,
    { token, csrf: s.server.http.csrfToken },
  );

test('an owner invites a co-author who accepts and shows as present; a role change and a removal reach the other account', async () => {
  const owner = await member('Ada Lovelace', 'ada@example.test');
  const coauthor = await member('Cora Écrit', 'cora@example.test');
  const a = owner.page;
  const b = coauthor.page;
  const { projectId, scenePath } = await novel(a, 'Le Port');

  // The owner's menu offers both entries; the top bar's button opens the dialog.
  expect(await menuEntries(a)).toEqual(expect.arrayContaining([fr('share.action'), fr('share.activity')]));
  await a.getByRole('button', { name: fr('share.action'), exact: true }).click();
  const dialog = dialogOf(a, 'Le Port');
  await row(dialog, 'Ada Lovelace').getByText(fr('share.roles.owner')).waitFor();
  expect(await dialog.getByRole('button', { name: fr('share.members.leave') }).count()).toBe(0);

  // An address with no dot after its @ is refused before anything is sent; a padded one is sent trimmed.
  const address = dialog.getByLabel(fr('share.invite.email'));
  await address.fill('cora@example');
  await dialog.getByRole('button', { name: fr('share.invite.submit') }).click();
  await dialog.getByText(fr('share.invite.invalidEmail')).waitFor();
  await address.fill('  cora@example.test ');
  await dialog.getByRole('button', { name: fr('share.invite.submit') }).click();
  await said(dialog).getByText(fr('share.invite.sent', { email: 'cora@example.test' })).waitFor();
  expect(await address.inputValue()).toBe('');
  await dialog.getByRole('button', { name: fr('share.invitations.revoke', { email: 'cora@example.test' }) }).waitFor();
  await fitsTheWindow(a, 'owner-1440x900');

  // The co-author accepts, finds the book in the library and opens it: present in the owner's list.
  expect(await accept(b, s.server.collab.invitationToken('cora@example.test')!)).toBe(200);
  await b.goto(`${s.origin}${scenePath}`);
  await expect.poll(async () => (await editor(b).textContent()) ?? '', SYNC).toContain('La nuit tombait');
  await a.reload();
  await a.getByRole('button', { name: fr('share.action'), exact: true }).click();
  await row(dialog, 'Cora Écrit').getByText(new RegExp(`cora@example.test · (${fr('share.members.online')}|${fr('share.members.typing')})`)).waitFor(SYNC);
  expect(await dialog.getByRole('heading', { name: fr('share.members.title') }).textContent()).toContain(fr('share.members.count', { n: 2 }));
  // Accepted: no longer pending.
  expect(await dialog.getByText(fr('share.invitations.title')).count()).toBe(0);

  // Made a beta reader: at its next sync the co-author's text turns to commenting, the list read-only.
  await dialog.getByLabel(fr('share.members.roleOf', { name: 'Cora Écrit' })).selectOption('beta_reader');
  await said(dialog).getByText(fr('share.members.roleChanged', { name: 'Cora Écrit', role: fr('share.roles.beta_reader') })).waitFor();
  await b.getByText(fr('share.mode.comment')).waitFor(SYNC);
  expect(await menuEntries(b)).not.toContain(fr('share.activity'));
  await moreMenu(b).click();
  await b.getByRole('menuitem', { name: fr('share.action') }).click();
  const seen = dialogOf(b, 'Le Port');
  await seen.getByText(fr('share.members.readOnly')).waitFor();
  await row(seen, 'Cora Écrit').getByText(fr('share.members.you')).waitFor();
  await row(seen, 'Cora Écrit').getByText(fr('share.roles.beta_reader')).waitFor();
  expect(await seen.getByLabel(fr('share.invite.email')).count()).toBe(0);
  expect(await seen.getByRole('combobox').count()).toBe(0);
  expect(await seen.getByText(fr('share.link.title')).count()).toBe(0);
  await seen.getByRole('button', { name: fr('share.members.leave') }).waitFor();
  await seen.getByRole('button', { name: fr('share.done') }).click();

  // Removed, after a confirmation in place: the project leaves the other account's library.
  await dialog.getByRole('button', { name: fr('share.members.remove', { name: 'Cora Écrit' }) }).click();
  await dialog.getByText(fr('share.members.removeConfirm', { name: 'Cora Écrit' })).waitFor();
  await dialog.getByRole('button', { name: fr('share.members.removeAction'), exact: true }).click();
  await said(dialog).getByText(fr('share.members.removed', { name: 'Cora Écrit' })).waitFor();
  await row(dialog, 'Cora Écrit').waitFor({ state: 'detached' });
  expect(await b.evaluate(async (id) => (await fetch(`/api/v1/projects/${id}/members`)).status, projectId)).toBe(404);
  // At the next sync the copy leaves the library, or, holding changes that can no longer be sent, stays with a notice.
  // Through the rail, not a reload: the running sync is the one that knew the project.
  // The sync may already have taken the project away: its page then offers the way back instead of the rail.
  const rail = b.getByRole('navigation', { name: fr('ui.rail.label') }).getByRole('link', { name: fr('ui.rail.library'), exact: true });
  await rail.or(b.getByRole('link', { name: fr('project.notFound.backToLibrary') })).first().click();
  await inLibrary(b);
  const gone = async () => (await b.getByText(fr('session.toasts.orphaned')).count()) > 0 || (await b.getByText('Le Port').count()) === 0;
  await expect.poll(gone, SYNC).toBe(true);

  // The owner's journal tells all of it in full sentences, under each filter.
  await a.goto(`${s.origin}/app/p/${projectId}/activity`);
  const rows = a.locator('.om-activity > li');
  const filter = async (name: string) => {
    await a.getByRole('group', { name: fr('activity.filters.label') }).getByRole('button', { name: fr(`activity.filters.${name}`), exact: true }).click();
    return rows.allTextContents();
  };
  const [coauthorRole, betaReader] = [fr('share.roles.coauthor'), fr('share.roles.beta_reader')];
  await rows.first().waitFor();
  expect((await filter('members')).map((text) => text.replace(/\s+/g, ' '))).toEqual([
    expect.stringContaining(fr('activity.types.member.removed', { actor: 'Ada Lovelace', member: 'Cora Écrit' }).replace(/\s+/g, ' ')),
    expect.stringContaining(fr('activity.types.member.role_changed', { actor: 'Ada Lovelace', member: 'Cora Écrit', memberStart: 'consonant', from: coauthorRole, to: betaReader }).replace(/\s+/g, ' ')),
    expect.stringContaining(fr('activity.types.member.joined', { actor: 'Cora Écrit', role: coauthorRole }).replace(/\s+/g, ' ')),
    expect.stringContaining(fr('activity.types.invitation.created', { actor: 'Ada Lovelace', role: coauthorRole }).replace(/\s+/g, ' ')),
  ]);
  const writing = await filter('writing');
  expect(writing.length).toBeGreaterThan(0);
  for (const text of writing) expect(text).toMatch(/(Ada Lovelace|Cora Écrit) a modifié «\s.+\s»\s\(\d+ fois\)/);
  await owner.context.close();
  await coauthor.context.close();
}, 300_000);

test('a read link is created, copied, suspended by reports and reopened; a vault project turns the dialog to its vault state', async () => {
  const owner = await member('Léa Lien', 'lea@example.test');
  await owner.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: s.origin });
  const a = owner.page;
  const { projectId, scenePath } = await novel(a, 'Les Quais');

  // The share address: the dialog over the editor of the node last written.
  await a.goto(`${s.origin}/app/p/${projectId}/share`);
  const dialog = dialogOf(a, 'Les Quais');
  await dialog.waitFor();
  await expect.poll(() => a.title()).toContain(fr('share.pageTitle', { project: 'Les Quais' }));
  await dialog.getByText(fr('share.link.neverPublished')).waitFor();

  // Publish, then open a link that expires in 7 days: its address shown once, copied.
  await dialog.getByRole('button', { name: fr('share.link.publish') }).click();
  await said(dialog).getByText(fr('share.link.published')).waitFor();
  await dialog.getByText(new RegExp(fr('share.link.publishedOn', { when: 'X', words: 6 }).replace('X', '.*'))).waitFor();
  await dialog.getByLabel(fr('share.link.expiry')).selectOption('7');
  // The switch follows the server's list: it turns on once the link exists.
  await dialog.getByRole('switch', { name: fr('share.link.toggle') }).click();
  await dialog.getByText(fr('share.link.created')).waitFor();
  const url = await dialog.getByLabel(fr('share.link.url')).inputValue();
  expect(url).toMatch(/\/read\/[\w-]+$/);
  await dialog.getByRole('button', { name: fr('share.link.copy') }).click();
  await said(dialog).getByText(fr('share.link.copied')).waitFor();
  expect(await a.evaluate(() => navigator.clipboard.readText())).toBe(url);
  await dialog.getByText(fr('share.link.views', { n: 0 })).waitFor();
  expect(await dialog.getByText(fr('share.link.expiresOn', { date: '' }).trim()).count()).toBe(1);
  await fitsTheWindow(a, 'link-1440x900');

  // The copied address opens the reading page for anyone, without an account.
  const reader = await s.chromium.newContext({ locale: 'fr-FR' });
  const reading = await reader.newPage();
  await reading.goto(url);
  await reading.getByRole('heading', { level: 1, name: 'Les Quais' }).waitFor();
  await reader.close();

  // Three readers report it: suspended. Closing lands on the node's address; reopened, the address stays hidden.
  const token = url.split('/').at(-1)!;
  for (let i = 0; i < 3; i += 1) {
    const reported = await fetch(`${s.server.url}/api/v1/public/read/${token}/report`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-XSRF-TOKEN': s.server.http.csrfToken },
      body: JSON.stringify({ website: '', reason: 'spam' }),
    });
    expect(reported.status).toBe(204);
  }
  await dialog.getByRole('button', { name: fr('share.done') }).click();
  await a.waitForURL(`${s.origin}${scenePath}`);
  await a.reload();
  await a.getByRole('button', { name: fr('share.action'), exact: true }).click();
  await dialog.getByText(fr('share.link.suspended')).waitFor();
  await dialog.getByText(fr('share.link.hidden')).waitFor();
  await dialog.getByRole('button', { name: fr('share.link.reinstate') }).click();
  await said(dialog).getByText(fr('share.link.reinstated')).waitFor();
  await dialog.getByText(fr('share.link.suspended')).waitFor({ state: 'detached' });
  expect((await fetch(`${s.server.url}/api/v1/public/read/${token}`, { headers: { 'X-XSRF-TOKEN': s.server.http.csrfToken } })).status).toBe(200);
  await dialog.getByRole('button', { name: fr('share.done') }).click();

  // At the narrower size the top bar's button is gone: the menu opens the same dialog.
  await a.setViewportSize(WINDOW_SIZES[1]);
  expect(await a.getByRole('button', { name: fr('share.action'), exact: true }).filter({ visible: true }).count()).toBe(0);
  await moreMenu(a).click();
  await a.getByRole('menuitem', { name: fr('share.action') }).click();
  await dialog.getByText(fr('share.link.hidden')).waitFor();
  await fitsTheWindow(a, 'link-1024x700');
  await dialog.getByRole('button', { name: fr('share.done') }).click();

  // In the vault: the first refusal turns the dialog to its vault state, with every sharing control off.
  s.server.collab.setVault(projectId);
  await moreMenu(a).click();
  await a.getByRole('menuitem', { name: fr('share.action') }).click();
  await dialog.getByLabel(fr('share.invite.email')).fill('zoe@example.test');
  await dialog.getByRole('button', { name: fr('share.invite.submit') }).click();
  await dialog.getByText(fr('share.vault.text')).waitFor();
  expect(await dialog.getByRole('alert').count()).toBe(0);
  for (const control of [
    dialog.getByLabel(fr('share.invite.email')),
    dialog.getByRole('button', { name: fr('share.invite.submit') }),
    dialog.getByRole('switch', { name: fr('share.link.toggle') }),
    dialog.getByRole('switch', { name: fr('share.link.comments') }),
    dialog.getByRole('button', { name: fr('share.link.publish') }),
  ]) {
    expect(await control.isDisabled()).toBe(true);
  }
  await fitsTheWindow(a, 'vault-1024x700');
  await owner.context.close();
}, 300_000);

test('keyboard users stay inside the share dialog and the palette, and come back to what opened them', async () => {
  const owner = await member('Kim Clavier', 'kim@example.test');
  const a = owner.page;
  await novel(a, 'Les Touches');
  const focused = (locator: Locator) => locator.evaluate((element) => element === document.activeElement);

  // Opened from the keyboard, the dialog takes the focus; Tab and Shift+Tab go round its own controls only.
  const share = a.getByRole('button', { name: fr('share.action'), exact: true });
  await share.focus();
  await a.keyboard.press('Enter');
  const dialog = dialogOf(a, 'Les Touches');
  await dialog.getByRole('switch', { name: fr('share.link.toggle') }).waitFor();
  const inDialog = () => dialog.evaluate((box) => box.contains(document.activeElement));
  await expect.poll(inDialog).toBe(true);
  const reached = new Set<string>();
  for (const key of [...Array<string>(30).fill('Tab'), ...Array<string>(30).fill('Shift+Tab')]) {
    await a.keyboard.press(key);
    expect(await inDialog()).toBe(true);
    reached.add(await a.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent ?? ''));
  }
  // Round and round: from the close button in its corner to the last button of its foot.
  expect([...reached]).toEqual(expect.arrayContaining([fr('common.close'), fr('share.done')]));
  await a.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  expect(await focused(share)).toBe(true);

  // The palette keeps the focus in its field and gives it back to the button that had it.
  await a.keyboard.press('Control+KeyK');
  const search = a.getByRole('combobox', { name: fr('ui.commandPalette.search') });
  await search.waitFor();
  await expect.poll(() => focused(search)).toBe(true);
  await a.keyboard.press('Tab');
  expect(await focused(search)).toBe(true);
  await a.keyboard.press('Escape');
  await search.waitFor({ state: 'detached' });
  expect(await focused(share)).toBe(true);
  await owner.context.close();
}, 300_000);
