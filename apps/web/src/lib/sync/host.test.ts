import { REMOTE_ORIGIN, type ProjectSummary } from '@ombrail/core';
import { MemoryStorage, persistDoc, type ProjectRecord } from '@ombrail/storage';
import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { LiveEntry } from '../local/pool';
import { serialQueue } from '@ombrail/core';
import { SyncActions } from './actions';
import { createDocHost, type DocHostDeps } from './host';

function updatesFrom(count: number): Uint8Array[] {
  const doc = new Y.Doc();
  const updates: Uint8Array[] = [];
  doc.on('update', (update: Uint8Array) => updates.push(update));
  for (let i = 0; i < count; i += 1) doc.getText('t').insert(i, 'x');
  return updates;
}

function hostOver(storage: MemoryStorage, extra: Partial<DocHostDeps> = {}) {
  const records = serialQueue();
  const deps: DocHostDeps = {
    storage,
    actions: new SyncActions(storage, () => 1000),
    now: () => 5000,
    tick: () => 'stamp',
    live: () => undefined,
    mutateRecord: (id, change) =>
      records(async () => {
        const next = await change(await storage.getProject(id));
        if (next) await storage.putProject(next);
        return next;
      }),
    structureChanged: vi.fn(),
    removeProject: vi.fn(),
    emitProjects: vi.fn(),
    ...extra,
  };
  return { host: createDocHost(deps), deps };
}

const summary = (over: Partial<ProjectSummary> = {}): ProjectSummary => ({
  id: 'p',
  title: 'Roman',
  subtitle: '',
  type: 'novel',
  language: 'fr',
  coverTone: 'blue',
  words: 10,
  wordGoal: null,
  deadline: null,
  encrypted: false,
  conflictStrategy: null,
  archived: false,
  trashedAt: null,
  seq: 3,
  role: 'owner',
  createdAt: 100,
  updatedAt: 200,
  ...over,
});

describe('document host: received updates', () => {
  it('gives the updates to a document that opened while they were written to the store', async () => {
    const storage = new MemoryStorage();
    let opened: LiveEntry | undefined;
    const { host } = hostOver(storage, { live: () => opened });
    const append = storage.appendUpdate.bind(storage);
    vi.spyOn(storage, 'appendUpdate').mockImplementation(async (...args) => {
      // The screen opens the text now: it reads the store before the write lands.
      const doc = new Y.Doc();
      (await storage.loadDoc('doc:d')).updates.forEach((update) => Y.applyUpdate(doc, update));
      opened = { doc, ready: Promise.resolve(), flush: async () => undefined };
      return append(...args);
    });
    await host.applyRemote('p', 'doc:d', updatesFrom(3));
    expect(opened!.doc.getText('t').length).toBe(3);
  });

  it('writes 250 updates of a closed document as three merged appends without outbox rows', async () => {
    const storage = new MemoryStorage();
    const append = vi.spyOn(storage, 'appendUpdate');
    const { host } = hostOver(storage);
    await host.applyRemote('p', 'doc:d', updatesFrom(250));
    expect(append).toHaveBeenCalledTimes(3);
    for (const call of append.mock.calls) expect(call[2]).toEqual({ outbox: false, projectId: 'p' });
    expect(await storage.outboxSize()).toBe(0);
    const doc = new Y.Doc();
    const stored = await storage.loadDoc('doc:d');
    stored.updates.forEach((update) => Y.applyUpdate(doc, update));
    expect(doc.getText('t').length).toBe(250);

    const [single] = updatesFrom(1);
    append.mockClear();
    await host.applyRemote('p', 'doc:e', [single!]);
    expect(append.mock.calls[0]![1]).toBe(single);
  });

  it('refuses an unreadable update before writing its batch', async () => {
    const storage = new MemoryStorage();
    const { host } = hostOver(storage);
    await expect(host.applyRemote('p', 'doc:d', [new Uint8Array([255, 255, 255])])).rejects.toThrow();
    expect((await storage.loadDoc('doc:d')).updates).toHaveLength(0);
  });

  it('applies updates of an open document in one remote transaction and resolves after its write', async () => {
    const storage = new MemoryStorage();
    const doc = new Y.Doc();
    const persistence = persistDoc(storage, 'doc:d', doc, { projectId: 'p' });
    const live: LiveEntry = { doc, ready: persistence.ready, flush: () => persistence.flush() };
    const origins: unknown[] = [];
    doc.on('afterTransaction', (transaction: Y.Transaction) => origins.push(transaction.origin));
    const { host } = hostOver(storage, { live: (name) => (name === 'doc:d' ? live : undefined) });
    await persistence.ready;
    origins.length = 0;
    await host.applyRemote('p', 'doc:d', updatesFrom(5));
    expect(origins).toEqual([REMOTE_ORIGIN]);
    expect(persistence.pending()).toBe(0);
    expect(await storage.outboxSize()).toBe(0);
    expect((await storage.loadDoc('doc:d')).updates).toHaveLength(1);

    const failing: LiveEntry = { doc: new Y.Doc(), ready: Promise.resolve(), flush: () => Promise.reject(new Error('disque plein')) };
    const { host: other } = hostOver(storage, { live: () => failing });
    await expect(other.applyRemote('p', 'doc:f', updatesFrom(1))).rejects.toThrow('disque plein');
  });
});

