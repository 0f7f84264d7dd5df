import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { AccountServer, type AccountServerOptions } from './account-server';
import { EDIT_SESSION_MS } from './collab-routes';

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
async function team(options: AccountServerOptions = {}) {
  const server = await AccountServer.start(options);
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
    expect((await c('POST', `/invitations/${token}/accept`)).status).toBe(404);

    await a('POST', `/projects/${PROJECT}/invitations`, { email: 'dora@example.org', role: 'viewer' });
    const revoked = server.collab.invitationToken('dora@example.org')!;
    const pending = (await a('GET', `/projects/${PROJECT}/invitations`)).json.data;
    expect(pending.map((item: { email: string }) => item.email)).toEqual(['dora@example.org']);
    expect((await a('DELETE', `/invitations/${pending[0].id}`)).status).toBe(204);
    expect((await call(server, 'GET', `/invitations/${revoked}`)).status).toBe(404);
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

const DOC = 'doc:000000000000000000000000d1';
const OTHER_DOC = 'doc:000000000000000000000000d2';

/** One push of one fresh update to a text, under the outbox id given. */
function push(caller: Call, doc: string, outboxId: string) {
  const update = new Y.Doc();
  update.getText('t').insert(0, outboxId);
  const data = Buffer.from(Y.encodeStateAsUpdate(update)).toString('base64');
  return caller('POST', '/sync/push', { project_id: PROJECT, docs: [{ name: doc, updates: [{ id: outboxId, data, hlc: `h-${outboxId}` }] }] });
}

interface Told {
  id: string;
  type: string;
  actor: { name: string } | null;
  subject: Record<string, unknown>;
  count: number;
  updated_at: string;
}

const journal = async (caller: Call): Promise<Told[]> => (await caller('GET', `/projects/${PROJECT}/activity?limit=100`)).json.data.items;

describe('the activity journal', () => {
  it('tells each event with the fields the journal reads, from the route that causes it', async () => {
    const { server, a, b, c } = await team();
    let invitationId = '';
    let linkId = '';
    let linkToken = '';
    const steps: [string, () => Promise<unknown>, Partial<Told>][] = [
      ['invitation.created', async () => {
        invitationId = (await a('POST', `/projects/${PROJECT}/invitations`, { email: 'carla@example.org', role: 'beta_reader' })).json.data.id;
      }, { actor: { name: 'ana' }, subject: { role: 'beta_reader' } }],
      ['member.joined', () => c('POST', `/invitations/${server.collab.invitationToken('carla@example.org')}/accept`), { actor: { name: 'carla' }, subject: { role: 'beta_reader' } }],
      ['member.role_changed', () => a('PATCH', `/projects/${PROJECT}/members/${c.id}`, { role: 'viewer' }), { actor: { name: 'ana' }, subject: { user_id: c.id, name: 'carla', from: 'beta_reader', to: 'viewer' } }],
      ['member.removed', () => a('DELETE', `/projects/${PROJECT}/members/${c.id}`), { actor: { name: 'ana' }, subject: { user_id: c.id, name: 'carla' } }],
      ['invitation.revoked', async () => {
        invitationId = (await a('POST', `/projects/${PROJECT}/invitations`, { email: 'dora@example.org', role: 'editor' })).json.data.id;
        await a('DELETE', `/invitations/${invitationId}`);
      }, { actor: { name: 'ana' }, subject: { role: 'editor' } }],
      ['link.created', async () => {
        const link = (await a('POST', `/projects/${PROJECT}/read-links`, {})).json.data;
        [linkId, linkToken] = [link.id, String(link.url).split('/').at(-1)!];
      }, { actor: { name: 'ana' } }],
      ['edition.published', () => a('PUT', `/projects/${PROJECT}/edition`, edition), { actor: { name: 'ana' }, subject: { words: 3 } }],
      ['link.suspended', async () => {
        for (let i = 0; i < 3; i += 1) await call(server, 'POST', `/public/read/${linkToken}/report`, { website: '', reason: 'spam' });
      }, { actor: null }],
      ['link.reinstated', () => a('POST', `/read-links/${linkId}/reinstate`), { actor: { name: 'ana' } }],
      ['link.revoked', () => a('DELETE', `/read-links/${linkId}`), { actor: { name: 'ana' } }],
      ['doc.edited', () => push(b, DOC, 'o1'), { actor: { name: 'bruno' }, subject: { doc_name: DOC }, count: 1 }],
      ['version.created', () => b('POST', `/projects/${PROJECT}/versions`, { id: 'v1', doc_name: DOC, kind: 'named', label: 'Avant la tempête', words: 1, snapshot: '', taken_at: 't' }), { actor: { name: 'bruno' }, subject: { doc_name: DOC, label: 'Avant la tempête' } }],
      ['version.restored', () => a('POST', `/projects/${PROJECT}/versions`, { id: 'v2', doc_name: DOC, kind: 'before_restore', label: null, words: 1, snapshot: '', taken_at: 't' }), { actor: { name: 'ana' }, subject: { doc_name: DOC } }],
      ['conflict.created', () => b('POST', `/projects/${PROJECT}/conflicts`, { id: 'k1', doc_name: DOC, block: null, local: null, remote: null, remote_device_name: null }), { actor: null, subject: { doc_name: DOC } }],
      ['conflict.resolved', () => a('PATCH', '/conflicts/k1', { resolution: 'local' }), { actor: { name: 'ana' }, subject: { doc_name: DOC } }],
      ['member.left', () => b('POST', `/projects/${PROJECT}/leave`), { actor: { name: 'bruno' } }],
    ];
    for (const [type, act, told] of steps) {
      await act();
      expect([type, (await journal(a))[0]]).toMatchObject([type, { type, ...told }]);
    }
    // Done again, an act already done tells nothing more: a second revocation, a version or conflict sent again, a conflict resolved twice.
    const before = (await journal(a)).length;
    await a('DELETE', `/read-links/${linkId}`);
    await a('POST', `/projects/${PROJECT}/versions`, { id: 'v1', doc_name: DOC, kind: 'named', label: 'Avant la tempête', words: 1, snapshot: '', taken_at: 't' });
    await a('PATCH', '/conflicts/k1', { resolution: 'local' });
    await a('PATCH', `/projects/${PROJECT}/members/${b.id}`, { role: 'viewer' });
    expect((await journal(a)).length).toBe(before);
  });

  it('gathers the edits of one member on one text into one row until they pause, moved to the top at each push', async () => {
    const { server, a, b } = await team();
    await push(a, DOC, 'a1');
    await push(b, DOC, 'b1');
    await push(a, DOC, 'a2');
    await push(a, DOC, 'a2'); // sent again: the same push
    await push(a, OTHER_DOC, 'a3');
    const row = (item: Told) => `${item.actor?.name}:${String(item.subject.doc_name).slice(-2)}:${item.count}`;
    expect((await journal(a)).map(row)).toEqual(['ana:d2:1', 'ana:d1:2', 'bruno:d1:1']);
    server.advanceClock(EDIT_SESSION_MS);
    await push(a, DOC, 'a4');
    const told = await journal(a);
    expect(told.map(row)).toEqual(['ana:d1:1', 'ana:d2:1', 'ana:d1:2', 'bruno:d1:1']);
    // A row's time is its last edit.
    expect(Date.parse(told[0]!.updated_at)).toBeGreaterThan(Date.parse(told[2]!.updated_at));
  });

  it('tells role changes and removals kept before member ids were recorded by the name and role they held', async () => {
    const { server, a } = await team();
    const kept = server.store.table<Record<string, unknown>>('activity', { key: 'id', columns: { projectId: 'TEXT', editOf: 'TEXT' } });
    kept.put({ id: 'old1', projectId: PROJECT, type: 'member.role_changed', actorId: a.id, subject: { user: 'Cora', role: 'viewer' } });
    kept.put({ id: 'old2', projectId: PROJECT, type: 'member.removed', actorId: a.id, subject: { user: 'Cora' } });
    expect((await journal(a)).map((item) => [item.type, item.subject, item.count])).toEqual([
      ['member.removed', { name: 'Cora' }, 1],
      ['member.role_changed', { name: 'Cora', to: 'viewer' }, 1],
    ]);
  });

  it('answers an invitation by its state: pending, used, revoked, expired', async () => {
    const { server, a, c } = await team();
    const invite = async (email: string) => {
      const created = (await a('POST', `/projects/${PROJECT}/invitations`, { email, role: 'viewer' })).json.data;
      return { id: created.id as string, token: server.collab.invitationToken(email)! };
    };
    const [pending, used, revoked, expired] = [await invite('pia@example.org'), await invite('carla@example.org'), await invite('rita@example.org'), await invite('eric@example.org')];
    await c('POST', `/invitations/${used.token}/accept`);
    await a('DELETE', `/invitations/${revoked.id}`);
    server.advanceClock(7 * 86_400_000);
    // Only the one still in time answers; the pending one is resent to stay so.
    await a('POST', `/invitations/${pending.id}/resend`);
    const cases: [string, string, number, string | undefined][] = [
      ['pending', pending.token, 200, undefined],
      ['used', used.token, 404, 'invitation_used'],
      ['revoked', revoked.token, 404, 'invitation_revoked'],
      ['expired', expired.token, 410, 'invitation_expired'],
    ];
    for (const [state, token, status, code] of cases) {
      const preview = await call(server, 'GET', `/invitations/${token}`);
      expect([state, preview.status, preview.json.error?.code]).toEqual([state, status, code]);
      if (state === 'pending') continue;
      const accepted = await c('POST', `/invitations/${token}/accept`);
      expect([state, accepted.status, accepted.json.error?.code]).toEqual([state, status, code]);
    }
  });

  it('hands out a read link at the public origin and page path it is given, which then opens the reading', async () => {
    for (const [options, start] of [
      [{ publicOrigin: 'https://lire.example.org/ignored?x', readPath: '/pages/read' }, 'https://lire.example.org/pages/read/'],
      [{}, null],
    ] as const) {
      const { server, a } = await team(options);
      await a('PUT', `/projects/${PROJECT}/edition`, edition);
      const url = String((await a('POST', `/projects/${PROJECT}/read-links`, {})).json.data.url);
      expect(url.startsWith(start ?? `${server.url}/app/read/`)).toBe(true);
      const token = url.slice((start ?? `${server.url}/app/read/`).length);
      expect(token).toMatch(/^[\w-]{20,}$/);
      expect((await call(server, 'GET', `/public/read/${token}`)).status).toBe(200);
    }
    const { server } = await team();
    server.setPublicOrigin('http://127.0.0.1:4173');
    const lea = await account(server, 'lea');
    await lea('PUT', '/projects/0000000000000000000000000q', { title: 'Autre' });
    expect(String((await lea('POST', '/projects/0000000000000000000000000q/read-links', {})).json.data.url)).toMatch(/^http:\/\/127\.0\.0\.1:4173\/app\/read\/[\w-]+$/);
    for (const options of [{ publicOrigin: 'javascript:alert(1)' }, { publicOrigin: 'pas une adresse' }, { readPath: 'read/' }, { readPath: '/read/../x' }, { readPath: '//evil.example/' }]) {
      await expect(AccountServer.start(options)).rejects.toThrow();
    }
  });
});
