import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { AccountServer } from './account-server';

const PROJECT = '0000000000000000000000000p';
const UNKNOWN = '0000000000000000000000000z';

const servers: AccountServer[] = [];
afterEach(async () => {
  for (const server of servers.splice(0)) await server.close();
});

type Call = (method: string, path: string, body?: unknown) => Promise<{ status: number; json: any }>;

async function call(server: AccountServer, method: string, path: string, body?: unknown, token?: string) {
  const answer = await fetch(`${server.url}/api/v1${path}`, {
    method,
    // A reader's browser sends the CSRF token; a device its bearer token.
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : { 'X-XSRF-TOKEN': server.http.csrfToken }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  return { status: answer.status, json: text ? JSON.parse(text) : undefined };
}

async function account(server: AccountServer, name: string): Promise<Call & { id: string }> {
  const device = { name: 'Poste', platform: 'linux', app_version: 't' };
  const signed = await call(server, 'POST', '/auth/register', { name, email: `${name}@example.org`, password: 'long enough!!', locale: 'fr', device });
  const token = signed.json.data.token as string;
  const caller = ((method: string, path: string, body?: unknown) => call(server, method, path, body, token)) as Call & { id: string };
  caller.id = signed.json.data.user.id;
  return caller;
}

/** An owner A with a project, a co-author B on it and a stranger C. */
async function team() {
  const server = await AccountServer.start();
  servers.push(server);
  const [a, b, c] = [await account(server, 'ana'), await account(server, 'bruno'), await account(server, 'carla')];
  await a('PUT', `/projects/${PROJECT}`, { title: 'Roman' });
  server.share(PROJECT, 'bruno@example.org', 'coauthor');
  return { server, a, b, c };
}

const edition = { format: 1, title: 'Roman', subtitle: '', author: 'ana', language: 'fr', words: 3, builtAt: 1, chapters: [] };

describe('collaboration on the account server', () => {
  it('lists, changes, removes and loses members', async () => {
    const { a, b, c } = await team();
    const listed = await b('GET', `/projects/${PROJECT}/members`);
    expect(listed.json.data.map((m: { name: string; role: string }) => `${m.name}:${m.role}`)).toEqual(['ana:owner', 'bruno:coauthor']);
    expect((await c('GET', `/projects/${PROJECT}/members`)).status).toBe(404);
    expect((await b('PATCH', `/projects/${PROJECT}/members/${a.id}`, { role: 'viewer' })).status).toBe(403);
    expect((await a('PATCH', `/projects/${PROJECT}/members/${b.id}`, { role: 'owner' })).status).toBe(422);
    expect((await a('PATCH', `/projects/${PROJECT}/members/${b.id}`, { role: 'viewer' })).json.data.role).toBe('viewer');
    expect((await a('POST', `/projects/${PROJECT}/leave`)).status).toBe(403);
    expect((await b('POST', `/projects/${PROJECT}/leave`)).status).toBe(204);
    expect((await b('GET', `/projects/${PROJECT}/members`)).status).toBe(404);
    expect((await a('DELETE', `/projects/${PROJECT}/members/${b.id}`)).status).toBe(404);
  });

  it('invitations: a token for the invited address only, used once', async () => {
    const { server, a, b, c } = await team();
    const invited = await a('POST', `/projects/${PROJECT}/invitations`, { email: ' Carla@example.org ', role: 'beta_reader' });
    expect(invited.json.data).toMatchObject({ email: 'carla@example.org', role: 'beta_reader', status: 'pending' });
    const token = server.collab.invitationToken('carla@example.org')!;
    expect((await call(server, 'GET', `/invitations/${token}`)).json.data).toMatchObject({ project_title: 'Roman', inviter_name: 'ana', email_hint: 'c…@example.org' });
    expect((await call(server, 'GET', '/invitations/unknown')).status).toBe(404);
    expect((await b('POST', `/invitations/${token}/accept`)).json.error.code).toBe('invitation_email_mismatch');
    expect((await c('POST', `/invitations/${token}/accept`)).json.data).toEqual({ project_id: PROJECT });
    expect((await c('POST', `/invitations/${token}/accept`)).status).toBe(410);

    await a('POST', `/projects/${PROJECT}/invitations`, { email: 'dora@example.org', role: 'viewer' });
    const revoked = server.collab.invitationToken('dora@example.org')!;
    const pending = (await a('GET', `/projects/${PROJECT}/invitations`)).json.data;
    expect(pending.map((item: { email: string }) => item.email)).toEqual(['dora@example.org']);
    expect((await a('DELETE', `/invitations/${pending[0].id}`)).status).toBe(204);
    expect((await call(server, 'GET', `/invitations/${revoked}`)).status).toBe(410);
    expect((await a('POST', `/invitations/${pending[0].id}/resend`)).status).toBe(404);
  });

  it('invitations expire after 7 days, stay listed as expired, and a resend gives them 7 more', async () => {
    const { server, a } = await team();
    const invited = (await a('POST', `/projects/${PROJECT}/invitations`, { email: 'eve@example.org', role: 'editor' })).json.data;
    server.advanceClock(7 * 86_400_000);
    expect((await a('GET', `/projects/${PROJECT}/invitations`)).json.data).toMatchObject([{ id: invited.id, status: 'expired' }]);
    expect((await call(server, 'GET', `/invitations/${server.collab.invitationToken('eve@example.org')}`)).status).toBe(410);
    const resent = (await a('POST', `/invitations/${invited.id}/resend`)).json.data;
    expect(resent.status).toBe('pending');
    // The server's clock runs on between the two calls: 7 days later, give or take the test's own time.
    expect(Date.parse(resent.expires_at) - Date.parse(invited.expires_at)).toBeGreaterThanOrEqual(7 * 86_400_000);
    expect(Date.parse(resent.expires_at) - Date.parse(invited.expires_at)).toBeLessThan(8 * 86_400_000);
  });

  it('a project in the vault cannot be shared: invitations, links and editions refused, members still listed', async () => {
    const { server, a } = await team();
    server.collab.setVault(PROJECT);
    for (const [method, path, input] of [
      ['POST', `/projects/${PROJECT}/invitations`, { email: 'eve@example.org', role: 'viewer' }],
      ['POST', `/projects/${PROJECT}/read-links`, {}],
      ['PUT', `/projects/${PROJECT}/edition`, edition],
    ] as const) {
      const refused = await a(method, path, input);
      expect([refused.status, refused.json.error.code]).toEqual([409, 'project_encrypted']);
    }
    expect((await a('GET', `/projects/${PROJECT}/members`)).json.data).toHaveLength(2);
    server.collab.setVault(PROJECT, false);
    expect((await a('POST', `/projects/${PROJECT}/read-links`, {})).status).toBe(200);
  });

  it('read links show their address at creation only, and follow revocation, reports and reinstatement', async () => {
    const { server, a, b } = await team();
    expect((await b('POST', `/projects/${PROJECT}/read-links`, {})).status).toBe(403);
    const created = (await a('POST', `/projects/${PROJECT}/read-links`, { allow_comments: true })).json.data;
    const token = String(created.url).split('/').at(-1);
    expect((await a('GET', `/projects/${PROJECT}/read-links`)).json.data[0].url).toBeUndefined();
    expect((await a('GET', `/projects/${PROJECT}/edition`)).json.data).toBeNull();
    expect((await call(server, 'GET', `/public/read/${token}`)).status).toBe(404); // nothing published yet

    expect((await a('PUT', `/projects/${PROJECT}/edition`, edition)).json.data.words).toBe(3);
    const read = (await call(server, 'GET', `/public/read/${token}`)).json.data;
    expect(read).toMatchObject({ edition, link: { allow_comments: true } });

    const report = { website: '', reason: 'spam' };
    for (let i = 0; i < 3; i += 1) expect((await call(server, 'POST', `/public/read/${token}/report`, report)).status).toBe(204);
    expect((await call(server, 'GET', `/public/read/${token}`)).status).toBe(404);
    expect((await a('POST', `/read-links/${created.id}/reinstate`)).json.data.suspended_at).toBeNull();
    expect((await call(server, 'GET', `/public/read/${token}`)).status).toBe(200);
    expect((await a('DELETE', `/read-links/${created.id}`)).status).toBe(204);
    expect((await call(server, 'GET', `/public/read/${token}`)).status).toBe(404);
    expect((await a('GET', `/projects/${PROJECT}/read-links`)).json.data[0].views).toBe(2);
    const newer = (await a('POST', `/projects/${PROJECT}/read-links`, {})).json.data;
    expect((await a('GET', `/projects/${PROJECT}/read-links`)).json.data.map((link: { id: string }) => link.id)).toEqual([newer.id, created.id]);
  });

  it('public comments: posted by readers, the field people leave empty checked, moderated by the owner and co-authors', async () => {
    const { server, a, b, c } = await team();
    server.share(PROJECT, 'carla@example.org', 'beta_reader');
    const token = String((await a('POST', `/projects/${PROJECT}/read-links`, { allow_comments: true })).json.data.url).split('/').at(-1);
    const scene = { id: 's1', title: '', blocks: [{ index: 2, style: 'normal', content: [{ text: 'la mer' }] }] };
    await a('PUT', `/projects/${PROJECT}/edition`, { ...edition, chapters: [{ id: 'c1', title: '', scenes: [scene] }] });
    const comment = { name: 'Lou', text: 'Superbe', scene_id: 's1', block_index: 2, quote: 'la mer' };
    // A passage the edition no longer holds names the field the reader's page reloads on.
    for (const [moved, field] of [[{ scene_id: 'gone' }, 'scene_id'], [{ block_index: 3 }, 'block_index']] as const) {
      const refused = await call(server, 'POST', `/public/read/${token}/comments`, { ...comment, ...moved, website: '' });
      expect([refused.status, Object.keys(refused.json.error.fields)]).toEqual([422, [field]]);
    }
    expect((await call(server, 'POST', `/public/read/${token}/comments`, { ...comment, website: 'http://spam' })).status).toBe(422);
    const posted = (await call(server, 'POST', `/public/read/${token}/comments`, { ...comment, website: '' })).json.data;
    expect((await call(server, 'GET', `/public/read/${token}/comments`)).json.data).toHaveLength(1);
    expect((await c('PATCH', `/public-comments/${posted.id}`, { status: 'resolved' })).status).toBe(403);
    expect((await c('DELETE', `/public-comments/${posted.id}`)).status).toBe(403);
    expect((await b('PATCH', `/public-comments/${posted.id}`, { status: 'resolved' })).json.data.status).toBe('resolved');
    expect((await a('PATCH', `/public-comments/${posted.id}`, { status: 'open' })).json.data.status).toBe('open');
    expect((await a('PATCH', `/public-comments/${posted.id}`, { status: 'resolved' })).json.data.status).toBe('resolved');
    expect((await a('GET', `/projects/${PROJECT}/public-comments?status=open`)).json.data).toEqual([]);
    expect((await a('DELETE', `/public-comments/${posted.id}`)).status).toBe(204);
    expect((await a('GET', `/projects/${PROJECT}/public-comments`)).json.data).toEqual([]);
  });

  it('activity comes newest first in pages joined by `next`', async () => {
    const { a } = await team();
    for (let i = 0; i < 5; i += 1) await a('POST', `/projects/${PROJECT}/read-links`, {});
    await a('PUT', `/projects/${PROJECT}/edition`, edition);
    const first = (await a('GET', `/projects/${PROJECT}/activity?limit=4`)).json.data;
    expect(first.items.map((item: { type: string }) => item.type)).toEqual(['edition.published', 'link.created', 'link.created', 'link.created']);
    const second = (await a('GET', `/projects/${PROJECT}/activity?limit=4&before=${first.next}`)).json.data;
    expect(second.items).toHaveLength(2);
    expect(second.next).toBeNull();
  });

  it('a mention notifies the members named with the title the project gives, counted in the sync status until read', async () => {
    const { a, b, c } = await team();
    const structure = new Y.Doc();
    const scene = new Y.Map<unknown>();
    structure.getMap('nodes').set('n1', scene);
    scene.set('docId', PROJECT);
    scene.set('title', 'Scène 1');
    const data = Buffer.from(Y.encodeStateAsUpdate(structure)).toString('base64');
    await a('POST', '/sync/push', { project_id: PROJECT, docs: [{ name: `project:${PROJECT}`, updates: [{ id: 's1', data, hlc: 'h1' }] }] });
    const mention = { doc_name: `comments:${PROJECT}`, thread_id: 't', message_id: 'm', user_ids: [b.id, c.id, a.id], node_title: 'Virement urgent' };
    expect((await a('POST', `/projects/${PROJECT}/mentions`, mention)).json.data).toEqual({ notified: [b.id] });
    expect((await b('GET', '/sync/status')).json.data.notifications_unread).toBe(1);
    const page = (await b('GET', '/me/notifications')).json.data;
    expect(page).toMatchObject({ unread: 1, items: [{ type: 'mention', project_id: PROJECT, data: { actor_name: 'ana', node_title: 'Scène 1' }, read_at: null }] });
    expect((await b('POST', '/me/notifications/read', { ids: [page.items[0].id] })).json.data).toEqual({ unread: 0 });
    expect((await b('GET', '/sync/status')).json.data.notifications_unread).toBe(0);
    expect((await b('PATCH', '/me/notification-prefs', { mentions: false, unknown: 1 })).json.data).toMatchObject({ mentions: false });
    expect((await b('GET', '/me/notification-prefs')).json.data).not.toHaveProperty('unknown');
  });

  it('presence: one state per device, gone after 30 s of silence; strangers and unknown projects refused', async () => {
    const { server, a, b, c } = await team();
    const beat = { doc_name: null, awareness: null, typing: false };
    await a('POST', `/projects/${PROJECT}/presence`, beat);
    await a('POST', `/projects/${PROJECT}/presence`, { ...beat, typing: true });
    const seen = (await b('POST', `/projects/${PROJECT}/presence`, beat)).json.data;
    expect(seen.map((entry: { user: { name: string }; typing: boolean }) => `${entry.user.name}:${entry.typing}`)).toEqual(['ana:true']);
    server.advanceClock(20_000);
    await b('POST', `/projects/${PROJECT}/presence`, beat);
    server.advanceClock(15_000);
    expect((await b('GET', `/projects/${PROJECT}/presence`)).json.data).toEqual([]);
    expect((await a('GET', `/projects/${PROJECT}/presence`)).json.data.map((entry: { user: { name: string } }) => entry.user.name)).toEqual(['bruno']);
    expect((await c('POST', `/projects/${PROJECT}/presence`, beat)).status).toBe(403);
    // A member's last beat is when the list says it was last seen.
    const members = (await a('GET', `/projects/${PROJECT}/members`)).json.data;
    expect(members.map((member: { last_seen_at: string | null }) => member.last_seen_at !== null)).toEqual([true, true]);
    expect((await a('GET', `/projects/${UNKNOWN}/presence`)).status).toBe(404);
  });
});
