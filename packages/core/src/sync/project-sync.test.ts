import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { BASE_TAIL_MAX } from './bases';
import { SyncEngine } from './engine';
import { emptyPage, engineFixture, httpError, summary } from './engine.fixture';
import type { PullPage, RemoteUpdate } from './contract';
import { contentOf, nodeFromJson, readBlocks, setBlock } from './blocks';
import type { PmNodeJson } from './types';

const MiB = 1024 * 1024;
const status = (seq: number, role: 'owner' | 'editor' = 'owner') => ({ etag: `e${seq}`, projects: [summary('p', seq, role)], conflictStrategy: 'crdt' as const });
const para = (text: string): PmNodeJson => ({ type: 'paragraph', content: [{ type: 'text', text }] });

/** A document written on another device, and its updates as the server would hand them out. */
function otherDevice(clientID = 99) {
  const doc = new Y.Doc();
  doc.clientID = clientID;
  const updates: Uint8Array[] = [];
  doc.on('update', (u: Uint8Array) => updates.push(u));
  return { doc, updates };
}

const remote = (seq: number, docName: string, data: Uint8Array, hlc = `0loyw3v28-000${seq % 10}-other`): RemoteUpdate => ({
  seq,
  docName,
  data,
  hlc,
  deviceId: null,
  deviceName: 'Other',
});

const page = (init: Partial<PullPage>): PullPage => ({ ...emptyPage(0), ...init });

