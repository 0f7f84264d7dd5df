// @vitest-environment node
// Two workspaces of the program over the loopback account server, each with
// its own store, client and device, kept in step by their sync controllers.
import { createApiClient } from '@ombrail/api-client';
import { LOCAL_ORIGIN, contentOf, newId, nodeFromJson, readBlocks, setBlock, type PmNodeJson } from '@ombrail/core';
import { MemoryStorage, SqliteStorage, type StorageAdapter } from '@ombrail/storage';
import { AccountServer } from '@ombrail/account-server';
import { existsSync } from 'node:fs';
import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { CommandHost, commandHostPath, hostDriver } from '../../../../../packages/storage/test/command-host';
import { TRASH_RETENTION_MS } from '../local/constants';
import type { CollabDeps, CollabService } from '../collab';
import type { OrganisationRuntime } from '../organisation';
import { loadDocUpdate } from '../local/stored-docs';
import { createWorkspace, type Workspace } from './workspace';

const DAY = 86_400_000;
const para = (text: string): PmNodeJson => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const closing: { close(): Promise<void> | void }[] = [];
afterEach(async () => {
  for (const item of closing.splice(0).reverse()) await item.close();
});

/** A stand-in that records what the workspace tells it; the real services replace it. */
function recording<T extends object>() {
  const calls: [string, unknown[]][] = [];
  const service = new Proxy({} as T, {
    get: (_target, name) => (name === 'then' ? undefined : (...args: unknown[]) => void calls.push([String(name), args])),
  });
  return { calls, service };
}

interface Device {
  ws: Workspace;
  storage: StorageAdapter;
  clock: { time: number };
  errors: unknown[];
  collab: { calls: [string, unknown[]][]; deps: CollabDeps };
  organisation: { calls: [string, unknown[]][] };
  email: string;
  reopen(): Device;
}

async function signIn(server: AccountServer, email: string, name: string) {
  let token: string | null = null;
  const api = createApiClient({ baseUrl: server.url, auth: { kind: 'token', getToken: () => token } });
  const device = { name, platform: 'linux' as const, app_version: 'test' };
  const password = 'correct horse battery';
  const answer = await api.login({ email, password, remember: true, device }).catch(() =>
    api.register({ name: email.split('@')[0]!, email, password, locale: 'fr', marketing_opt_in: false, device }),
  );
  token = (answer as { token?: string }).token ?? null;
  const user = (answer as { user: { id: string } }).user;
  return { api, userId: user.id };
}

async function device(server: AccountServer, email: string, name: string, storage: StorageAdapter = new MemoryStorage(), clock = { time: 1_700_000_000_000 }): Promise<Device> {
  const { api, userId } = await signIn(server, email, name);
  const open = (): Device => {
    const errors: unknown[] = [];
    const collab = recording<CollabService>();
    const organisation = recording<OrganisationRuntime>();
    let deps: CollabDeps | undefined;
    const ws = createWorkspace(userId, storage, {
      now: () => clock.time,
      releaseGraceMs: 0,
      onError: (error) => errors.push(error),
      sync: { api, tabs: { locks: null, channel: null } },
      organisation: () => organisation.service,
      collab: (given) => ((deps = given), collab.service),
    });
    closing.push({ close: () => ws.close().catch(() => undefined) });
    const self: Device = { ws, storage, clock, errors, collab: { calls: collab.calls, deps: deps! }, organisation, email, reopen: open };
    return self;
  };
  return open();
}

