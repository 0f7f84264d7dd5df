import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { AccountServer } from './account-server';

const PROJECT = '0000000000000000000000000p';
const OTHER = '0000000000000000000000000q';
const DOC = 'doc:000000000000000000000000d1';

const servers: AccountServer[] = [];
afterEach(async () => {
  for (const server of servers.splice(0)) await server.close();
});

async function start(options: Parameters<typeof AccountServer.start>[0] = {}) {
  const server = await AccountServer.start(options);
  servers.push(server);
  return server;
}

/** A signed-in caller of the server's JSON endpoints. */
async function account(server: AccountServer, email = 'a@example.org') {
  const call = async (method: string, path: string, body?: unknown, headers: Record<string, string> = {}) => {
    const answer = await fetch(`${server.url}/api/v1${path}`, {
      method,
      headers: { 'Content-Type': 'application/json', ...headers },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await answer.text();
    return { status: answer.status, headers: answer.headers, json: text ? JSON.parse(text) : undefined };
  };
  const device = { name: 'Bureau', platform: 'linux', app_version: 't' };
  const registered = await call('POST', '/auth/register', { name: 'A', email, password: 'long enough!!', locale: 'fr', device });
  const signed = registered.status === 200 ? registered : await call('POST', '/auth/login', { email, password: 'long enough!!', device });
  const token = signed.json.data.token as string;
  return (method: string, path: string, body?: unknown, headers: Record<string, string> = {}) =>
    call(method, path, body, { Authorization: `Bearer ${token}`, ...headers });
}

function update(text: string, size = 0): string {
  const doc = new Y.Doc();
  doc.getText('t').insert(0, text + 'x'.repeat(size));
  return Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64');
}

const push = (docs: { name: string; updates: { id: string; data: string; hlc: string }[] }[], project = PROJECT) => ({ project_id: project, docs });

describe('account server', () => {
  it('listens on the loopback address only', async () => {
    const server = await start();
    expect(new URL(server.url).hostname).toBe('127.0.0.1');
  });

  it('makes a push sent again the same push', async () => {
    const server = await start();
    const a = await account(server);
    await a('PUT', `/projects/${PROJECT}`, { title: 'Roman' });
    const body = push([{ name: DOC, updates: [{ id: 'o1', data: update('a'), hlc: 'h1' }] }]);
    const first = await a('POST', '/sync/push', body);
    const again = await a('POST', '/sync/push', body);
    expect(first.json.data).toEqual({ seq: 1, previous_seq: 0, docs: [{ name: DOC, accepted: [{ id: 'o1', seq: 1 }] }] });
    expect(again.json.data).toMatchObject({ seq: 1, previous_seq: 1, docs: [{ accepted: [{ id: 'o1', seq: 1 }] }] });
    expect(server.log(PROJECT)).toHaveLength(1);
  });

  it('refuses as the sync messages say', async () => {
    const server = await start({ quotaBytes: 4000 });
    const owner = await account(server);
    const viewer = await account(server, 'v@example.org');
    await owner('PUT', `/projects/${PROJECT}`, {});
    await owner('PUT', `/projects/${OTHER}`, {});
    await owner('POST', '/sync/push', push([{ name: DOC, updates: [{ id: '1', data: update('a'), hlc: 'h' }] }]));
    server.share(PROJECT, 'v@example.org', 'viewer');
    const cases: [typeof owner, unknown, number, Record<string, unknown>][] = [
      [owner, push([{ name: 'doc:BAD', updates: [] }]), 422, { code: 'invalid_doc_name', name: 'doc:BAD' }],
      [owner, push([{ name: DOC, updates: [] }], OTHER), 409, { code: 'doc_project_mismatch', name: DOC }],
      [owner, push([{ name: `project:${OTHER}`, updates: [] }]), 409, { code: 'doc_project_mismatch' }],
      [viewer, push([{ name: DOC, updates: [{ id: '2', data: update('b'), hlc: 'h' }] }]), 403, { code: 'forbidden', name: DOC }],
      [owner, push([{ name: `comments:${PROJECT}`, updates: [{ id: '3', data: update('', 70_000), hlc: 'h' }] }]), 422, { code: 'update_too_large' }],
      [owner, push([{ name: DOC, updates: [{ id: '4', data: update('', 5000), hlc: 'h' }] }]), 507, { code: 'quota_exceeded' }],
      // A body the handler cannot read is still answered.
      [owner, { project_id: PROJECT, docs: [{ name: DOC, updates: [null] }] }, 422, { code: 'invalid_update', name: DOC }],
    ];
    for (const [caller, body, status, error] of cases) {
      const answer = await caller('POST', '/sync/push', body);
      expect([answer.status, answer.json.error]).toEqual([status, expect.objectContaining(error)]);
    }
    expect(server.log(PROJECT)).toHaveLength(1);
    expect((await viewer('POST', '/sync/snapshot', { project_id: PROJECT, name: DOC, data: update('a'), seq: 1, hlc: null })).status).toBe(403);
    server.failNext('POST', '/sync/push', 429, 'too_many_requests', { retryAfter: 3 });
    const limited = await owner('POST', '/sync/push', push([]));
    expect([limited.status, limited.headers.get('retry-after')]).toEqual([429, '3']);
  });

  it('lists a project\'s conflicts, open or resolved, to its members only', async () => {
    const server = await start();
    const owner = await account(server);
    const stranger = await account(server, 's@example.org');
    await owner('PUT', `/projects/${PROJECT}`, {});
    const conflict = { doc_name: DOC, block: '1:0', local: { kind: 'text', node: null, text: '' }, remote: { kind: 'text', node: null, text: '' }, remote_device_name: 'B' };
    await owner('POST', `/projects/${PROJECT}/conflicts`, { id: 'c1', ...conflict });
    await owner('POST', `/projects/${PROJECT}/conflicts`, { id: 'c2', ...conflict });
    await owner('PATCH', '/conflicts/c2', { status: 'resolved', resolution: 'local' });
    const open = await owner('GET', `/projects/${PROJECT}/conflicts?status=open`);
    expect(open.json.data.map((c: { id: string }) => c.id)).toEqual(['c1']);
    expect(open.json.data[0]).toMatchObject({ project_id: PROJECT, doc_name: DOC, status: 'open', resolution: null, created_at: expect.any(String) });
    expect((await owner('GET', `/projects/${PROJECT}/conflicts`)).json.data).toHaveLength(2);
    expect((await stranger('GET', `/projects/${PROJECT}/conflicts`)).status).toBe(404);
  });

  it('answers 304 while an account sees nothing new', async () => {
    const server = await start();
    const a = await account(server);
    const first = await a('GET', '/sync/status');
    const etag = first.headers.get('etag')!;
    expect((await a('GET', '/sync/status', undefined, { 'If-None-Match': etag })).status).toBe(304);
    await a('PUT', `/projects/${PROJECT}`, { title: 'Roman' });
    const changed = await a('GET', '/sync/status', undefined, { 'If-None-Match': etag });
    expect(changed.status).toBe(200);
    expect(changed.json.data.projects.map((p: { id: string; role: string }) => [p.id, p.role])).toEqual([[PROJECT, 'owner']]);
  });

  it('prunes what a snapshot covers, sends the snapshot to devices behind it, and keeps all when it lacks what it would prune', async () => {
    const server = await start({ oracle: true });
    const a = await account(server);
    await a('PUT', `/projects/${PROJECT}`, {});
    const doc = new Y.Doc();
    const updates: string[] = [];
    doc.on('update', (u: Uint8Array) => updates.push(Buffer.from(u).toString('base64')));
    doc.getText('t').insert(0, 'a');
    doc.getText('t').insert(1, 'b');
    doc.getText('t').insert(2, 'c');
    await a('POST', '/sync/push', push([{ name: DOC, updates: updates.map((data, i) => ({ id: `u${i}`, data, hlc: `h${i}` })) }]));
    const snapshotOf = (count: number) => {
      const partial = new Y.Doc();
      for (const update of updates.slice(0, count)) Y.applyUpdate(partial, Buffer.from(update, 'base64'));
      return Buffer.from(Y.encodeStateAsUpdate(partial)).toString('base64');
    };
    const short = await a('POST', '/sync/snapshot', { project_id: PROJECT, name: DOC, data: snapshotOf(1), seq: 2, hlc: null });
    expect([short.status, short.json.error]).toEqual([400, { code: 'invalid_snapshot', name: DOC }]);
    expect(server.oracleFailures).toEqual([`${DOC}: seq 2`]);
    expect(server.log(PROJECT).map((entry) => entry.seq)).toEqual([1, 2, 3]);
    expect((await a('POST', '/sync/snapshot', { project_id: PROJECT, name: DOC, data: snapshotOf(2), seq: 2, hlc: null })).json.data).toEqual({ stored: true, snapshot_seq: 2 });
    expect(server.log(PROJECT).map((entry) => entry.seq)).toEqual([3]);
    const page = (await a('GET', `/sync/pull?project=${PROJECT}&since=1`)).json.data;
    expect(page).toMatchObject({ snapshots: [{ name: DOC, seq: 2 }], next_snapshot: null, next: 3, has_more: false });
    expect(page.updates.map((u: { seq: number }) => u.seq)).toEqual([3]);
    expect((await a('GET', `/sync/pull?project=${PROJECT}&since=2`)).json.data.snapshots).toEqual([]);
  });

  it('keeps its state in one file when started with a folder', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'ombrail-account-'));
    try {
      const first = await start({ folder });
      const a = await account(first);
      await a('PUT', `/projects/${PROJECT}`, { title: 'Roman' });
      await first.close();
      servers.splice(servers.indexOf(first), 1);
      const second = await start({ folder });
      const again = await account(second);
      const status = await again('GET', '/sync/status');
      expect(status.json.data.projects.map((p: { title: string }) => p.title)).toEqual(['Roman']);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