describe('push', () => {
  it('sends the outbox in chunks of 2 MiB, in write order; a larger update alone', async () => {
    const { engine, store, transport } = engineFixture();
    for (const size of [1, 1, 1, 1, 1, 3]) store.add({ docName: 'doc:x', projectId: 'p', update: new Uint8Array(size * MiB), hlc: 'h' });
    transport.push.mockImplementation(async (_p, docs) => ({
      seq: 1,
      previousSeq: 0,
      accepted: Object.fromEntries(docs.flatMap((d) => d.updates.map((u) => [u.id, 1]))),
    }));
    await engine.syncNow();
    // A document's entries of a chunk go out as one update, under the last one's id.
    expect(transport.push.mock.calls.map(([, docs]) => docs[0]!.updates.map((u) => u.id))).toEqual([['2'], ['4'], ['5'], ['6']]);
    expect(store.outbox).toEqual([]);
  });

  it.each([
    { after: 'a clean cycle', clean: true },
    { after: 'a start with changes pending', clean: false },
  ])('after $after, removes only what the server took: a refused chunk between taken ones and a write made meanwhile stay', async ({ clean }) => {
    const { engine, store, transport } = engineFixture();
    if (clean) await engine.syncNow();
    const add = (docName: string, size: number) => store.add({ docName, projectId: 'p', update: new Uint8Array(size), hlc: 'h' });
    // Chunks of 2 MiB: [x1 y1] [x2 x3] [x4 x5]; the server takes the first and the last.
    add('doc:x', MiB);
    add('doc:y', 10);
    for (let i = 0; i < 4; i++) add('doc:x', MiB);
    let calls = 0;
    transport.push.mockImplementation(async (_p, docs) => {
      calls += 1;
      // A keystroke typed while the last chunk is on its way.
      if (calls === 3) add('doc:x', 10);
      const ids = docs.flatMap((doc) => doc.updates.map((update) => update.id));
      return { seq: calls, previousSeq: calls - 1, accepted: calls === 2 ? {} : Object.fromEntries(ids.map((id) => [id, calls])) };
    });
    await engine.syncNow();
    expect(calls).toBe(3);
    expect(store.outbox.map((entry) => entry.id)).toEqual(['3', '4', '7']);
  });

  it('moves the cursor without a pull when nobody else wrote, else pulls and skips its own updates', async () => {
    const { engine, store, transport, host } = engineFixture();
    // Nothing pending from an earlier run: this engine starts after a clean cycle.
    await engine.syncNow();
    transport.status.mockResolvedValue(status(0));
    const update = host.edit('p', 'doc:x', 'h', (doc) => doc.getText('t').insert(0, 'a'));
    transport.push.mockResolvedValueOnce({ seq: 1, previousSeq: 0, accepted: { '1': 1 } });
    await engine.syncNow();
    expect(transport.pull).not.toHaveBeenCalled();
    expect(await store.getCursor('p')).toEqual({ seq: 1, etag: null });

    host.edit('p', 'doc:x', 'h', (doc) => doc.getText('t').insert(0, 'b'));
    transport.push.mockResolvedValueOnce({ seq: 3, previousSeq: -1, accepted: { '2': 3 } });
    const other = otherDevice();
    Y.applyUpdate(other.doc, update);
    other.doc.getText('t').insert(0, 'z');
    transport.pull.mockResolvedValueOnce(page({ updates: [remote(2, 'doc:x', other.updates.at(-1)!), remote(3, 'doc:x', new Uint8Array([1, 2, 3]))], next: 3 }));
    await engine.syncNow();
    expect(transport.pull).toHaveBeenCalledWith('p', 1, null);
    // The other device's letter arrived; the engine's own update, and the garbage under its own seq, were not applied again.
    expect([...host.doc('doc:x').getText('t').toString()].sort().join('')).toBe('abz');
    expect(await store.getCursor('p')).toEqual({ seq: 3, etag: null });
  });

  it('reads a push of keystrokes out of the open document, never its whole state', async () => {
    const { engine, store, transport, host } = engineFixture();
    await engine.syncNow();
    transport.status.mockResolvedValue(status(0));
    host.edit('p', 'doc:x', 'h', (doc) => doc.getText('t').insert(0, 'Il pleuvait. '.repeat(500)));
    transport.push.mockResolvedValueOnce({ seq: 1, previousSeq: 0, accepted: { '1': 1 } });
    await engine.syncNow();
    const base = (await store.getBase('doc:x'))!;
    for (const char of 'sur Brest') host.edit('p', 'doc:x', 'h', (doc) => doc.getText('t').insert(doc.getText('t').length, char));
    host.readState.mockClear();
    transport.push.mockResolvedValueOnce({ seq: 2, previousSeq: 1, accepted: { '10': 2 } });
    await engine.syncNow();
    expect(host.readState).not.toHaveBeenCalled();
    const [sent] = transport.push.mock.calls.at(-1)![1][0]!.updates;
    expect(transport.push.mock.calls.at(-1)![1][0]!.updates).toHaveLength(1);
    // One update for the nine keys, small beside the text, which brings a replica of the base level with the document.
    expect(sent!.data.byteLength).toBeLessThan(base.byteLength / 10);
    const replica = new Y.Doc();
    Y.applyUpdate(replica, base);
    Y.applyUpdate(replica, sent!.data);
    expect(replica.getText('t').toString()).toBe(host.doc('doc:x').getText('t').toString());
  });

  it('sends a closed document\'s one waiting change as it stands, without reading its whole state', async () => {
    const { engine, transport, host } = engineFixture();
    await engine.syncNow();
    transport.status.mockResolvedValue(status(0));
    host.edit('p', 'project:p', 'h', (doc) => doc.getMap('nodes').set('n', 'La lande'));
    transport.push.mockResolvedValueOnce({ seq: 1, previousSeq: 0, accepted: { '1': 1 } });
    await engine.syncNow();
    const update = host.edit('p', 'project:p', 'h', (doc) => doc.getMap('nodes').set('n', 'Le port'));
    // Closed: a page starting pushes what the last session left before it opens the project.
    host.openDoc = async () => null;
    host.readState.mockClear();
    transport.push.mockResolvedValueOnce({ seq: 2, previousSeq: 1, accepted: { '2': 2 } });
    await engine.syncNow();
    expect(host.readState).not.toHaveBeenCalled();
    expect(transport.push.mock.calls.at(-1)![1]).toEqual([{ docName: 'project:p', updates: [expect.objectContaining({ id: '2', data: update })] }]);
  });

  it('sends what the outbox held when the push began; keys typed during its read leave with the next cycle', async () => {
    const { engine, store, transport, host } = engineFixture();
    await engine.syncNow();
    transport.status.mockResolvedValue(status(0));
    const type = (char: string) => host.edit('p', 'doc:x', 'h', (doc) => doc.getText('t').insert(doc.getText('t').length, char));
    for (const char of 'abc') type(char);
    // Each page read finds one more key typed meanwhile; a writer who keeps typing never lets the outbox go empty.
    const read = store.outboxEntries.bind(store);
    let keys = 0;
    const pages = vi.spyOn(store, 'outboxEntries').mockImplementation(async (query) => {
      const page = await read(query);
      if (keys < 50) type(String((keys += 1) % 10));
      return page;
    });
    transport.push.mockImplementation(async (_p, docs) => ({
      seq: 1,
      previousSeq: 0,
      accepted: Object.fromEntries(docs.flatMap((doc) => doc.updates.map((update) => [update.id, 1]))),
    }));
    await engine.syncNow();
    expect(pages.mock.calls.filter(([query]) => query?.projectId === 'p')).toHaveLength(1);
    // The three entries went, as one update under the last one's id; the key typed during the read waits.
    expect(transport.push.mock.calls.at(-1)![1][0]!.updates.map((update) => update.id)).toEqual(['3']);
    expect(store.outbox.map((entry) => entry.id)).toEqual(['4']);
    pages.mockRestore();
    await engine.syncNow();
    expect(store.outbox).toEqual([]);
  });

  it('tries each document alone after a refusal that names none, and parks the refused one', async () => {
    const { engine, store, transport, host, events } = engineFixture();
    host.edit('p', 'doc:a', 'h', (doc) => doc.getText('t').insert(0, 'a'));
    host.edit('p', 'doc:b', 'h', (doc) => doc.getText('t').insert(0, 'b'));
    transport.push.mockImplementation(async (_p, docs) => {
      if (docs.some((d) => d.docName === 'doc:a')) throw httpError(403, { code: 'forbidden' });
      return { seq: 1, previousSeq: 0, accepted: { [docs[0]!.updates[0]!.id]: 1 } };
    });
    await engine.syncNow();
    expect(transport.push.mock.calls.map(([, docs]) => docs.map((d) => d.docName))).toEqual([['doc:a', 'doc:b'], ['doc:a'], ['doc:b']]);
    expect(store.outbox.map((e) => e.docName)).toEqual(['doc:a']);
    expect(events).toContainEqual({ type: 'error', projectId: 'p', code: 'forbidden', docName: 'doc:a' });
  });
});