/** A device's store that outlives the workspace, as the disk outlives the program. */
function keptOpen(storage: StorageAdapter): StorageAdapter {
  return new Proxy(storage, {
    get(target, name) {
      if (name === 'close') return () => undefined;
      const value = Reflect.get(target, name) as unknown;
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
}

async function start(storages: [StorageAdapter?, StorageAdapter?] = [], emails = ['autrice@example.org', 'autrice@example.org']) {
  const server = await AccountServer.start({ oracle: true });
  closing.push(server);
  const a = await device(server, emails[0]!, 'Bureau', storages[0] ?? keptOpen(new MemoryStorage()));
  const b = await device(server, emails[1]!, 'Portable', storages[1]);
  return { server, a, b };
}

/** The network as the browser reports it, which a test process has no events for. */
function setOnline(side: Device, online: boolean): void {
  (side.ws.sync as unknown as { engine: { setOnline(online: boolean): void } }).engine.setOnline(online);
}

const vector = (doc: Y.Doc) => Buffer.from(Y.encodeStateVector(doc)).toString('hex');
const stored = async (storage: StorageAdapter, docName: string) => {
  const doc = new Y.Doc();
  const update = await loadDocUpdate(storage, docName);
  if (update) Y.applyUpdate(doc, update);
  return doc;
};
const blocksOf = (doc: Y.Doc) => [...readBlocks(doc).values()];

/** A project with one text, written on A and brought to B. */
async function shared(a: Device, b: Device) {
  const projectId = await a.ws.createProject({ title: 'Le Phare', type: 'novel', language: 'fr' });
  const docId = newId(a.clock.time);
  const text = await a.ws.openText(projectId, docId);
  text.doc.transact(() => contentOf(text.doc).insert(0, [nodeFromJson(para('Il pleuvait.'))]), LOCAL_ORIGIN);
  await text.release();
  await a.ws.flush();
  await a.ws.sync.syncNow();
  await b.ws.sync.syncNow();
  return { projectId, docId, docName: `doc:${docId}` };
}

const sqlite = existsSync(commandHostPath());

describe('two workspaces over the account server', () => {
  it('a push the server refuses for one document marks that document refused', async () => {
    const { server, a, b } = await start();
    const { projectId, docId, docName } = await shared(a, b);
    const text = await a.ws.openText(projectId, docId);
    text.doc.transact(() => contentOf(text.doc).insert(0, [nodeFromJson(para('Non.'))]), LOCAL_ORIGIN);
    await a.ws.flush();
    server.failNext('POST', '/sync/push', 403, 'forbidden');
    await a.ws.sync.syncNow();
    expect(a.collab.calls.filter(([name]) => name === 'setRefused')).toEqual([['setRefused', [projectId, docName]]]);
    await text.release();
  });

  it.each([
    ['in memory', false],
    ['on SQLite through the command host', true],
  ])('bring A’s project to B and converge after edits on both, %s', async (_case, onSqlite) => {
    if (onSqlite && !sqlite) throw new Error(`build the command host first: ${commandHostPath()}`);
    const storages: [StorageAdapter?, StorageAdapter?] = [];
    if (onSqlite) {
      const host = CommandHost.start();
      closing.push({ close: () => host.stop() });
      storages.push(new SqliteStorage(hostDriver(host, 'ombrail-a')), new SqliteStorage(hostDriver(host, 'ombrail-b')));
    }
    const { server, a, b } = await start(storages);
    const { projectId, docId, docName } = await shared(a, b);

    expect((await b.ws.listProjects()).map((card) => card.title)).toEqual(['Le Phare']);
    const [onA, onB] = [await a.ws.openProject(projectId), await b.ws.openProject(projectId)];
    expect(vector(onB.structure.doc)).toBe(vector(onA.structure.doc));
    await Promise.all([onA.release(), onB.release()]);

    const [textA, textB] = [await a.ws.openText(projectId, docId), await b.ws.openText(projectId, docId)];
    const block = [...readBlocks(textA.doc).keys()][0]!;
    textB.doc.transact(() => setBlock(contentOf(textB.doc), block, para('Il pleuvait fort.')), LOCAL_ORIGIN);
    textA.doc.transact(() => contentOf(textA.doc).insert(1, [nodeFromJson(para('La nuit tombait.'))]), LOCAL_ORIGIN);
    for (const side of [b, a, b]) {
      await side.ws.flush();
      await side.ws.sync.syncNow();
    }
    expect(blocksOf(textA.doc)).toEqual([para('Il pleuvait fort.'), para('La nuit tombait.')]);
    expect(vector(textB.doc)).toBe(vector(textA.doc));
    expect(vector(textA.doc)).toBe(vector((() => {
      const doc = new Y.Doc();
      Y.applyUpdate(doc, server.docState(docName));
      return doc;
    })()));
    // What B received reached its collaborators as received, never as B's own edits.
    expect(b.organisation.calls).toContainEqual(['textChanged', [projectId, docId]]);
    expect(b.collab.calls.filter(([name, args]) => name === 'localEdit' && args[1] === docName)).toHaveLength(1);
    await Promise.all([textA.release(), textB.release()]);
  });

  it('closing during a push the server never answers ends at once and loses nothing', async () => {
    const { server, a, b } = await start();
    const { projectId, docId, docName } = await shared(a, b);
    const text = await a.ws.openText(projectId, docId);
    text.doc.transact(() => contentOf(text.doc).insert(1, [nodeFromJson(para('Toujours là.'))]), LOCAL_ORIGIN);
    await text.release();
    await a.ws.flush();
    const gate = server.gate('POST', '/sync/push');
    void a.ws.sync.syncNow();
    const held = await gate.arrived;
    const idsOf = (json: unknown) =>
      (json as { docs: { updates: { id: string }[] }[] }).docs.flatMap((doc) => doc.updates.map((update) => update.id));

    // Ends while the push is still unanswered: nothing but the local writes is waited for.
    await a.ws.close();
    const waiting = (await a.storage.outboxEntries({ projectId })).map((entry) => entry.id);
    expect(waiting).toEqual(expect.arrayContaining(idsOf(held.json)));

    server.http.requests.length = 0;
    const later = a.reopen();
    await later.ws.sync.syncNow();
    const pushes = server.http.requests.filter((request) => request.path.endsWith('/sync/push'));
    expect(pushes.flatMap((request) => idsOf(request.json))).toEqual(expect.arrayContaining(idsOf(held.json)));
    expect(await a.storage.outboxEntries({ projectId })).toEqual([]);
    const onServer = new Y.Doc();
    Y.applyUpdate(onServer, server.docState(docName));
    expect(blocksOf(onServer)).toEqual([para('Il pleuvait.'), para('Toujours là.')]);
    gate.release();
  });

  it('a project A deletes stays deleted although B holds it open and types', async () => {
    const { server, a, b } = await start();
    const { projectId, docId, docName } = await shared(a, b);
    const structure = await b.ws.openProject(projectId);
    const text = await b.ws.openText(projectId, docId);
    text.doc.transact(() => contentOf(text.doc).insert(1, [nodeFromJson(para('Encore un mot.'))]), LOCAL_ORIGIN);
    await b.ws.flush();
    await b.ws.sync.syncNow();

    await a.ws.trashProject(projectId);
    await a.ws.sync.syncNow();
    await a.ws.close();
    a.clock.time += TRASH_RETENTION_MS + DAY;
    const later = a.reopen();
    await later.ws.flush();
    await later.ws.sync.syncNow();
    expect(server.log(projectId)).toEqual([]);

    server.http.requests.length = 0;
    await b.ws.sync.syncNow();
    // B keeps typing and renaming in what it still holds.
    text.doc.transact(() => contentOf(text.doc).insert(0, [nodeFromJson(para('Trop tard.'))]), LOCAL_ORIGIN);
    structure.structure.updateMeta({ title: 'Revenant' });
    await b.ws.flush();
    await b.ws.sync.syncNow();
    await structure.release();
    await text.release();
    await b.ws.flush();
    await b.ws.sync.syncNow();

    expect(await b.storage.getProject(projectId)).toBeUndefined();
    expect(await loadDocUpdate(b.storage, docName)).toBeNull();
    expect(await loadDocUpdate(b.storage, `project:${projectId}`)).toBeNull();
    expect(await b.storage.outboxEntries({ projectId })).toEqual([]);
    expect((await b.storage.listActions()).filter((action) => action.projectId === projectId)).toEqual([]);
    await expect(b.ws.openProject(projectId)).rejects.toThrow(projectId);
    const sent = server.http.requests.filter((request) => request.method !== 'GET');
    expect(sent.filter((request) => request.path.endsWith(`/projects/${projectId}`))).toEqual([]);
    expect(sent.filter((request) => request.path.endsWith('/sync/push') && JSON.stringify(request.json).includes(projectId))).toEqual([]);
  });

  it('discarding a held text falls back to the server’s state and keeps the common base', async () => {
    const { server, a, b } = await start([], ['autrice@example.org', 'coautrice@example.org']);
    const projectId = await a.ws.createProject({ title: 'À deux', type: 'novel', language: 'fr' });
    await a.ws.sync.syncNow();
    server.share(projectId, b.email, 'coauthor');
    const docId = newId(a.clock.time);
    const docName = `doc:${docId}`;
    const first = await a.ws.openText(projectId, docId);
    first.doc.transact(() => contentOf(first.doc).insert(0, [nodeFromJson(para('Il pleuvait.'))]), LOCAL_ORIGIN);
    await first.release();
    await a.ws.flush();
    await a.ws.sync.syncNow();
    await b.ws.sync.syncNow();
    await b.ws.sync.syncNow();

    // Lowered to reader, B still types: the change is held, never sent.
    server.share(projectId, b.email, 'viewer');
    await b.ws.sync.syncNow();
    const held = await b.ws.openText(projectId, docId);
    held.doc.transact(() => contentOf(held.doc).insert(0, [nodeFromJson(para('Refusé.'))]), LOCAL_ORIGIN);
    await b.ws.flush();
    await b.ws.sync.syncNow();
    expect(b.collab.calls).toContainEqual(['setHeld', [projectId, [docName]]]);
    expect(server.log(projectId).filter((entry) => entry.docName === docName)).toHaveLength(1);
    await b.collab.deps.discardLocal(projectId, docName);
    await held.release();

    const server1 = new Y.Doc();
    Y.applyUpdate(server1, server.docState(docName));
    const after = await stored(b.storage, docName);
    expect(blocksOf(after)).toEqual([para('Il pleuvait.')]);
    expect(vector(after)).toBe(vector(server1));
    const base = new Y.Doc();
    Y.applyUpdate(base, (await b.storage.getBase(docName))!);
    expect(vector(base)).toBe(vector(server1));
    expect((await b.storage.outboxEntries({ projectId })).filter((entry) => entry.docName === docName)).toEqual([]);

    // Back to coauthor: one paragraph rewritten on both before either syncs gives one conflict.
    server.share(projectId, b.email, 'coauthor');
    server.setStrategy(a.email, 'manual');
    server.setStrategy(b.email, 'manual');
    await a.ws.sync.syncNow();
    await b.ws.sync.syncNow();
    const [onA, onB] = [await a.ws.openText(projectId, docId), await b.ws.openText(projectId, docId)];
    const block = [...readBlocks(onB.doc).keys()][0]!;
    for (const side of [a, b]) setOnline(side, false);
    onA.doc.transact(() => setBlock(contentOf(onA.doc), block, para('Il neigeait.')), LOCAL_ORIGIN);
    onB.doc.transact(() => setBlock(contentOf(onB.doc), block, para('Il grêlait.')), LOCAL_ORIGIN);
    for (const side of [a, b]) {
      await side.ws.flush();
      setOnline(side, true);
    }
    for (const side of [a, b, a, b]) await side.ws.sync.syncNow();
    expect(await b.ws.sync.conflicts(projectId)).toHaveLength(1);
    await Promise.all([onA.release(), onB.release()]);
  });
});
