// @vitest-environment node
import { createApiClient } from '@ombrail/api-client';
import { contentOf, nodeFromJson } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { AccountServer } from '@ombrail/account-server';
import { BroadcastChannel } from 'node:worker_threads';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { SyncActions } from './actions';
import { WebSyncController, type SyncClient } from './controller';
import { createDocHost } from './host';
import { FakeLocks } from './fake-locks.fixture';
import type { TabChannel, TabEnv } from './tabs';

const nodeChannel = (name: string) => new BroadcastChannel(name) as unknown as TabChannel;
const closing: { close(): Promise<void> }[] = [];
const errors: unknown[] = [];
afterEach(async () => {
  for (const item of closing.splice(0).reverse()) await item.close();
  expect(errors).toEqual([]);
  errors.length = 0;
});

function controller(
  storage: MemoryStorage,
  api: SyncClient | null,
  tabs?: TabEnv,
  extra: { onError?: (error: unknown) => void; onUnauthenticated?: () => void } = {},
) {
  const actions = new SyncActions(storage, Date.now);
  const host = createDocHost({
    storage, actions, now: Date.now, tick: () => 'stamp', live: () => undefined,
    mutateRecord: async (id, change) => {
      const next = await change(await storage.getProject(id));
      if (next) await storage.putProject(next);
      return next;
    },
    structureChanged: () => undefined, removeProject: async () => undefined, emitProjects: () => undefined,
  });
  const sync = new WebSyncController({
    userId: 'u1', storage, api, actions, host, now: Date.now, onError: extra.onError ?? ((error) => errors.push(error)),
    projectStrategy: () => null, setProjectStrategy: async () => undefined, withDoc: async () => undefined, tabs,
    onUnauthenticated: extra.onUnauthenticated,
  });
  closing.push(sync);
  return { sync, actions };
}

async function account(on?: AccountServer): Promise<SyncClient> {
  const server = on ?? (await AccountServer.start());
  if (!on) closing.push(server);
  let token: string | null = null;
  const api = createApiClient({ baseUrl: server.url, auth: { kind: 'token', getToken: () => token } });
  const identity = { email: 'autrice@example.org', password: 'correct horse battery', device: { name: 'Poste', platform: 'linux' as const, app_version: 'test' } };
  // A later device of the same account signs in.
  const answer = await api
    .login({ ...identity, remember: true })
    .catch(() => api.register({ ...identity, name: 'Autrice', locale: 'fr', marketing_opt_in: false }));
  token = (answer as { token?: string }).token ?? null;
  return api;
}

describe('sync controller, on this device', () => {
  it('takes an automatic version after 30 minutes of writing on one document', async () => {
    const storage = new MemoryStorage();
    const { sync } = controller(storage, null);
    await sync.ready;
    sync.noteWriting('p', 'doc:d', 1799);
    sync.noteWriting('p', 'doc:d', 0);
    sync.noteWriting('p', 'doc:d', -5);
    expect(await storage.listActions()).toEqual([]);
    sync.noteWriting('p', 'doc:d', 1);
    await vi.waitFor(async () => expect(await storage.listActions()).toHaveLength(1));
    expect((await storage.listActions())[0]).toMatchObject({ type: 'version.create', projectId: 'p', version: { kind: 'auto', docName: 'doc:d' } });
    sync.noteWriting('p', 'doc:d', 1799);
    expect(await sync.listVersions('p', 'doc:d')).toMatchObject([{ kind: 'auto', pending: true }]);
  });

  it('previews and counts a version holding a pending replacement as the text reads, never both words glued', async () => {
    const storage = new MemoryStorage();
    const { sync } = controller(storage, null);
    await sync.ready;
    const author = { id: 'r1', authorId: 'u2', authorName: 'Paul', date: 1 };
    const text = new Y.Doc();
    contentOf(text).insert(0, [
      nodeFromJson({
        type: 'paragraph',
        content: [
          { type: 'text', text: 'Les rochers ' },
          { type: 'text', text: 'noirs et froids', marks: [{ type: 'deletion', attrs: author }] },
          { type: 'text', text: 'sombres', marks: [{ type: 'insertion', attrs: author }] },
          { type: 'text', text: ' luisaient.' },
        ],
      }),
    ]);
    await storage.appendUpdate('doc:d', Y.encodeStateAsUpdate(text), { projectId: 'p' });

    await sync.createVersion('p', 'doc:d', 'Relue');
    const [version] = await sync.listVersions('p', 'doc:d');
    expect(version).toMatchObject({ label: 'Relue', words: 4 });
    expect((await sync.previewVersion(version!.id)).text).toBe('Les rochers sombres luisaient.');
  });

  it('rejects an unknown conflict, and stays offline without a server', async () => {
    const { sync } = controller(new MemoryStorage(), null);
    await expect(sync.resolveConflict('c1', 'local')).rejects.toThrow('Conflit introuvable : c1');
    expect(sync.state().status).toBe('offline');
    await expect(sync.setStrategy('lww')).rejects.toThrow('Synchronisation indisponible');
    await expect(sync.previewVersion('v1')).rejects.toThrow('Version introuvable sur cet appareil : v1');
  });
});