describe('document host: project summaries', () => {
  const card = (over: Partial<ProjectRecord> = {}): ProjectRecord => ({
    id: 'p', title: 'Roman', subtitle: '', type: 'novel', language: 'fr', coverTone: 'blue', words: 10, wordGoal: null,
    deadline: null, archived: false, trashedAt: null, conflictStrategy: null, createdAt: 100, updatedAt: 200,
    openedAt: 150, lastNodeId: 'n', role: 'owner', ...over,
  });

  it('writes and announces nothing for an unchanged summary of a confirmed card', async () => {
    const storage = new MemoryStorage();
    await storage.putProject(card({ syncedAt: 1 }));
    const put = vi.spyOn(storage, 'putProject');
    const { host, deps } = hostOver(storage);
    expect(await host.applyProjectSummary(summary())).toBe('unchanged');
    expect(put).not.toHaveBeenCalled();
    expect(deps.emitProjects).not.toHaveBeenCalled();
  });

  it('confirms a card never confirmed, answering unchanged', async () => {
    const storage = new MemoryStorage();
    await storage.putProject(card());
    const { host } = hostOver(storage);
    expect(await host.applyProjectSummary(summary())).toBe('unchanged');
    expect(await storage.getProject('p')).toMatchObject({ syncedAt: 5000, openedAt: 150, lastNodeId: 'n' });
  });

  it('keeps the card\'s fields under a pending local put but takes the role and members', async () => {
    const storage = new MemoryStorage();
    await storage.putProject(card({ syncedAt: 1 }));
    const { host, deps } = hostOver(storage);
    await deps.actions.putProject({ id: 'p', title: 'Roman' });
    const members = [{ id: 'u2', name: 'Ana', role: 'editor' as const, color: 'red' }];
    expect(await host.applyProjectSummary(summary({ title: 'Autre', role: 'coauthor', members, membersCount: 2 }))).toBe('updated');
    expect(await storage.getProject('p')).toMatchObject({ title: 'Roman', role: 'coauthor', members, membersCount: 2 });
    expect(deps.emitProjects).toHaveBeenCalledTimes(1);
  });

  it('adds a card for a project new to the device, and clears its orphan mark', async () => {
    const storage = new MemoryStorage();
    await storage.setSetting('sync.orphanedProjects', { p: 1 });
    const { host } = hostOver(storage);
    expect(await host.applyProjectSummary(summary())).toBe('added');
    expect(await storage.getProject('p')).toMatchObject({ title: 'Roman', openedAt: null, syncedAt: 5000 });
    expect(await storage.getSetting('sync.orphanedProjects')).toEqual({});
  });
});
