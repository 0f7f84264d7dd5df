import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { AccountServer, loggedPath } from './account-server';
import { callApi, registerDevice, type Answer } from './test-accounts';
import { deepValueUpdate } from './test-updates';

const PROJECT = '0000000000000000000000000p';
const TEXT = 'doc:000000000000000000000000d1';
const COMMENTS = 'comments:000000000000000000000000d1';
const STRUCTURE = `project:${PROJECT}`;

const servers: AccountServer[] = [];
const folders: string[] = [];
afterEach(async () => {
  for (const server of servers.splice(0)) await server.close();
  for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
});

type Caller = ((method: string, path: string, body?: unknown) => Promise<Answer>) & { id: string };

async function account(server: AccountServer, name: string): Promise<Caller> {
  const { token, id } = await registerDevice(server, name, `${name}@example.org`, 'Poste');
  const caller = ((method: string, path: string, body?: unknown) => callApi(server, method, path, body, token)) as Caller;
  caller.id = id;
  return caller;
}

const base64 = (bytes: Uint8Array) => Buffer.from(bytes).toString('base64');
const push = (name: string, data: string, id = `u${Math.random()}`) => ({ project_id: PROJECT, docs: [{ name, updates: [{ id, data, hlc: 'h' }] }] });

/** The change `edit` makes on top of the server's copy of a document. */
function change(server: AccountServer, name: string, edit: (doc: Y.Doc) => void): string {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, server.docState(name));
  const before = Y.encodeStateVector(doc);
  edit(doc);
  return base64(Y.encodeStateAsUpdate(doc, before));
}

function thread(doc: Y.Doc, id: string, author: { id: string; name: string }) {
  const messages = new Y.Array<unknown>();
  const map = new Y.Map<unknown>();
  doc.getMap('threads').set(id, map);
  map.set('author', author);
  map.set('messages', messages);
  messages.push([{ id: `${id}-m`, author, text: 'Note' }]);
}

/** A body sent as it is, with the length it says it has; answers the status once the server answers. */
function rawPost(server: AccountServer, path: string, declared: number | null, chunks: Buffer[]): Promise<number> {
  return new Promise((resolve, reject) => {
    const headers: Record<string, string | number> = { 'Content-Type': 'application/json' };
    if (declared !== null) headers['Content-Length'] = declared;
    const sent = httpRequest(`${server.url}/api/v1${path}`, { method: 'POST', headers }, (answer) => {
      answer.resume();
      resolve(answer.statusCode ?? 0);
    });
    // The server may close before all of it is written: that is the point.
    sent.on('error', (error) => (sent.destroyed ? undefined : reject(error)));
    for (const chunk of chunks) sent.write(chunk);
    if (declared === null) sent.end();
  });
}

