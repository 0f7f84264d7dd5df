import { LOCAL_ORIGIN, PERSIST_ORIGIN, REMOTE_ORIGIN } from '@ombrail/core';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { MemoryStorage } from '../memory/memory-storage';
import type { AppendOptions, StoredDoc } from '../types';
import { type PersistStore, persistDoc } from './persist-doc';

interface Write {
  update: Uint8Array;
  meta: AppendOptions | undefined;
}

/** A store that records writes and can be told to fail or hold them. */
class RecordingStore implements PersistStore {
  writes: Write[] = [];
  snapshot: Uint8Array | null = null;
  updates: { seq: number; data: Uint8Array }[] = [];
  nextSeq = 1;
  failures = 0;
  gate: Promise<void> | null = null;
  compactions: { upToSeq: number | undefined }[] = [];

  async loadDoc(): Promise<StoredDoc> {
    return {
      snapshot: this.snapshot,
      updates: this.updates.map((u) => u.data),
      seq: this.updates.at(-1)?.seq ?? 0,
    };
  }

  async appendUpdate(_name: string, update: Uint8Array, meta?: AppendOptions): Promise<void> {
    if (this.gate) await this.gate;
    if (this.failures > 0) {
      this.failures -= 1;
      throw new Error('disk');
    }
    this.writes.push({ update, meta });
    this.updates.push({ seq: this.nextSeq++, data: update });
  }

  async compactDoc(_name: string, snapshot: Uint8Array, options?: { upToSeq?: number }): Promise<void> {
    this.compactions.push({ upToSeq: options?.upToSeq });
    this.snapshot = this.snapshot === null ? snapshot : Y.mergeUpdates([this.snapshot, snapshot]);
    this.updates = options?.upToSeq === undefined ? [] : this.updates.filter((u) => u.seq > options.upToSeq!);
  }
}

function edit(doc: Y.Doc, text: string, origin: unknown = LOCAL_ORIGIN): void {
  doc.transact(() => doc.getText('t').insert(doc.getText('t').length, text), origin);
}

function holdWrites(store: RecordingStore): () => void {
  let release!: () => void;
  store.gate = new Promise((resolve) => (release = resolve));
  return () => {
    store.gate = null;
    release();
  };
}

afterEach(() => vi.useRealTimers());

