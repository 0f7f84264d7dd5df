// @vitest-environment node
// The activity journal and the notifications page in Chromium, for an owner
// with a real project; the lists themselves are scripted answers, so each
// row shows how one kind of event reads and where it leads.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { ID, editor, fr, open, register, synced, useStage } from '../sign-in/harness';

const s = useStage();
const API = '/api/v1';

async function owner(email: string, viewport: { width: number; height: number }): Promise<{ page: Page; projectId: string }> {
  const context = await s.chromium.newContext({ locale: 'fr-FR', viewport });
  const page = await open(context, s.origin, '/register');
  await register(page, 'Ana', email);
  await page.goto(`${s.origin}/app/projects/new?type=novel`);
  await page.getByLabel(fr('library.newProjectPage.titleLabel'), { exact: true }).fill('Les marées');
  await page.getByRole('button', { name: fr('library.newProjectPage.create') }).click();
  await page.waitForURL(new RegExp(`/app/p/${ID}/n/${ID}$`));
  await editor(page).click();
  await page.keyboard.type('La nuit tombait.');
  await synced(page);
  return { page, projectId: new RegExp(`/p/(${ID})/`).exec(page.url())![1]! };
}

async function fits(page: Page): Promise<void> {
  const box = await page.evaluate(() => ({ wide: document.documentElement.scrollWidth - window.innerWidth, tall: document.documentElement.scrollHeight - window.innerHeight }));
  expect(box).toEqual({ wide: 0, tall: 0 });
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
  await fits(page);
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
  await fits(page);
  await removed.click();
  await expect.poll(() => s.server.http.requestsTo('POST', `${API}/me/notifications/read`).length).toBe(1);
  expect(new URL(page.url()).pathname).toBe('/app/notifications');

  await page.getByRole('button', { name: fr('notifications.types.mention', { actor: 'Bruno', project: 'Les marées', node: 'Chapitre 1' }) }).click();
  await page.waitForURL(new RegExp(`/app/p/${projectId}`));
  expect(s.server.http.requestsTo('POST', `${API}/me/notifications/read`).map((request) => request.json)).toEqual([{ ids: ['n1'] }, { ids: ['n2'] }]);
}, 180_000);