describe('pull', () => {
  it('applies a snapshot, then only the updates it does not cover', async () => {
    const { engine, transport, host } = engineFixture();
    await engine.syncNow();
    const other = otherDevice();
    other.doc.getArray('a').push([38]);
    other.doc.getArray('a').push([40]);
    const snapshot = Y.encodeStateAsUpdate(other.doc);
    other.doc.getArray('a').push([41]);
    other.doc.getArray('a').push([42]);
    transport.status.mockResolvedValue(status(42));
    transport.pull.mockResolvedValueOnce(
      page({
        snapshots: [{ docName: 'doc:x', data: snapshot, seq: 40, hlc: null }],
        updates: [remote(41, 'doc:x', other.updates[2]!), remote(38, 'doc:x', other.updates[0]!), remote(42, 'doc:x', other.updates[3]!)],
        next: 42,
      }),
    );
    await engine.syncNow();
    expect(host.doc('doc:x').getArray('a').toArray()).toEqual([38, 40, 41, 42]);
  });

  it('applies what reads around a corrupt update, keeps the cursor before it and says the document is behind', async () => {
    const { engine, store, transport, host, events } = engineFixture();
    await engine.syncNow();
    const other = otherDevice();
    other.doc.getText('t').insert(0, 'ok');
    transport.status.mockResolvedValue(status(2));
    transport.pull.mockResolvedValueOnce(page({ updates: [remote(1, 'doc:x', new Uint8Array([7, 7, 7])), remote(2, 'doc:x', other.updates[0]!)], next: 2 }));
    await engine.syncNow();
    expect(host.doc('doc:x').getText('t').toString()).toBe('ok');
    expect(events).toContainEqual({ type: 'error', projectId: 'p', code: 'invalid_update', docName: 'doc:x' });
    expect(await store.getCursor('p')).toEqual({ seq: 0, etag: null });
    expect(engine.state()).toMatchObject({ status: 'error', error: 'invalid_update' });
  });

  it('keeps the cursor before updates the store failed to write', async () => {
    const { engine, store, transport, host } = engineFixture();
    await engine.syncNow();
    const other = otherDevice();
    other.doc.getText('t').insert(0, 'ok');
    transport.status.mockResolvedValue(status(1));
    transport.pull.mockResolvedValue(page({ updates: [remote(1, 'doc:x', other.updates[0]!)], next: 1 }));
    host.failWrites = true;
    await engine.syncNow();
    expect(await store.getCursor('p')).toEqual({ seq: 0, etag: null });
    expect(engine.state().status).toBe('error');
  });

  it('stops when a page announces more without moving, and follows the snapshot phase', async () => {
    const { engine, store, transport } = engineFixture();
    await engine.syncNow();
    transport.status.mockResolvedValue(status(9));
    transport.pull
      .mockResolvedValueOnce(page({ nextSnapshot: 's1' }))
      .mockResolvedValueOnce(page({ next: 5, hasMore: true }))
      .mockResolvedValueOnce(page({ next: 5, hasMore: true }));
    await engine.syncNow();
    expect(transport.pull.mock.calls.map(([, since, snapAfter]) => [since, snapAfter])).toEqual([
      [0, null],
      [0, 's1'],
      [5, null],
    ]);
    expect(await store.getCursor('p')).toEqual({ seq: 5, etag: null });
  });
});