describe('sync controller across devices', () => {
  it('lists the server\'s open conflicts on every device, and closes one resolved elsewhere', async () => {
    const server = await AccountServer.start();
    closing.push(server);
    const [apiA, apiB] = [await account(server), await account(server)];
    await apiA.putProject('0000000000000000000000000p', { title: 'Roman' });
    const [storageA, storageB] = [new MemoryStorage(), new MemoryStorage()];
    const [a, b] = [controller(storageA, apiA, { locks: null, channel: null }), controller(storageB, apiB, { locks: null, channel: null })];
    await Promise.all([a.sync.ready, b.sync.ready]);
    const side = { kind: 'text' as const, node: null, text: '' };
    const conflict = {
      id: 'c1', projectId: '0000000000000000000000000p', docName: 'doc:000000000000000000000000d1', block: '1:0', local: side,
      remote: { ...side, text: 'Il pleuvait.' }, remoteDeviceName: 'Portable', status: 'open' as const, resolution: null, createdAt: 1, resolvedAt: null,
    };
    await storageA.putConflict(conflict);
    await a.actions.add({ type: 'conflict.create', projectId: conflict.projectId, conflict });
    // Not sent yet: only A knows it.
    expect(await a.sync.conflicts(conflict.projectId)).toEqual([conflict]);
    await a.sync.syncNow();
    expect((await b.sync.conflicts(conflict.projectId)).map((item) => [item.id, item.remote])).toEqual([['c1', conflict.remote]]);
    // B's own record of the same divergence, sides mirrored: the block is listed once.
    const twin = { ...conflict, id: 'c2', createdAt: 2, local: conflict.remote, remote: conflict.local, remoteDeviceName: 'Bureau' };
    await storageB.putConflict(twin);
    await b.actions.add({ type: 'conflict.create', projectId: twin.projectId, conflict: twin });
    await b.sync.syncNow();
    expect((await a.sync.conflicts(conflict.projectId)).map((item) => item.id)).toEqual(['c1']);
    await b.sync.resolveConflict('c1', 'remote');
    await b.sync.syncNow();
    expect(await a.sync.conflicts(conflict.projectId)).toEqual([]);
    expect(await b.sync.conflicts(conflict.projectId)).toEqual([]);
    expect((await storageB.listConflicts()).map((item) => [item.id, item.resolution]).sort()).toEqual([['c1', 'remote'], ['c2', 'local']]);
  });
  it('keeps a conflict open that reaches the server while its list is on the way', async () => {
    const server = await AccountServer.start();
    closing.push(server);
    const api = await account(server);
    await api.putProject('0000000000000000000000000p', { title: 'Roman' });
    const storage = new MemoryStorage();
    // The conflict's record waits until the list has been answered without it.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    let sent = false;
    const late = new Proxy(api, {
      get(target, key, receiver) {
        if (key === 'createConflict') {
          return async (...args: Parameters<SyncClient['createConflict']>) => {
            await held;
            const answer = await target.createConflict(...args);
            sent = true;
            return answer;
          };
        }
        if (key === 'listConflicts') {
          return async (...args: Parameters<SyncClient['listConflicts']>) => {
            const answer = await target.listConflicts(...args);
            release();
            await vi.waitFor(async () => expect(sent && (await storage.listActions()).length === 0).toBe(true));
            return answer;
          };
        }
        return Reflect.get(target, key, receiver);
      },
    });
    const { sync, actions } = controller(storage, late, { locks: null, channel: null });
    await sync.ready;
    const side = { kind: 'text' as const, node: null, text: '' };
    const conflict = {
      id: 'c1', projectId: '0000000000000000000000000p', docName: 'project:0000000000000000000000000p', block: 'node:n:title', local: side,
      remote: { ...side, text: 'Chapitre A' }, remoteDeviceName: 'Portable', status: 'open' as const, resolution: null, createdAt: 1, resolvedAt: null,
    };
    await storage.putConflict(conflict);
    await actions.add({ type: 'conflict.create', projectId: conflict.projectId, conflict });
    void sync.syncNow();
    expect((await sync.conflicts(conflict.projectId)).map((item) => item.id)).toEqual(['c1']);
    expect((await storage.listConflicts()).map((item) => [item.id, item.status])).toEqual([['c1', 'open']]);
  });
  it("holds the writer's changes as unsent until a cycle begun after them has ended, heard once per burst", async () => {
    const api = await account();
    const { sync } = controller(new MemoryStorage(), api, { locks: null, channel: null });
    await sync.ready;
    await sync.syncNow();
    expect(sync.unsentEdits()).toBe(false);
    const heard: boolean[] = [];
    sync.subscribe(() => heard.push(sync.unsentEdits()));
    for (let key = 0; key < 5; key += 1) sync.noteLocalEdit();
    expect(heard).toEqual([true]);
    // A key typed while a cycle runs may have missed its read of the outbox.
    const states: string[] = [];
    const typeDuring = sync.subscribe((state) => {
      states.push(state.status);
      if (state.status === 'syncing') sync.noteLocalEdit();
    });
    await sync.syncNow();
    typeDuring();
    expect(states).toEqual(expect.arrayContaining(['syncing', 'synced']));
    expect(sync.unsentEdits()).toBe(true);
    await sync.syncNow();
    expect(sync.unsentEdits()).toBe(false);
  });
});