describe('persistDoc', () => {
  it('merges what piles up during a write, 100 at a time', async () => {
    const store = new RecordingStore();
    const doc = new Y.Doc();
    const persistence = persistDoc(store, 'doc:a', doc, { projectId: 'p1', hlc: () => 'stamp' });
    await persistence.ready;
    const release = holdWrites(store);
    edit(doc, 'first');
    for (let i = 0; i < 250; i += 1) edit(doc, `${i}`);
    expect(persistence.pending()).toBe(251);
    release();
    await persistence.flush();
    expect(store.writes).toHaveLength(4); // the held first edit, then 100, 100, 50
    expect(store.writes.every((w) => w.meta?.projectId === 'p1' && w.meta.hlc === 'stamp')).toBe(true);
    const copy = new Y.Doc();
    for (const w of store.writes) Y.applyUpdate(copy, w.update);
    expect(copy.getText('t').toString()).toBe(doc.getText('t').toString());
  });

  it('never mixes local and remote updates in one write', async () => {
    const store = new RecordingStore();
    const doc = new Y.Doc();
    let clock = 0;
    const persistence = persistDoc(store, 'doc:a', doc, { hlc: () => `h${++clock}` });
    await persistence.ready;
    const release = holdWrites(store);
    edit(doc, 'x'); // held while the rest queue up
    edit(doc, 'a');
    edit(doc, 'b');
    edit(doc, 'c', REMOTE_ORIGIN);
    edit(doc, 'd');
    release();
    await persistence.flush();
    expect(store.writes.map((w) => w.meta)).toEqual([
      { hlc: 'h1' },
      { hlc: 'h3' }, // a merged local batch carries its last stamp
      { outbox: false },
      { hlc: 'h4' },
    ]);
  });

  it('retries after 50 and 250 ms, then reports once and keeps the items', async () => {
    vi.useFakeTimers();
    const store = new RecordingStore();
    const doc = new Y.Doc();
    const onError = vi.fn();
    const persistence = persistDoc(store, 'doc:a', doc, { onError });
    await persistence.ready;

    store.failures = 2;
    edit(doc, 'a');
    await vi.advanceTimersByTimeAsync(49);
    expect(store.writes).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1 + 250);
    expect(store.writes).toHaveLength(1);
    expect(onError).not.toHaveBeenCalled();

    store.failures = 3;
    edit(doc, 'b');
    await vi.advanceTimersByTimeAsync(300);
    expect(onError).toHaveBeenCalledTimes(1);
    expect(persistence.pending()).toBe(1);
    await expect(persistence.flush()).resolves.toBeUndefined(); // a flush starts a new writer
    expect(store.writes).toHaveLength(2);
  });

  it('makes a single attempt with no delays, and flush rejects with the error', async () => {
    const store = new RecordingStore();
    const doc = new Y.Doc();
    const persistence = persistDoc(store, 'doc:a', doc, { retryDelaysMs: [], onError: () => {} });
    await persistence.ready;
    store.failures = 1;
    edit(doc, 'a');
    await expect(persistence.flush()).rejects.toThrow('disk');
    await expect(persistence.flush()).resolves.toBeUndefined();
    expect(store.writes).toHaveLength(1);
  });

  it('loads 5,000 stored updates as one storage event and writes nothing', async () => {
    const store = new RecordingStore();
    const source = new Y.Doc();
    source.on('update', (update: Uint8Array) => store.updates.push({ seq: store.nextSeq++, data: update }));
    for (let i = 0; i < 5000; i += 1) edit(source, 'x');
    const doc = new Y.Doc();
    const origins: unknown[] = [];
    doc.on('update', (_u: Uint8Array, origin: unknown) => origins.push(origin));
    const persistence = persistDoc(store, 'doc:a', doc, { compactAfter: { updates: 10_000, bytes: 1e9 } });
    await persistence.ready;
    await persistence.flush();
    expect(origins).toEqual([PERSIST_ORIGIN]);
    expect(store.writes).toHaveLength(0);
    expect(doc.getText('t').length).toBe(5000);
  });

  it('writes once each edit made while loading, those the load itself sets off, and every edit after', async () => {
    const store = new RecordingStore();
    const source = new Y.Doc();
    source.on('update', (update: Uint8Array) => store.updates.push({ seq: store.nextSeq++, data: update }));
    for (let i = 0; i < 50; i += 1) edit(source, 's');
    source.getText('t').delete(0, 10);
    const stored = store.updates.length;
    const doc = new Y.Doc();
    // A reader that repairs what it loads: its edit comes in a transaction of its own, inside the load.
    doc.getText('t').observe((event) => {
      if (event.transaction.origin === PERSIST_ORIGIN) doc.transact(() => doc.getMap('repairs').set('loaded', true), LOCAL_ORIGIN);
    });
    let clock = 0;
    const release = holdWrites(store);
    const persistence = persistDoc(store, 'doc:a', doc, { hlc: () => `h${++clock}` });
    edit(doc, 'typed while loading ');
    edit(doc, 'received while loading ', REMOTE_ORIGIN);
    doc.transact(() => doc.getText('t').delete(0, 6), LOCAL_ORIGIN);
    doc.transact(() => undefined, LOCAL_ORIGIN); // changes nothing
    await persistence.ready;
    edit(doc, 'after');
    // Each edit once; neither the load nor the empty transaction.
    expect(persistence.pending()).toBe(5);
    release();
    await persistence.flush();

    expect(store.writes.map((w) => w.meta)).toEqual([{ hlc: 'h1' }, { outbox: false }, { hlc: 'h4' }]);
    expect(store.updates).toHaveLength(stored + 3);
    const reread = new Y.Doc();
    for (const { data } of store.updates) Y.applyUpdate(reread, data);
    expect(reread.getText('t').toString()).toBe(doc.getText('t').toString());
    const text = reread.getText('t').toString();
    expect([text.includes('while loading received while loading'), text.includes('typed'), text.endsWith('after'), text.split('s').length - 1]).toEqual([true, false, true, 40]);
    expect(reread.getMap('repairs').get('loaded')).toBe(true);
  });

  it('queues a document bound with content as one local update', async () => {
    const store = new RecordingStore();
    const doc = new Y.Doc();
    edit(doc, 'already here');
    const persistence = persistDoc(store, 'doc:a', doc, { hlc: () => 's' });
    edit(doc, ' and more'); // while ready is pending
    await persistence.ready;
    await persistence.flush();
    expect(store.writes.map((w) => w.meta)).toEqual([{ hlc: 's' }, { hlc: 's' }]);
    const empty = new RecordingStore();
    const idle = persistDoc(empty, 'doc:b', new Y.Doc());
    expect(idle.pending()).toBe(0);
    await idle.flush();
  });

  it('compacts after 501 writes, not 500, without writing the reloaded state again', async () => {
    const store = new RecordingStore();
    const doc = new Y.Doc();
    const persistence = persistDoc(store, 'doc:a', doc);
    await persistence.ready;
    for (let i = 0; i < 500; i += 1) {
      edit(doc, 'x');
      await persistence.flush();
    }
    expect(store.compactions).toHaveLength(0);

    // Another window's update lands in the store before the compaction reads it.
    const other = new Y.Doc();
    edit(other, 'from elsewhere');
    store.updates.push({ seq: store.nextSeq++, data: Y.encodeStateAsUpdate(other) });
    edit(doc, 'y');
    await persistence.flush();
    expect(store.compactions).toEqual([{ upToSeq: 502 }]);
    expect(doc.getText('t').toString()).toContain('from elsewhere');
    await persistence.flush();
    expect(store.writes).toHaveLength(501); // the reloaded state is not queued as a local edit
  });

  it('compacts right after loading more than 1 MiB of updates', async () => {
    const store = new RecordingStore();
    const source = new Y.Doc();
    edit(source, 'z'.repeat(1_100_000));
    store.updates.push({ seq: store.nextSeq++, data: Y.encodeStateAsUpdate(source) });
    const persistence = persistDoc(store, 'doc:a', new Y.Doc());
    await persistence.ready;
    await persistence.flush();
    expect(store.compactions).toEqual([{ upToSeq: 1 }]);
    expect(store.updates).toHaveLength(0);
  });

  it('drops a compaction whose document was detached while it read the store', async () => {
    const store = new RecordingStore();
    const doc = new Y.Doc();
    const persistence = persistDoc(store, 'doc:a', doc, { compactAfter: { updates: 0, bytes: 1e9 }, retryDelaysMs: [] });
    await persistence.ready;
    // Another window's update, not in this document.
    const other = new Y.Doc();
    edit(other, 'from elsewhere');
    store.updates.push({ seq: store.nextSeq++, data: Y.encodeStateAsUpdate(other) });

    let releaseLoad!: () => void;
    const loading = new Promise<void>((resolve) => (releaseLoad = resolve));
    const load = store.loadDoc.bind(store);
    store.loadDoc = async () => {
      const stored = await load();
      await loading;
      return stored;
    };
    edit(doc, 'a'); // written, then a compaction starts and waits on its read
    await vi.waitFor(() => expect(store.writes).toHaveLength(1));
    store.failures = 1;
    edit(doc, 'b');
    await expect(persistence.destroy()).rejects.toThrow('disk');
    releaseLoad();
    await new Promise((resolve) => setTimeout(resolve, 0));

    const reread = new Y.Doc();
    const stored = await load();
    if (stored.snapshot) Y.applyUpdate(reread, stored.snapshot);
    for (const update of stored.updates) Y.applyUpdate(reread, update);
    expect(reread.getText('t').toString()).toContain('from elsewhere');
  });

  it('keeps an update written after a compaction read a store with no updates', async () => {
    const store = new RecordingStore();
    const doc = new Y.Doc();
    const persistence = persistDoc(store, 'doc:a', doc, { compactAfter: { updates: 0, bytes: 1e9 } });
    await persistence.ready;
    const other = new Y.Doc();
    store.loadDoc = async () => {
      // Another window has just compacted everything, and writes once more
      // right after this read.
      const read: StoredDoc = { snapshot: Y.mergeUpdates(store.updates.map((u) => u.data)), updates: [], seq: 0 };
      store.snapshot = read.snapshot;
      store.updates = [];
      edit(other, 'from elsewhere');
      store.updates.push({ seq: store.nextSeq++, data: Y.encodeStateAsUpdate(other) });
      return read;
    };
    edit(doc, 'a');
    await persistence.flush();
    expect(store.compactions).toEqual([{ upToSeq: 0 }]);
    expect(store.updates).toHaveLength(1);
  });

  it('stops writing after destroy', async () => {
    const store = new RecordingStore();
    const doc = new Y.Doc();
    const persistence = persistDoc(store, 'doc:a', doc);
    await persistence.ready;
    edit(doc, 'a');
    await persistence.destroy();
    edit(doc, 'b');
    await Promise.resolve();
    expect(persistence.pending()).toBe(0);
    expect(store.writes).toHaveLength(1);
  });
});

describe('persistDoc over the memory store', () => {
  it('adds no outbox entry when a compaction reloads what the store holds', async () => {
    const store = new MemoryStorage();
    const doc = new Y.Doc();
    const persistence = persistDoc(store, 'doc:a', doc, { compactAfter: { updates: 2, bytes: 1e9 } });
    await persistence.ready;

    const other = new Y.Doc();
    edit(other, 'received elsewhere');
    await store.appendUpdate('doc:a', Y.encodeStateAsUpdate(other), { outbox: false });

    for (const text of ['a', 'b', 'c']) {
      edit(doc, text);
      await persistence.flush();
    }
    expect(doc.getText('t').toString()).toContain('received elsewhere');
    expect(await store.outboxSize()).toBe(3);
  });
});