describe('offline work', () => {
  function diverged(strategy: 'lww' | 'manual' | 'crdt', snapshotOnly = false) {
    const fixture = engineFixture({ strategyFor: () => strategy });
    const { store, host, transport } = fixture;
    // The common state, as both devices last shared it.
    const base = new Y.Doc();
    base.clientID = 5;
    contentOf(base).insert(0, [nodeFromJson(para('a'))]);
    const baseState = Y.encodeStateAsUpdate(base);
    const id = [...readBlocks(base).keys()][0]!;
    store.bases.set('doc:x', baseState);
    store.cursors.set('p', { seq: 1, etag: null });
    Y.applyUpdate(host.doc('doc:x'), baseState);
    host.edit('p', 'doc:x', '0loyw3v28-0000-dev', (doc) => setBlock(contentOf(doc), id, para('mine')));
    const other = otherDevice();
    Y.applyUpdate(other.doc, baseState);
    other.doc.transact(() => setBlock(contentOf(other.doc), id, para('theirs')));
    transport.status.mockResolvedValue(status(2));
    transport.push.mockImplementation(async (_p, docs) => ({ seq: 3, previousSeq: 2, accepted: { [docs[0]!.updates[0]!.id]: 3 } }));
    transport.pull.mockResolvedValue(
      snapshotOnly
        ? page({ snapshots: [{ docName: 'doc:x', data: Y.encodeStateAsUpdate(other.doc), seq: 2, hlc: null }], next: 2 })
        : page({ updates: [remote(2, 'doc:x', other.updates.at(-1)!, '0loyw3v29-0000-other')], next: 3 }),
    );
    return { ...fixture, id };
  }

  it('waits for the settlement before acknowledging, and replays it with the same ids after a crash', async () => {
    const first = diverged('manual');
    let ackedBeforeSettle = true;
    first.store.putConflict = async function (conflict) {
      ackedBeforeSettle = first.store.outbox.length === 0;
      this.conflicts.set(conflict.id, conflict);
    };
    await first.engine.syncNow();
    expect(ackedBeforeSettle).toBe(false);
    const conflicts = [...first.store.conflicts.keys()];
    expect(conflicts).toHaveLength(1);
    expect(first.events).toContainEqual({ type: 'conflict', projectId: 'p', docName: 'doc:x', conflictIds: conflicts });

    const replay = diverged('manual');
    replay.store.addAction = async () => {
      throw new Error('page closed');
    };
    await replay.engine.syncNow();
    expect(replay.store.outbox.map((e) => e.docName)).toEqual(['doc:x']);
    const restarted = diverged('manual');
    await restarted.engine.syncNow();
    expect([...restarted.store.conflicts.keys()]).toEqual(conflicts);
    expect(restarted.store.actions.map((a) => a.id)).toEqual(first.store.actions.map((a) => a.id));
  });

  it('settles last writer wins, keeping the losing side as a version', async () => {
    const { engine, store, host, events, id } = diverged('lww');
    await engine.syncNow();
    expect(readBlocks(host.doc('doc:x')).size).toBe(1);
    expect([...readBlocks(host.doc('doc:x')).values()]).toEqual([para('theirs')]);
    expect(events).toContainEqual({ type: 'lww', projectId: 'p', docName: 'doc:x', kept: 'remote', blocks: 1 });
    expect(store.actions.map((a) => a.type)).toEqual(['version.create']);
    expect(id).toBeTruthy();
  });

  it('never overwrites a side known only from a snapshot without stamp', async () => {
    const { engine, store, events } = diverged('lww', true);
    await engine.syncNow();
    expect(events.map((e) => e.type)).toContain('conflict');
    expect(store.conflicts.size).toBe(1);
  });

  it('merges a comments document without settling it', async () => {
    const { engine, store, host, transport } = engineFixture({ strategyFor: () => 'manual' });
    const docName = 'comments:x';
    store.bases.set(docName, Y.encodeStateAsUpdate(new Y.Doc()));
    store.cursors.set('p', { seq: 1, etag: null });
    host.edit('p', docName, 'h', (doc) => doc.getMap('threads').set('a', 1));
    const other = otherDevice();
    other.doc.getMap('threads').set('b', 2);
    transport.status.mockResolvedValue(status(2));
    transport.pull.mockResolvedValue(page({ updates: [remote(2, docName, other.updates[0]!)], next: 2 }));
    await engine.syncNow();
    const base = new Y.Doc();
    Y.applyUpdate(base, store.bases.get(docName)!);
    expect(base.getMap('threads').toJSON()).toEqual({ a: 1, b: 2 });
    expect(store.conflicts.size).toBe(0);
    expect(store.outbox).toEqual([]);
  });
});

