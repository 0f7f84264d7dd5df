// @vitest-environment node
// The activity journal, the notifications page and joining an invitation in
// Chromium, for an account with a real project; the server's lists and the
// invitation's answers are scripted, so each case shows one kind of row or
// one answer and where it leads.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { ID, PASSWORD, SYNC, createNovel, editor, expectFits, fr, open, register, synced, useStage } from '../sign-in/harness';

const s = useStage();
const API = '/api/v1';

async function owner(email: string, viewport: { width: number; height: number }): Promise<{ page: Page; projectId: string }> {
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport });
  const page = await open(context, s.origin, '/register');
  await register(page, 'Ana', email);
  await createNovel(page, s.origin, 'Les marées');
  await editor(page).click();
  await page.keyboard.type('La nuit tombait.');
  await synced(page);
  return { page, projectId: new RegExp(`/p/(${ID})/`).exec(page.url())![1]! };
}

const at = '2026-12-10T10:00:00Z';
const event = (id: string, type: string, subject: Record<string, string | number> = {}, actor: { name: string } | null = { name: 'Bruno' }) => ({ id, type, actor, subject, count: 1, updated_at: at });

test('the journal: "links" keeps links and editions, the system speaks without actor, "more" pages on', async () => {
  const { page, projectId } = await owner('journal@example.test', { width: 1024, height: 700 });
  const path = `/projects/${projectId}/activity`;
  s.server.http.once('GET', `${API}${path}`, { status: 200, body: { data: { items: [event('a1', 'member.joined', { role: 'coauthor' }), event('a2', 'link.created'), event('a3', 'doc.edited', { doc_name: 'doc:gone' })], next: 'a3' } } });
  s.server.http.once('GET', `${API}${path}`, { status: 200, body: { data: { items: [event('a4', 'edition.published', { words: 1200 }), event('a5', 'link.suspended', {}, null)], next: null } } });
  await page.goto(`${s.origin}/app/p/${projectId}/activity`);
  const rows = page.locator('ol.om-activity > li');
  await rows.first().waitFor();
  expect(await rows.nth(2).textContent()).toContain(fr('activity.types.doc.edited', { actor: 'Bruno', doc: fr('activity.aScene'), count: 1 }));
  await page.getByRole('button', { name: fr('activity.more') }).click();
  await expect.poll(() => rows.count()).toBe(5);
  expect(s.server.http.requestsTo('GET', `${API}${path}`).at(-1)!.query).toEqual([['before', 'a3']]);
  expect(await page.getByRole('button', { name: fr('activity.more') }).count()).toBe(0);

  await page.getByRole('group', { name: fr('activity.filters.label') }).getByRole('button', { name: fr('activity.filters.links') }).click();
  expect(await rows.count()).toBe(3);
  expect(await rows.allTextContents()).toEqual([
    expect.stringContaining(fr('activity.types.link.created', { actor: 'Bruno' })),
    expect.stringContaining(fr('activity.types.edition.published', { actor: 'Bruno', words: 1200 })),
    expect.stringContaining(fr('activity.types.link.suspended')),
  ]);
  await expectFits(page);
}, 180_000);

test('notifications: an unread row is marked read then opens its project; a removal is only marked read', async () => {
  const { page, projectId } = await owner('bell@example.test', { width: 1440, height: 900 });
  const list = {
    status: 200,
    body: {
      data: {
        unread: 2,
        items: [
          { id: 'n1', type: 'member.removed', project_id: 'gone', data: { project_title: 'Ancien' }, read_at: null, created_at: at },
          { id: 'n2', type: 'mention', project_id: projectId, data: { actor_name: 'Bruno', project_title: 'Les marées', node_title: 'Chapitre 1' }, read_at: null, created_at: at },
        ],
      },
    },
  };
  for (let i = 0; i < 4; i += 1) s.server.http.once('GET', `${API}/me/notifications`, list);
  s.server.http.once('POST', `${API}/me/notifications/read`, { status: 200, body: { data: { unread: 1 } } });
  s.server.http.once('POST', `${API}/me/notifications/read`, { status: 200, body: { data: { unread: 0 } } });
  await page.goto(`${s.origin}/app/notifications`);
  const removed = page.getByRole('button', { name: fr('notifications.types.member.removed', { project: 'Ancien' }) });
  await removed.waitFor();
  await expectFits(page);
  await removed.click();
  await expect.poll(() => s.server.http.requestsTo('POST', `${API}/me/notifications/read`).length).toBe(1);
  expect(new URL(page.url()).pathname).toBe('/app/notifications');

  await page.getByRole('button', { name: fr('notifications.types.mention', { actor: 'Bruno', project: 'Les marées', node: 'Chapitre 1' }) }).click();
  await page.waitForURL(new RegExp(`/app/p/${projectId}`));
  expect(s.server.http.requestsTo('POST', `${API}/me/notifications/read`).map((request) => request.json)).toEqual([{ ids: ['n1'] }, { ids: ['n2'] }]);
}, 180_000);

test('invitation: another address is offered the switch, which returns here after sign-in; joining lands on the project', async () => {
  const { page, projectId } = await owner('lou@example.test', { width: 1440, height: 900 });
  const preview = { status: 200, body: { data: { project_title: 'Les marées', inviter_name: 'Ana', role: 'editor', email_hint: 'm…@example.test', expires_at: '2026-12-20T10:00:00Z', account_exists: true } } };
  for (let i = 0; i < 3; i += 1) s.server.http.once('GET', `${API}/invitations/k3y`, preview);
  s.server.http.once('POST', `${API}/invitations/k3y/accept`, { status: 403, body: { error: { code: 'invitation_email_mismatch' } } });
  await page.goto(`${s.origin}/app/invite?token=k3y`);
  await page.getByRole('button', { name: fr('invite.join') }).click();
  await page.getByText(fr('invite.mismatch', { email: 'm…@example.test', current: 'lou@example.test' })).waitFor();
  await page.getByRole('button', { name: fr('invite.switchAccount') }).click();
  await page.waitForURL((url) => url.pathname === '/app/login' && url.searchParams.get('redirect') === '/invite?token=k3y');

  await page.getByLabel(fr('auth.fields.email')).fill('lou@example.test');
  await page.getByLabel(fr('auth.fields.password'), { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: fr('auth.login.submit'), exact: true }).click();
  await page.getByText(fr('invite.signedInAs', { email: 'lou@example.test' })).waitFor();
  s.server.http.once('POST', `${API}/invitations/k3y/accept`, { status: 200, body: { data: { project_id: projectId } } });
  await page.getByRole('button', { name: fr('invite.join') }).click();
  await page.waitForURL(new RegExp(`/app/p/${projectId}`));
}, 180_000);

test('a beta reader is told the journal is not theirs, and no list is asked', async () => {
  const { projectId } = await owner('ana@example.test', { width: 1440, height: 900 });
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport: { width: 1440, height: 900 } });
  const page = await open(context, s.origin, '/register');
  await register(page, 'Cora', 'cora@example.test');
  s.server.share(projectId, 'cora@example.test', 'beta_reader');
  // The shared book reaches the library at the next sync.
  await page.reload();
  await page.getByText('Les marées').first().waitFor(SYNC);
  await page.goto(`${s.origin}/app/p/${projectId}/activity`);
  await page.getByText(fr('activity.forbidden')).waitFor();
  expect(s.server.http.requestsTo('GET', `${API}/projects/${projectId}/activity`)).toHaveLength(0);
}, 180_000);
