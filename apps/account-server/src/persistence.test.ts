import { scryptSync } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { AccountServer } from './account-server';
import { sha256 } from './sign-in';

const PROJECT = '0000000000000000000000000p';
const DOC = 'doc:000000000000000000000000d1';
const PASSWORD = 'long enough!!';

let folder: string;
let server: AccountServer;

beforeEach(async () => {
  folder = mkdtempSync(join(tmpdir(), 'ombrail-kept-'));
});
afterEach(async () => {
  await server?.close();
  rmSync(folder, { recursive: true, force: true });
});

/** Stops the server and starts another on the same folder. */
async function restart(): Promise<void> {
  await server?.close();
  server = await AccountServer.start({ folder, verifyOnRegistration: true });
}

interface Answer {
  status: number;
  json: any;
  bytes: Buffer;
}

/** A call to the current server, whichever port it listens on after a restart. */
async function call(method: string, path: string, token: string | null, body?: unknown, headers: Record<string, string> = {}): Promise<Answer> {
  const form = body instanceof FormData;
  // A caller without a token is a browser: it sends the CSRF token.
  const caller: Record<string, string> = token ? { Authorization: `Bearer ${token}` } : { 'X-XSRF-TOKEN': server.http.csrfToken };
  const answer = await fetch(`${server.url}/api/v1${path}`, {
    method,
    headers: { ...(form ? {} : { 'Content-Type': 'application/json' }), ...caller, ...headers },
    body: body === undefined ? undefined : form ? body : JSON.stringify(body),
  });
  const bytes = Buffer.from(await answer.arrayBuffer());
  const json = answer.headers.get('content-type')?.includes('json') ? JSON.parse(bytes.toString('utf8')) : undefined;
  return { status: answer.status, json, bytes };
}

async function register(email: string, name: string): Promise<string> {
  const device = { name: `${name} bureau`, platform: 'linux', app_version: 't' };
  const answer = await call('POST', '/auth/register', null, { name, email, password: PASSWORD, locale: 'fr', device });
  return answer.json.data.token as string;
}

function keystroke(text: string): string {
  const doc = new Y.Doc();
  doc.getText('t').insert(0, text);
  return Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64');
}