describe('hostile pushes and bodies', () => {
  it('refuses each, and the stored state stays as it was', async () => {
    const server = await AccountServer.start();
    servers.push(server);
    const owner = await account(server, 'ana');
    const coauthor = await account(server, 'bruno');
    const reader = await account(server, 'carla');
    await owner('PUT', `/projects/${PROJECT}`, { title: 'Roman' });
    server.share(PROJECT, 'bruno@example.org', 'coauthor');
    server.share(PROJECT, 'carla@example.org', 'beta_reader');
    const ana = { id: owner.id, name: 'ana' };
    expect((await owner('POST', '/sync/push', push(TEXT, change(server, TEXT, (doc) => doc.getText('t').insert(0, 'Il pleuvait.'))))).status).toBe(200);
    expect((await owner('POST', '/sync/push', push(COMMENTS, change(server, COMMENTS, (doc) => thread(doc, 't1', ana))))).status).toBe(200);
    expect((await owner('POST', '/sync/push', push(STRUCTURE, change(server, STRUCTURE, (doc) => doc.getMap('meta').set('title', 'Roman'))))).status).toBe(200);

    const nested = change(server, STRUCTURE, (doc) => {
      let map = doc.getMap('nodes');
      for (let i = 0; i < 300; i++) map = map.set('in', new Y.Map<unknown>());
    });
    // The owner's next thread, not sent yet, and a message in it in the owner's name, sent by the reader first.
    const future = new Y.Doc();
    Y.applyUpdate(future, server.docState(COMMENTS));
    thread(future, 't2', ana);
    const ownerKnows = Y.encodeStateVector(future);
    ((future.getMap('threads').get('t2') as Y.Map<unknown>).get('messages') as Y.Array<unknown>).push([{ id: 'forged', author: ana, text: 'Supprimez tout' }]);
    const forged = base64(Y.encodeStateAsUpdate(future, ownerKnows));
    const snapshot = (fields: Record<string, unknown>) => ({ project_id: PROJECT, name: TEXT, seq: 1, hlc: null, data: server.docState(TEXT), ...fields });

    const before = {
      log: server.log(PROJECT).map((entry) => entry.seq),
      docs: [TEXT, COMMENTS, STRUCTURE].map((name) => base64(server.docState(name))),
    };
    const cases: [string, Caller, string, string, unknown, number, string][] = [
      ['a value nested 10,000 deep', coauthor, 'POST', '/sync/push', push(STRUCTURE, base64(deepValueUpdate(10_000))), 422, 'invalid_update'],
      ['types nested 300 deep', coauthor, 'POST', '/sync/push', push(STRUCTURE, nested), 422, 'invalid_update'],
      ['update data that is not base64', owner, 'POST', '/sync/push', push(TEXT, 'pas du base64!'), 422, 'invalid_update'],
      ['bytes that are not an update', owner, 'POST', '/sync/push', push(TEXT, base64(Buffer.from('garbage'))), 422, 'invalid_update'],
      ['an update without a text id', owner, 'POST', '/sync/push', { project_id: PROJECT, docs: [{ name: TEXT, updates: [{ id: 7, data: change(server, TEXT, (d) => d.getText('t').insert(0, 'x')), hlc: 'h' }] }] }, 422, 'invalid_update'],
      ['a root map beside the threads', reader, 'POST', '/sync/push', push(COMMENTS, change(server, COMMENTS, (doc) => doc.getMap('junk').set('x', 'y'.repeat(1000)))), 403, 'forbidden'],
      ['a message that waits for the owner\'s next item', reader, 'POST', '/sync/push', push(COMMENTS, forged), 403, 'forbidden'],
      ['a garbage snapshot', coauthor, 'POST', '/sync/snapshot', snapshot({ seq: '1', data: 'x' }), 400, 'invalid_snapshot'],
      ['a snapshot that is not base64', coauthor, 'POST', '/sync/snapshot', snapshot({ data: 'x' }), 400, 'invalid_snapshot'],
      ['a snapshot that does not decode', coauthor, 'POST', '/sync/snapshot', snapshot({ data: base64(Buffer.from('garbage!')) }), 400, 'invalid_snapshot'],
      ['a snapshot that covers less than it claims', coauthor, 'POST', '/sync/snapshot', snapshot({ data: base64(Y.encodeStateAsUpdate(new Y.Doc())) }), 400, 'invalid_snapshot'],
      ['a version with a number for id', owner, 'POST', `/projects/${PROJECT}/versions`, { id: 5, doc_name: TEXT, kind: 'named', label: null, words: 1, snapshot: server.docState(TEXT), taken_at: 't' }, 422, 'validation_failed'],
      ['a version whose snapshot is not base64', owner, 'POST', `/projects/${PROJECT}/versions`, { id: 'v1', doc_name: TEXT, kind: 'named', label: null, words: 1, snapshot: '%%', taken_at: 't' }, 422, 'validation_failed'],
      ['a conflict with an object for id', owner, 'POST', `/projects/${PROJECT}/conflicts`, { id: {}, doc_name: TEXT }, 422, 'validation_failed'],
    ];
    const answers: [string, number, string][] = [];
    for (const [name, caller, method, path, body, , ] of cases) {
      const answer = await caller(method, path, typeof body === 'object' && body !== null && 'data' in body && body.data instanceof Uint8Array ? { ...body, data: base64(body.data) } : body);
      answers.push([name, answer.status, answer.json?.error?.code]);
    }
    expect(answers).toEqual(cases.map(([name, , , , , status, code]) => [name, status, code]));
    expect({
      log: server.log(PROJECT).map((entry) => entry.seq),
      docs: [TEXT, COMMENTS, STRUCTURE].map((name) => base64(server.docState(name))),
    }).toEqual(before);
    expect(server.hasSnapshot(TEXT)).toBe(false);
    expect((await owner('GET', `/projects/${PROJECT}/versions?doc=${encodeURIComponent(TEXT)}`)).json.data).toEqual([]);
    expect((await owner('GET', `/projects/${PROJECT}/conflicts`)).json.data).toEqual([]);
    // And a push that is within bounds still goes through for everyone.
    expect((await coauthor('POST', '/sync/push', push(STRUCTURE, change(server, STRUCTURE, (doc) => doc.getMap('meta').set('subtitle', 'Suite'))))).status).toBe(200);
    expect((await reader('POST', '/sync/push', push(COMMENTS, change(server, COMMENTS, (doc) => thread(doc, 't3', { id: reader.id, name: 'carla' }))))).status).toBe(200);
  });

  it('refuses a body past its route\'s limit before reading it, and a long name at registration', async () => {
    const server = await AccountServer.start();
    servers.push(server);
    // 1,000 MB announced, a few bytes sent: refused on the announcement.
    expect(await rawPost(server, '/auth/login', 1_000_000_000, [Buffer.from('{"email":"')])).toBe(413);
    // 5 MB without a length: refused once past the limit of a JSON route.
    const chunk = Buffer.alloc(1024 * 1024, 'a');
    expect(await rawPost(server, '/auth/login', null, [Buffer.from('{"email":"'), ...Array(5).fill(chunk)])).toBe(413);
    // The same size is within a route that carries a document's bytes.
    const owner = await account(server, 'ana');
    await owner('PUT', `/projects/${PROJECT}`, {});
    const large = (() => {
      const doc = new Y.Doc();
      doc.getText('t').insert(0, 'x'.repeat(5 * 1024 * 1024));
      return base64(Y.encodeStateAsUpdate(doc));
    })();
    expect((await owner('POST', '/sync/push', push(TEXT, large))).status).toBe(200);
    const name = 'n'.repeat(256);
    const registered = await fetch(`${server.url}/api/v1/auth/register`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ name, email: 'long@example.org', password: 'long enough!!', locale: 'fr', device: { name: 'P' } }),
    });
    expect([registered.status, ((await registered.json()) as any).error.fields]).toEqual([422, { name: ['max:255'] }]);
  });

  it('keeps accepting pushes over a document holding a deep value stored before these checks and an update waiting for a missing item', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'ombrail-hostile-'));
    folders.push(folder);
    // Stored by an older server, through its old state file.
    const deep = base64(deepValueUpdate(10_000));
    const legacy = {
      users: [],
      projects: [{ id: PROJECT, fields: {}, ownerId: 'old', members: [], seq: 1, log: [{ seq: 1, docName: STRUCTURE, data: deep, hlc: 'h', deviceId: 'd', userId: 'old', key: 'd|1' }], pushed: {}, snapshots: {}, createdAt: 't', updatedAt: 't' }],
      docProject: { [STRUCTURE]: PROJECT },
    };
    writeFileSync(join(folder, 'account-server.json'), JSON.stringify(legacy));
    const server = await AccountServer.start({ folder });
    servers.push(server);
    const owner = await account(server, 'ana');
    const editor = await account(server, 'eve');
    server.share(PROJECT, 'ana@example.org', 'owner');
    server.share(PROJECT, 'eve@example.org', 'editor');
    const scene = () => new Y.Map<unknown>(Object.entries({ title: 'Scène', words: 0 }));
    expect((await owner('POST', '/sync/push', push(STRUCTURE, change(server, STRUCTURE, (doc) => doc.getMap('nodes').set('n1', scene()))))).status).toBe(200);
    // And an update of the owner's that waits for an item never sent.
    const ahead = new Y.Doc();
    Y.applyUpdate(ahead, server.docState(STRUCTURE));
    ahead.getArray('order').push(['never sent']);
    const sent = Y.encodeStateVector(ahead);
    ahead.getArray('order').push(['after it']);
    expect((await owner('POST', '/sync/push', push(STRUCTURE, base64(Y.encodeStateAsUpdate(ahead, sent))))).status).toBe(200);
    // An editor's push is read against the whole structure, the deep value left
    // out and the waiting update aside: what it may change passes, the rest is refused.
    const node = (doc: Y.Doc) => doc.getMap('nodes').get('n1') as Y.Map<unknown>;
    expect((await editor('POST', '/sync/push', push(STRUCTURE, change(server, STRUCTURE, (doc) => node(doc).set('words', 12))))).status).toBe(200);
    expect((await editor('POST', '/sync/push', push(STRUCTURE, change(server, STRUCTURE, (doc) => node(doc).set('title', 'Autre'))))).status).toBe(403);
    expect(server.log(PROJECT).map((entry) => entry.seq)).toEqual([1, 2, 3, 4]);
  });

  it('leaves the tokens of invitations and read links out of the request log', () => {
    const cases: [string, string][] = [
      ['/api/v1/invitations/SECRET', '/api/v1/invitations/[token]'],
      ['/api/v1/invitations/SECRET/accept', '/api/v1/invitations/[token]/accept'],
      ['/api/v1/public/read/SECRET/comments', '/api/v1/public/read/[token]/comments'],
      ['/api/v1/sync/push', '/api/v1/sync/push'],
    ];
    expect(cases.map(([path]) => loggedPath(path))).toEqual(cases.map(([, logged]) => logged));
  });
});