describe('common base', () => {
  /** An engine whose pushes the server takes in turn, nobody else writing; and a text of some weight typed into. */
  async function typing(options: { append?: boolean } = {}) {
    const fixture = engineFixture();
    const { engine, store, transport, host } = fixture;
    if (options.append === false) (store as { appendBase?: unknown }).appendBase = undefined;
    let seq = 0;
    transport.status.mockImplementation(async () => ({ etag: `e${seq}`, projects: [summary('p', seq)], conflictStrategy: 'crdt' }));
    transport.push.mockImplementation(async (_p, docs) => {
      seq += 1;
      return { seq, previousSeq: seq - 1, accepted: Object.fromEntries(docs.flatMap((doc) => doc.updates.map((update) => [update.id, seq]))) };
    });
    const type = (text: string) => host.edit('p', 'doc:x', 'h', (doc) => doc.getText('t').insert(doc.getText('t').length, text));
    type('Il pleuvait sur Brest ce jour-là. '.repeat(300));
    await engine.syncNow();
    const calls = {
      getBase: vi.spyOn(store, 'getBase'),
      setBase: vi.spyOn(store, 'setBase'),
      readState: host.readState,
    };
    for (const spy of Object.values(calls)) spy.mockClear();
    const same = async (base: Uint8Array | null) => {
      const replica = new Y.Doc();
      Y.applyUpdate(replica, base!);
      return replica.getText('t').toString() === host.doc('doc:x').getText('t').toString();
    };
    return { ...fixture, type, calls, same };
  }

  it.each([
    { store: 'that appends', append: true, whole: 0 },
    { store: 'that cannot append', append: false, whole: 10 },
  ])('reads a base once while a writer types, and writes it whole $whole times in 10 pushes to a store $store', async ({ append, whole }) => {
    const { engine, store, type, calls, same } = await typing({ append });
    for (let push = 0; push < 10; push++) {
      for (const char of 'encore ') type(char);
      await engine.syncNow();
    }
    expect(store.outbox).toEqual([]);
    expect(calls.getBase).not.toHaveBeenCalled();
    expect(calls.readState).not.toHaveBeenCalled();
    expect(calls.setBase).toHaveBeenCalledTimes(whole);
    expect(await same(await store.getBase('doc:x'))).toBe(true);
  });

  it('takes the first push after a start into the base by appending it, as any push, when nobody else wrote', async () => {
    const { store, host, transport, type, calls, same } = await typing();
    type('encore ');
    const errors: unknown[] = [];
    const restarted = new SyncEngine({
      transport, store, host, deviceId: 'dev', strategyFor: () => 'crdt', random: () => 0, onEvent: () => undefined, onError: (error) => errors.push(error),
    });
    const appended = vi.spyOn(store, 'appendBase');
    await restarted.syncNow();
    expect(errors).toEqual([]);
    expect(store.outbox).toEqual([]);
    expect(calls.setBase).not.toHaveBeenCalled();
    expect(calls.readState).not.toHaveBeenCalled();
    expect(appended).toHaveBeenCalledTimes(1);
    expect(await same(await store.getBase('doc:x'))).toBe(true);
  });

  it('folds the changes appended into the base once they weigh as much as it, or are too many', async () => {
    const { engine, store, type, calls, same } = await typing();
    const appended = vi.spyOn(store, 'appendBase');
    for (let push = 0; push < BASE_TAIL_MAX + 1; push++) {
      type('x');
      await engine.syncNow();
    }
    expect(appended).toHaveBeenCalledTimes(BASE_TAIL_MAX);
    expect(calls.setBase).toHaveBeenCalledTimes(1);
    // A change heavier than the base folds at once.
    type('Une longue phrase encore, bien plus lourde que tout ce qui précède. '.repeat(400));
    await engine.syncNow();
    expect(appended).toHaveBeenCalledTimes(BASE_TAIL_MAX);
    expect(calls.setBase).toHaveBeenCalledTimes(2);
    expect(await same(await store.getBase('doc:x'))).toBe(true);
  });

  it('reads the store again after the base is forgotten, and a restart finds the base every push made', async () => {
    const { engine, store, transport, host, type, calls, same } = await typing();
    type('a');
    await engine.syncNow();
    engine.forgetBase('doc:x');
    type('b');
    await engine.syncNow();
    expect(calls.getBase).toHaveBeenCalledTimes(1);
    const restarted = new SyncEngine({ transport, store, host, deviceId: 'dev', strategyFor: () => 'crdt', random: () => 0 });
    type('c');
    await restarted.syncNow();
    expect(calls.getBase).toHaveBeenCalledTimes(2);
    expect(await same(await store.getBase('doc:x'))).toBe(true);
  });

  it('loses nothing to a crash between appending a change to the base and acknowledging its entries', async () => {
    const { engine, store, transport, host, type, same } = await typing();
    for (const char of 'avant la panne') type(char);
    const appended = vi.spyOn(store, 'appendBase');
    vi.spyOn(store, 'ackOutboxRun').mockRejectedValueOnce(new Error('crash'));
    await engine.syncNow();
    expect(appended).toHaveBeenCalledTimes(1);
    expect(store.outbox).toHaveLength(14);
    await engine.stop();
    // The next start sends the same entries again; the base takes the change twice, which changes nothing.
    const restarted = new SyncEngine({ transport, store, host, deviceId: 'dev', strategyFor: () => 'crdt', random: () => 0 });
    type(' et après');
    await restarted.syncNow();
    expect(store.outbox).toEqual([]);
    expect(await same(await store.getBase('doc:x'))).toBe(true);
  });
});