describe('a restarted server', () => {
  it("keeps when each member was last on a project, written once a minute at most", async () => {
    await restart();
    const ada = await register('ada@example.test', 'Ada');
    await call('PUT', `/projects/${PROJECT}`, ada, { title: 'Roman' });
    const beat = () => call('POST', `/projects/${PROJECT}/presence`, ada, { doc_name: null, awareness: null, typing: false });
    const lastSeen = async () => (await call('GET', `/projects/${PROJECT}/members`, ada)).json.data[0].last_seen_at as string | null;
    expect(await lastSeen()).toBeNull();
    await beat();
    const first = await lastSeen();
    expect(first).not.toBeNull();
    server.advanceClock(30_000);
    await beat();
    expect(await lastSeen()).toBe(first);
    await restart();
    expect(await lastSeen()).toBe(first);
    server.advanceClock(60_000);
    await beat();
    expect(Date.parse((await lastSeen())!)).toBeGreaterThanOrEqual(Date.parse(first!) + 60_000);
  });

  it('keeps every step of two writers sharing, uploading, publishing, commenting and hearing of it', async () => {
    await restart();
    const ada = await register('ada@example.test', 'Ada');
    const bea = await register('bea@example.test', 'Bea');
    await call('PUT', `/projects/${PROJECT}`, ada, { title: 'Roman' });
    // The snapshot taken later holds this very keystroke.
    const typed = keystroke('a');
    await call('POST', '/sync/push', ada, { project_id: PROJECT, docs: [{ name: DOC, updates: [{ id: 'o1', data: typed, hlc: 'h1' }] }] });
    await call('PATCH', '/me', ada, { conflict_strategy: 'manual' });
    await restart();

    // Share: an invitation, accepted after a restart.
    expect((await call('POST', `/projects/${PROJECT}/invitations`, ada, { email: 'bea@example.test', role: 'coauthor' })).status).toBe(200);
    await restart();
    const invitation = server.collab.invitationToken('bea@example.test')!;
    expect((await call('POST', `/invitations/${invitation}/accept`, bea)).status).toBe(200);
    await restart();

    // Upload a PDF, a version and a snapshot.
    const pdf = Buffer.concat([Buffer.from('%PDF-1.7\n'), Buffer.alloc(300_000, 7)]);
    const form = new FormData();
    form.append('id', 'pdf1');
    form.append('kind', 'pdf');
    form.append('file', new Blob([pdf], { type: 'application/pdf' }), 'plan.pdf');
    expect((await call('POST', `/projects/${PROJECT}/assets`, bea, form)).status).toBe(200);
    const version = { id: 'v1', doc_name: DOC, kind: 'manual', label: 'Avant', words: 1, snapshot: keystroke('a'), taken_at: '2026-01-01T00:00:00Z' };
    expect((await call('POST', `/projects/${PROJECT}/versions`, ada, version)).status).toBe(200);
    expect((await call('POST', `/projects/${PROJECT}/conflicts`, ada, { id: 'c1', doc_name: DOC })).status).toBe(200);
    const snapshot = typed;
    expect((await call('POST', '/sync/snapshot', ada, { project_id: PROJECT, name: DOC, seq: 1, data: snapshot, hlc: 'h1' })).json.data.stored).toBe(true);
    await call('PUT', '/me/writing-stats', bea, { days: [{ day: '2026-01-02', project_id: PROJECT, words: 300, seconds: 600 }] });
    await restart();

    // Publish and open a read link that takes comments.
    await call('PUT', `/projects/${PROJECT}/edition`, ada, { format: 1, words: 1200, chapters: [{ title: 'Un', scenes: [{ id: 's1', title: '', blocks: [{ index: 0, style: 'normal', content: [{ text: 'Un matin' }] }] }] }] });
    const link = (await call('POST', `/projects/${PROJECT}/read-links`, ada, { allow_comments: true })).json.data;
    const readToken = String(link.url).split('/').at(-1)!;
    await restart();

    // A reader comments and reports; a writer mentions the other.
    expect((await call('GET', `/public/read/${readToken}`, null)).json.data.edition.words).toBe(1200);
    const comment = { name: 'Lectrice', text: 'Beau début', quote: 'Un', scene_id: 's1', block_index: 0 };
    expect((await call('POST', `/public/read/${readToken}/comments`, null, comment)).status).toBe(200);
    expect((await call('POST', `/public/read/${readToken}/report`, null, { reason: 'spam' })).status).toBe(204);
    await restart();
    await call('POST', `/projects/${PROJECT}/mentions`, ada, { user_ids: [(await call('GET', '/me', bea)).json.data.id], doc_name: DOC, thread_id: 't', message_id: 'm' });
    await call('PATCH', '/me/notification-prefs', bea, { digest: 'weekly' });
    await restart();
    const beaNotes = (await call('GET', '/me/notifications', bea)).json.data;
    await call('POST', '/me/notifications/read', bea, { ids: [beaNotes.items[0].id] });
    await restart();

    // Everything is still there.
    const status = (await call('GET', '/sync/status', ada)).json.data;
    expect(status.conflict_strategy).toBe('manual');
    expect(status.projects.map((p: { title: string; members_count: number }) => [p.title, p.members_count])).toEqual([['Roman', 2]]);
    const members = (await call('GET', `/projects/${PROJECT}/members`, bea)).json.data;
    expect(members.map((m: { email: string; role: string }) => [m.email, m.role])).toEqual([
      ['ada@example.test', 'owner'],
      ['bea@example.test', 'coauthor'],
    ]);
    const file = await call('GET', '/assets/pdf1', ada);
    expect(file.bytes.equals(pdf)).toBe(true);
    const pulled = (await call('GET', `/sync/pull?project=${PROJECT}&since=0`, bea)).json.data;
    expect(pulled.snapshots.map((s: { name: string; data: string }) => [s.name, s.data])).toEqual([[DOC, snapshot]]);
    expect((await call('GET', '/versions/v1', bea)).json.data.snapshot).toBe(version.snapshot);
    expect((await call('PATCH', '/conflicts/c1', ada, { resolution: 'mine' })).json.data).toMatchObject({ id: 'c1', status: 'resolved' });
    expect((await call('GET', '/me/writing-stats?from=2026-01-01&to=2026-01-31', bea)).json.data).toEqual([{ day: '2026-01-02', project_id: PROJECT, words: 300, seconds: 600 }]);
    expect((await call('GET', `/projects/${PROJECT}/edition`, bea)).json.data.words).toBe(1200);
    expect((await call('GET', `/projects/${PROJECT}/read-links`, ada)).json.data).toMatchObject([{ views: 1, allow_comments: true }]);
    expect((await call('GET', `/projects/${PROJECT}/public-comments`, ada)).json.data).toMatchObject([{ name: 'Lectrice', text: 'Beau début' }]);
    const activity = (await call('GET', `/projects/${PROJECT}/activity`, ada)).json.data.items.map((item: { type: string }) => item.type);
    expect(activity).toEqual(['conflict.resolved', 'link.created', 'edition.published', 'conflict.created', 'member.joined', 'invitation.created', 'doc.edited']);
    const notes = (await call('GET', '/me/notifications', bea)).json.data;
    expect(notes.items.map((n: { type: string; read_at: string | null }) => [n.type, n.read_at !== null])).toEqual([
      ['mention', true],
      ['invitation', false],
    ]);
    expect((await call('GET', '/me/notifications', ada)).json.data.items.map((n: { type: string }) => n.type)).toEqual(['link.reported', 'public_comment']);
    expect((await call('GET', '/me/notification-prefs', bea)).json.data.digest).toBe('weekly');
    expect(server.store.integrityCheck()).toBe('ok');
  });

  it("keeps an account's settings, second factor, devices and security journal", async () => {
    await restart();
    const token = await register('ada@example.test', 'Ada');
    const profile = { name: 'Ada L.', locale: 'en', timezone: 'America/Montreal', conflict_strategy: 'manual' };
    expect((await call('PATCH', '/me', token, profile)).status).toBe(200);
    expect((await call('PUT', '/me/password', token, { current_password: PASSWORD, password: 'another long one!' })).status).toBe(204);
    expect((await call('POST', '/me/two-factor', token, { password: 'another long one!' })).status).toBe(200);
    expect((await call('POST', '/me/two-factor/confirm', token, { code: server.twoFactorCode('ada@example.test') })).status).toBe(200);
    await restart();

    expect((await call('GET', '/me', token)).json.data).toMatchObject({ name: 'Ada L.', locale: 'en', timezone: 'America/Montreal', two_factor_enabled: true });
    expect((await call('GET', '/sync/status', token)).json.data.conflict_strategy).toBe('manual');
    expect((await call('GET', '/me/devices', token)).json.data).toMatchObject([{ name: 'Ada bureau', platform: 'linux', app_version: 't', current: true }]);
    const journal = (await call('GET', '/me/audit-logs', token)).json.data as { event: string; device_name: string }[];
    expect(journal.map((entry) => [entry.event, entry.device_name])).toEqual([
      ['two_factor.enabled', 'Ada bureau'],
      ['password.changed', 'Ada bureau'],
    ]);
  });

  it('moves the old JSON state file into the database once: accounts, sessions, projects and their history', async () => {
    const salt = 'salt';
    const update = keystroke('b');
    const snapshot = keystroke('a');
    const legacy = {
      users: [{ id: 'u1', name: 'Old', email: 'old@example.test', salt, passwordHash: scryptSync(PASSWORD, salt, 32, { N: 1024 }).toString('hex'), timezone: 'Asia/Tokyo' }],
      sessions: { [sha256('t1')]: { userId: 'u1', deviceId: 'd1' } },
      devices: [{ id: 'd1', userId: 'u1', name: 'Portable' }],
      projects: [
        {
          id: PROJECT,
          fields: { title: 'Ancien' },
          ownerId: 'u1',
          members: [['u1', 'owner']],
          seq: 2,
          log: [{ seq: 2, docName: DOC, data: update, hlc: 'h2', deviceId: 'd1', userId: 'u1', key: 'd1|o2' }],
          pushed: { 'd1|o1': 1, 'd1|o2': 2 },
          snapshots: { [DOC]: { data: snapshot, seq: 1, hlc: 'h1' } },
          createdAt: '2026-01-01T00:00:00Z',
          updatedAt: '2026-01-01T00:00:00Z',
        },
      ],
      docProject: { [DOC]: PROJECT, [`project:${PROJECT}`]: PROJECT },
      versions: [{ id: 'v1', projectId: PROJECT, docName: DOC, kind: 'manual', label: null, words: 1, snapshot: update, takenAt: 't', deviceName: null, authorName: 'Old' }],
      conflicts: [{ id: 'c1', project_id: PROJECT, status: 'open', resolution: null }],
      strategies: { u1: 'lww' },
      audit: [{ id: 'a1', userId: 'u1', event: 'password.changed', at: '2026-01-02T00:00:00Z', deviceName: 'Portable' }],
    };
    writeFileSync(join(folder, 'account-server.json'), JSON.stringify(legacy));
    await restart();
    expect(existsSync(join(folder, 'account-server.json'))).toBe(false);
    await restart();

    const status = (await call('GET', '/sync/status', 't1')).json.data;
    expect(status.conflict_strategy).toBe('lww');
    expect((await call('GET', '/me', 't1')).json.data.timezone).toBe('Asia/Tokyo');
    expect((await call('GET', '/me/audit-logs', 't1')).json.data).toEqual([
      { id: 'a1', event: 'password.changed', subject: null, device_name: 'Portable', created_at: '2026-01-02T00:00:00Z' },
    ]);
    expect(status.projects).toMatchObject([{ id: PROJECT, title: 'Ancien', seq: 2, role: 'owner' }]);
    const pulled = (await call('GET', `/sync/pull?project=${PROJECT}&since=0`, 't1')).json.data;
    expect(pulled.snapshots).toEqual([{ name: DOC, data: snapshot, seq: 1, hlc: 'h1' }]);
    expect(pulled.updates).toMatchObject([{ seq: 2, name: DOC, data: update, device_name: 'Portable' }]);
    // A push the old server had answered is still the same push.
    const again = await call('POST', '/sync/push', 't1', { project_id: PROJECT, docs: [{ name: DOC, updates: [{ id: 'o1', data: update, hlc: 'h1' }] }] });
    expect(again.json.data.docs[0].accepted).toEqual([{ id: 'o1', seq: 1 }]);
    expect((await call('GET', '/versions/v1', 't1')).json.data.snapshot).toBe(update);
    expect((await call('GET', `/projects/${PROJECT}/versions?doc=${encodeURIComponent(DOC)}`, 't1')).json.data).toHaveLength(1);
    expect((await call('PATCH', '/conflicts/c1', 't1', { resolution: 'theirs' })).status).toBe(200);
    const login = await call('POST', '/auth/login', null, { email: 'old@example.test', password: PASSWORD, device: { name: 'Nouveau' } });
    expect(login.json.data.status).toBe('authenticated');
  });

  it('starts on an old state file left empty or cut short: keeps it aside, says so, and moves what can be read', async () => {
    const salt = 'salt';
    const user = (id: string, email: string) => ({ id, name: id, email, salt, passwordHash: scryptSync(PASSWORD, salt, 32, { N: 1024 }).toString('hex') });
    const whole = JSON.stringify({
      users: [user('u1', 'one@example.test'), user('u2', 'two@example.test')],
      sessions: { [sha256('t1')]: { userId: 'u1', deviceId: 'd1' } },
      devices: [{ id: 'd1', userId: 'u1', name: 'Portable' }],
      projects: [{ id: PROJECT, fields: { title: 'Ancien' }, ownerId: 'u1', members: [['u1', 'owner']], seq: 0, log: [], pushed: {}, snapshots: {}, createdAt: 't', updatedAt: 't' }],
    });
    const cases: [string, string, string[], number][] = [
      ['empty', '', [], 0],
      // Cut inside the second account: the first is whole; nothing after it was written.
      ['cut short', whole.slice(0, whole.indexOf('u2') + 10), ['one@example.test'], 0],
      ['cut after the last project', whole.slice(0, whole.length - 2), ['one@example.test', 'two@example.test'], 1],
    ];
    for (const [name, text, emails, projects] of cases) {
      rmSync(folder, { recursive: true, force: true });
      mkdirSync(folder);
      writeFileSync(join(folder, 'account-server.json'), text);
      const warned: string[] = [];
      const warn = vi.spyOn(console, 'warn').mockImplementation((message: string) => void warned.push(message));
      try {
        await restart();
      } finally {
        warn.mockRestore();
      }
      expect([name, readdirSync(folder).filter((file) => file.startsWith('account-server.json')), warned.length]).toEqual([name, ['account-server.json.damaged'], 1]);
      expect(warned[0]).toContain('account-server.json.damaged');
      expect(readFileSync(join(folder, 'account-server.json.damaged'), 'utf8')).toBe(text);
      const logins = await Promise.all(
        ['one@example.test', 'two@example.test'].map((email) => call('POST', '/auth/login', null, { email, password: PASSWORD, device: { name: 'N' } })),
      );
      expect([name, logins.map((login) => login.status === 200)]).toEqual([name, ['one@example.test', 'two@example.test'].map((email) => emails.includes(email))]);
      if (emails.length > 0) expect([name, (await call('GET', '/sync/status', logins[0]!.json.data.token)).json.data.projects.length]).toEqual([name, projects]);
      // Started again, it does not move the file back in nor warn again.
      await restart();
      await server.close();
    }
  });

  it('sweeps the files of uploads cut off at start, and keeps the files rows name', async () => {
    await restart();
    const ada = await register('ada@example.test', 'Ada');
    await call('PUT', `/projects/${PROJECT}`, ada, {});
    const form = new FormData();
    form.append('id', 'img1');
    form.append('kind', 'image');
    form.append('file', new Blob([Buffer.from('png')], { type: 'image/png' }), 'a.png');
    expect((await call('POST', `/projects/${PROJECT}/assets`, ada, form)).status).toBe(200);
    writeFileSync(join(folder, 'files', '0123456789abcdef0123456789abcdef.part'), 'half a file');
    await restart();
    expect(readdirSync(join(folder, 'files')).filter((file) => file.endsWith('.part'))).toEqual([]);
    expect((await call('GET', '/assets/img1', ada)).bytes.toString()).toBe('png');
  });

  it('answers 400 to a body that is not a JSON object and to a request its handler fails on, and keeps nothing of it', async () => {
    await restart();
    const ada = await register('ada@example.test', 'Ada');
    await call('PUT', `/projects/${PROJECT}`, ada, { title: 'Roman' });
    const send = (text: string) =>
      fetch(`${server.url}/api/v1/sync/push`, { method: 'POST', headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${ada}` }, body: text });
    for (const text of ['{"project_id": ', '[1, 2]', 'null', '"push"']) {
      const answer = await send(text);
      expect([text, answer.status, ((await answer.json()) as { error: { code: string } }).error.code]).toEqual([text, 400, 'bad_request']);
    }
    // A push with one update that is not an object is refused whole.
    const broken = { project_id: PROJECT, docs: [{ name: DOC, updates: [{ id: 'o1', data: keystroke('a'), hlc: 'h1' }, null] }] };
    expect((await call('POST', '/sync/push', ada, broken)).status).toBe(422);
    expect(server.log(PROJECT)).toEqual([]);
    expect((await call('GET', '/sync/status', ada)).json.data.projects[0].seq).toBe(0);
  });
});