describe('sync controller across tabs', () => {
  it('runs one engine; the follower mirrors the leader and takes over once its engine stopped', async () => {
    const api = await account();
    const storage = new MemoryStorage();
    const order: string[] = [];
    const locks = new FakeLocks();
    const leaderEnv: TabEnv = { locks, channel: nodeChannel };
    const followerEnv: TabEnv = {
      locks: {
        request: (name, options, callback) =>
          locks.request(name, options, (lock) => {
            if (lock !== null && !options.ifAvailable) order.push('follower leads');
            return callback(lock);
          }),
      },
      channel: nodeChannel,
    };
    const leader = controller(storage, api, leaderEnv).sync;
    await leader.ready;
    await leader.syncNow();
    const follower = controller(storage, api, followerEnv).sync;
    await follower.ready;
    expect([leader.leads, follower.leads]).toEqual([true, false]);
    await vi.waitFor(() => expect(follower.state()).toEqual(leader.state()));
    expect(leader.state().status).toBe('synced');
    await follower.syncNow(); // answered by the leader's cycle

    const engine = (leader as unknown as { engine: { stop(): Promise<void> } }).engine;
    const stop = engine.stop.bind(engine);
    engine.stop = async () => {
      await stop();
      order.push('leader stopped');
    };
    await leader.close();
    await vi.waitFor(() => expect(follower.leads).toBe(true));
    expect(order).toEqual(['leader stopped', 'follower leads']);
  });

  it('tells the follower of a sign-in the server refused, whatever code its 401 carries', async () => {
    const server = await AccountServer.start();
    closing.push(server);
    const api = await account(server);
    const storage = new MemoryStorage();
    const locks = new FakeLocks();
    const lost: string[] = [];
    const leader = controller(storage, api, { locks, channel: nodeChannel }, { onUnauthenticated: () => lost.push('leader') }).sync;
    await leader.ready;
    const follower = controller(storage, api, { locks, channel: nodeChannel }, { onUnauthenticated: () => lost.push('follower') }).sync;
    await follower.ready;
    server.failNext('GET', '/sync/status', 401, 'session_expired');
    await leader.syncNow();
    await vi.waitFor(() => expect(lost.sort()).toEqual(['follower', 'leader']));
  });

  it('without Web Locks every tab runs its own engine', async () => {
    const api = await account();
    const storage = new MemoryStorage();
    const env: TabEnv = { locks: null, channel: null };
    const [a, b] = [controller(storage, api, env).sync, controller(storage, api, env).sync];
    await Promise.all([a.ready, b.ready]);
    expect([a.leads, b.leads]).toEqual([true, true]);
    await b.syncNow();
    expect(b.state().status).toBe('synced');
  });

  it('learns the device’s id on the server and remembers it', async () => {
    const api = await account();
    const storage = new MemoryStorage();
    const { sync } = controller(storage, api, { locks: null, channel: null });
    await sync.ready;
    await sync.syncNow();
    const current = (await api.devices()).find((device) => device.current)!;
    await vi.waitFor(async () => expect(await storage.getSetting('sync.serverDeviceId')).toBe(current.id));
  });
});