describe('compaction', () => {
  const acceptAll = (seq: () => number) => async (_p: string, docs: { updates: { id: string }[] }[]) => {
    const ids = docs.flatMap((doc) => doc.updates.map((update) => update.id));
    const last = seq();
    return { seq: last, previousSeq: last - 1, accepted: Object.fromEntries(ids.map((id) => [id, last])) };
  };

  it('asks once for a snapshot of a document past 500 updates sent; a 403 is neither an event nor tried again', async () => {
    const { engine, store, host, transport, events } = engineFixture();
    await engine.syncNow();
    let sent = 0;
    transport.push.mockImplementation(acceptAll(() => (sent += 1)));
    transport.snapshot.mockRejectedValue(httpError(403, { code: 'forbidden' }));
    // One update reaches the server per push: 501 pushes.
    for (let i = 0; i < 501; i++) {
      host.edit('p', 'doc:x', `0loyw3v28-${String(i).padStart(4, '0')}-dev`, (doc) => doc.getArray('a').push([i]));
      await engine.syncNow();
      expect(transport.snapshot).toHaveBeenCalledTimes(i < 500 ? 0 : 1);
    }
    expect(transport.snapshot.mock.calls[0]!.slice(3)).toEqual([501, '0loyw3v28-0500-dev']);
    for (let i = 0; i < 501; i++) {
      host.edit('p', 'doc:x', 'h', (doc) => doc.getArray('a').push([i]));
      await engine.syncNow();
    }
    expect(transport.snapshot).toHaveBeenCalledTimes(1);
    expect(events.filter((e) => e.type === 'error')).toEqual([]);
    expect(store.outbox).toEqual([]);
  });

  it('counts what the server receives: 501 keys sent in one push are one update, and ask no snapshot', async () => {
    const { engine, store, host, transport } = engineFixture();
    await engine.syncNow();
    let sent = 0;
    transport.push.mockImplementation(acceptAll(() => (sent += 1)));
    for (let i = 0; i < 501; i++) host.edit('p', 'doc:x', 'h', (doc) => doc.getArray('a').push([i]));
    await engine.syncNow();
    expect(transport.push).toHaveBeenCalledTimes(1);
    expect(transport.snapshot).not.toHaveBeenCalled();
    expect(store.outbox).toEqual([]);
  });
});
