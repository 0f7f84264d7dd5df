import type { StoredConflict, SyncAction } from '@ombrail/core';
import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import type { AssetRecord, ProjectRecord, StorageAdapter } from '../src/types';

/** How a store under test is made and how it reports use after close. */
export interface StoreHarness {
  open(): Promise<StorageAdapter> | StorageAdapter;
  /** The message that goes with the code "store_closed". */
  closedMessage: string;
  /** Whether operations already started when `close` is called still finish. */
  queuedFinishAfterClose: boolean;
  /** A new store over the same database, for stores whose data outlive them. */
  reopen?(store: StorageAdapter): StorageAdapter;
  /** Whether the store appends changes to a common base (`appendBase`). */
  appendsBase?: boolean;
}

const bytes = (...values: number[]): Uint8Array => Uint8Array.from(values);
const sized = (size: number, fill = 7): Uint8Array => new Uint8Array(size).fill(fill);

/** A Yjs update setting one key of the map `meta`, on a document of its own. */
function setKey(key: string, value: string): Uint8Array {
  const doc = new Y.Doc();
  doc.getMap('meta').set(key, value);
  return Y.encodeStateAsUpdate(doc);
}

function keysOf(snapshot: Uint8Array | null, updates: Uint8Array[] = []): string[] {
  const doc = new Y.Doc();
  if (snapshot) Y.applyUpdate(doc, snapshot);
  for (const update of updates) Y.applyUpdate(doc, update);
  return [...doc.getMap('meta').keys()].sort();
}

function project(id: string, updatedAt: number): ProjectRecord {
  return {
    id,
    title: `Titre ${id}`,
    subtitle: '',
    type: 'novel',
    language: 'fr',
    coverTone: 'blue',
    words: 0,
    wordGoal: null,
    deadline: null,
    createdAt: 1,
    updatedAt,
    openedAt: null,
    lastNodeId: null,
    archived: false,
    trashedAt: null,
  };
}

function conflict(id: string, projectId: string, createdAt: number): StoredConflict {
  return {
    id,
    projectId,
    docName: 'doc:a',
    block: 'b1',
    local: { kind: 'text', node: { type: 'paragraph', content: [{ type: 'text', text: 'ici' }] }, text: 'ici' },
    remote: { kind: 'field', value: { nested: [1, 'deux'] } },
    remoteDeviceName: null,
    status: 'open',
    resolution: null,
    createdAt,
    resolvedAt: null,
  };
}

function asset(id: string, projectId: string, createdAt: number, data: Uint8Array | null, uploaded = false): AssetRecord {
  return { id, projectId, kind: 'image', name: `${id}.png`, mime: 'image/png', size: 3, data, uploaded, createdAt };
}

export function describeStorageContract(name: string, harness: StoreHarness): void {
  describe(`${name}: the store contract`, () => {
    const opened: StorageAdapter[] = [];
    const open = async (): Promise<StorageAdapter> => {
      const store = await harness.open();
      opened.push(store);
      return store;
    };
    afterEach(async () => {
      for (const store of opened.splice(0)) await store.destroy().catch(() => {});
    });

    it('keeps updates in write order with their outbox entries, copied in and out', async () => {
      const store = await open();
      expect(await store.loadDoc('doc:a')).toEqual({ snapshot: null, updates: [], seq: 0 });

      const first = bytes(1, 2, 3);
      await store.appendUpdate('doc:a', first);
      await store.appendUpdate('doc:b', bytes(9), { outbox: false });
      await store.appendUpdate('doc:a', bytes(4, 5), { projectId: 'p1', hlc: 'h1' });
      first[0] = 99;

      const doc = await store.loadDoc('doc:a');
      expect(doc.snapshot).toBeNull();
      expect(doc.updates).toEqual([bytes(1, 2, 3), bytes(4, 5)]);
      const seqB = (await store.loadDoc('doc:b')).seq;
      expect(seqB).toBeGreaterThan(0);
      expect(doc.seq).toBeGreaterThan(seqB);

      const entries = await store.outboxEntries();
      expect(entries.map(({ id: _id, createdAt: _at, seq: _seq, ...rest }) => rest)).toEqual([
        { docName: 'doc:a', projectId: '', update: bytes(1, 2, 3), hlc: '' },
        { docName: 'doc:a', projectId: 'p1', update: bytes(4, 5), hlc: 'h1' },
      ]);
      expect(new Set(entries.map((e) => e.id)).size).toBe(2);
      expect(entries.every((e) => Math.abs(e.createdAt - Date.now()) < 60_000)).toBe(true);
      expect(await store.outboxSize()).toBe(2);

      doc.updates[0]![0] = 42;
      entries[0]!.update[0] = 42;
      expect((await store.loadDoc('doc:a')).updates[0]).toEqual(bytes(1, 2, 3));
      expect((await store.outboxEntries())[0]!.update).toEqual(bytes(1, 2, 3));
      expect(await store.docStats('doc:a')).toEqual({ updates: 2, bytes: 5 });
      expect(await store.docStats('doc:none')).toEqual({ updates: 0, bytes: 0 });
    });

    it('stores what it was given at the call, even when the caller reuses it before the write ends', async () => {
      const store = await open();
      const update = bytes(1, 2, 3);
      const snapshot = setKey('a', 'x');
      const base = bytes(4, 5);
      const data = bytes(6, 7, 8);
      const card = project('p', 1);
      const setting = { list: [1] };
      const input = { id: 'p', title: 'Avant', wordGoal: null };
      const action: SyncAction = { id: 'a1', type: 'project.put', projectId: 'p', createdAt: 1, input };
      const day = { day: '2026-01-02', projectId: 'p', words: 10, seconds: 60 };
      // Nothing is awaited before the buffers and values change: a store that
      // reads them later (a queue, a database still opening) stores the wrong ones.
      const writes = [
        store.appendUpdate('doc:a', update),
        store.compactDoc('doc:b', snapshot),
        store.setBase('doc:a', base),
        store.putAsset(asset('f', 'p', 1, data)),
        store.putProject(card),
        store.setSetting('k', setting),
        store.addAction(action),
        store.addWritingDay(day),
      ];
      update.fill(0);
      snapshot.fill(0);
      base.fill(0);
      data.fill(0);
      card.title = 'changé';
      setting.list.push(2);
      input.title = 'Après';
      day.words = 0;
      await Promise.all(writes);

      expect((await store.loadDoc('doc:a')).updates).toEqual([bytes(1, 2, 3)]);
      expect((await store.outboxEntries()).map((entry) => entry.update)).toEqual([bytes(1, 2, 3)]);
      expect(keysOf((await store.loadDoc('doc:b')).snapshot)).toEqual(['a']);
      expect(await store.getBase('doc:a')).toEqual(bytes(4, 5));
      expect((await store.getAsset('f'))?.data).toEqual(bytes(6, 7, 8));
      expect((await store.getProject('p'))?.title).toBe('Titre p');
      expect(await store.getSetting('k')).toEqual({ list: [1] });
      expect(await store.listActions()).toEqual([{ ...action, input: { id: 'p', title: 'Avant', wordGoal: null } }]);
      expect((await store.writingDays('2026-01-01', '2026-01-31')).map((d) => d.words)).toEqual([10]);
    });

    it('compacts up to a write number, keeping later and interleaved updates and merging snapshots', async () => {
      const store = await open();
      await store.compactDoc('doc:a', setKey('base', 'x'));
      const u1 = setKey('k1', '1');
      const u2 = setKey('k2', '2');
      const u3 = setKey('k3', '3');
      await store.appendUpdate('doc:a', u1);
      await store.appendUpdate('doc:b', bytes(8));
      await store.appendUpdate('doc:a', u2);
      const upTo = (await store.loadDoc('doc:a')).seq;
      await store.appendUpdate('doc:b', bytes(9));
      await store.appendUpdate('doc:a', u3);

      await store.compactDoc('doc:a', Y.mergeUpdates([u1, u2]), { upToSeq: upTo });
      const after = await store.loadDoc('doc:a');
      expect(after.updates).toEqual([u3]);
      expect(keysOf(after.snapshot)).toEqual(['base', 'k1', 'k2']);
      expect((await store.loadDoc('doc:b')).updates).toEqual([bytes(8), bytes(9)]);
      // Compaction never touches what is still to be sent.
      expect(await store.outboxSize()).toBe(5);

      await store.compactDoc('doc:a', u3);
      const last = await store.loadDoc('doc:a');
      expect(last).toMatchObject({ updates: [], seq: 0 });
      expect(keysOf(last.snapshot)).toEqual(['base', 'k1', 'k2', 'k3']);

      // A write number is never given again after its row is deleted.
      await store.appendUpdate('doc:a', setKey('k4', '4'));
      expect((await store.loadDoc('doc:a')).seq).toBeGreaterThan(upTo + 2);
    });

    it('forgets documents whole: snapshot, updates, outbox entries and common base', async () => {
      const store = await open();
      for (const doc of ['doc:a', 'doc:b', 'doc:c']) {
        await store.appendUpdate(doc, bytes(1));
        await store.compactDoc(doc, setKey('k', doc), { upToSeq: 0 });
        await store.setBase(doc, bytes(2));
      }
      await store.deleteDocs([]);
      expect(await store.outboxSize()).toBe(3);
      await store.deleteDocs(['doc:a', 'doc:c', 'doc:missing']);
      for (const doc of ['doc:a', 'doc:c']) {
        expect(await store.loadDoc(doc)).toEqual({ snapshot: null, updates: [], seq: 0 });
        expect(await store.getBase(doc)).toBeNull();
      }
      expect((await store.loadDoc('doc:b')).updates).toHaveLength(1);
      expect(await store.getBase('doc:b')).toEqual(bytes(2));
      expect((await store.outboxEntries()).map((e) => e.docName)).toEqual(['doc:b']);
    });

    it('keeps library cards, most recently updated first, as copies', async () => {
      const store = await open();
      await store.putProject(project('p1', 10));
      const known = { syncedAt: 5, members: [{ id: 'u', name: 'U', role: 'owner' as const, color: 'presence-1' }] };
      await store.putProject({ ...project('p2', 30), ...known });
      await store.putProject(project('p3', 20));
      expect((await store.listProjects()).map((p) => p.id)).toEqual(['p2', 'p3', 'p1']);
      const card = await store.getProject('p2');
      expect(card).toEqual({ ...project('p2', 30), ...known });
      card!.title = 'changé';
      expect((await store.getProject('p2'))!.title).toBe('Titre p2');
      await store.putProject(project('p1', 40));
      await store.deleteProject('p3');
      await store.deleteProject('absent');
      expect((await store.listProjects()).map((p) => p.id)).toEqual(['p1', 'p2']);
      expect(await store.getProject('p3')).toBeUndefined();
    });

    it('adds writing days up and reads them between included bounds', async () => {
      const store = await open();
      await store.addWritingDay({ day: '2026-03-02', projectId: 'p1', words: 100, seconds: 60 });
      await store.addWritingDay({ day: '2026-03-02', projectId: 'p1', words: 50, seconds: 30 });
      await store.addWritingDay({ day: '2026-03-02', projectId: 'p0', words: 1, seconds: 1 });
      await store.addWritingDay({ day: '2026-03-01', projectId: 'p1', words: 7, seconds: 2 });
      await store.addWritingDay({ day: '2026-03-05', projectId: 'p1', words: 9, seconds: 3 });
      expect(await store.writingDays('2026-03-01', '2026-03-02')).toEqual([
        { day: '2026-03-01', projectId: 'p1', words: 7, seconds: 2 },
        { day: '2026-03-02', projectId: 'p0', words: 1, seconds: 1 },
        { day: '2026-03-02', projectId: 'p1', words: 150, seconds: 90 },
      ]);
      expect((await store.writingDays('2026-03-02', '2026-03-05', 'p1')).map((d) => d.day)).toEqual([
        '2026-03-02',
        '2026-03-05',
      ]);
      expect(await store.writingDays('2026-03-05', '2026-03-01')).toEqual([]);
    });

    it('stores settings as fresh copies; undefined reads back as absent', async () => {
      const store = await open();
      expect(await store.getSetting('sync.deviceId')).toBeUndefined();
      await store.setSetting('writing.preferences', { goal: 500, days: [1, 2] });
      const value = await store.getSetting<{ goal: number; days: number[] }>('writing.preferences');
      expect(value).toEqual({ goal: 500, days: [1, 2] });
      value!.days.push(3);
      expect(await store.getSetting('writing.preferences')).toEqual({ goal: 500, days: [1, 2] });
      await store.setSetting('a', null);
      await store.setSetting('b', undefined);
      await store.setSetting('c', 'texte');
      expect(await store.getSetting('a')).toBeNull();
      expect(await store.getSetting('b')).toBeUndefined();
      expect(await store.getSetting('c')).toBe('texte');
    });

    it.each([
      { sizes: [150, 10, 20], bounds: { maxBytes: 100 }, taken: 1 },
      { sizes: [40, 50, 20], bounds: { maxBytes: 100 }, taken: 2 },
      { sizes: [40, 60, 1], bounds: { maxBytes: 100 }, taken: 2 },
      { sizes: [10, 10, 10], bounds: { limit: 0 }, taken: 0 },
      { sizes: [10, 10, 10], bounds: { limit: 2 }, taken: 2 },
      { sizes: [10, 10, 10], bounds: { limit: 2, maxBytes: 15 }, taken: 1 },
      { sizes: [10, 10, 10], bounds: {}, taken: 3 },
    ])('reads the outbox of sizes $sizes within $bounds: $taken entries', async ({ sizes, bounds, taken }) => {
      const store = await open();
      for (const [i, size] of sizes.entries()) await store.appendUpdate(`doc:${i}`, sized(size), { projectId: 'p' });
      const entries = await store.outboxEntries(bounds);
      expect(entries.map((e) => e.docName)).toEqual(sizes.slice(0, taken).map((_, i) => `doc:${i}`));
    });

    it('ranks and totals one project’s entries apart; "" selects the unattached ones', async () => {
      const store = await open();
      await store.appendUpdate('doc:p1', sized(40), { projectId: 'p' });
      await store.appendUpdate('doc:q', sized(80), { projectId: 'q' });
      await store.appendUpdate('doc:loose', sized(5));
      await store.appendUpdate('doc:p2', sized(50), { projectId: 'p' });
      await store.appendUpdate('doc:p3', sized(20), { projectId: 'p' });
      const docs = async (options: Parameters<StorageAdapter['outboxEntries']>[0]) =>
        (await store.outboxEntries(options)).map((e) => e.docName);
      expect(await docs({ projectId: 'p', maxBytes: 100 })).toEqual(['doc:p1', 'doc:p2']);
      expect(await docs({ projectId: 'p', limit: 1 })).toEqual(['doc:p1']);
      expect(await docs({ projectId: '' })).toEqual(['doc:loose']);
      expect(await docs({ projectId: 'none' })).toEqual([]);
      expect(await docs({ maxBytes: 125 })).toEqual(['doc:p1', 'doc:q', 'doc:loose']);
    });

    it('reads on after a given entry, page by page, and ends at an entry no longer there', async () => {
      const store = await open();
      const written: [string, string][] = [
        ['doc:p1', 'p'],
        ['doc:q1', 'q'],
        ['doc:p2', 'p'],
        ['doc:p3', 'p'],
        ['doc:q2', 'q'],
        ['doc:p4', 'p'],
      ];
      for (const [docName, projectId] of written) await store.appendUpdate(docName, sized(10), { projectId });
      const pages: string[][] = [];
      let after: string | undefined;
      for (;;) {
        const page = await store.outboxEntries({ projectId: 'p', limit: 2, after });
        if (page.length === 0) break;
        pages.push(page.map((e) => e.docName));
        after = page.at(-1)!.id;
      }
      expect(pages).toEqual([
        ['doc:p1', 'doc:p2'],
        ['doc:p3', 'doc:p4'],
      ]);
      // The byte total counts from the entry after the given one.
      const [first, second] = await store.outboxEntries();
      expect((await store.outboxEntries({ after: first!.id, maxBytes: 25 })).map((e) => e.docName)).toEqual(['doc:q1', 'doc:p2']);
      await store.ackOutbox([second!.id]);
      expect(await store.outboxEntries({ after: second!.id })).toEqual([]);
      expect(await store.outboxSize()).toBe(5);
    });

    it('acknowledges outbox entries by id, ignoring unknown ones', async () => {
      const store = await open();
      for (const doc of ['doc:a', 'doc:b', 'doc:c']) await store.appendUpdate(doc, bytes(1), { projectId: 'p' });
      const [a, , c] = await store.outboxEntries();
      await store.ackOutbox([]);
      await store.ackOutbox([a!.id, c!.id, 'inconnu']);
      expect((await store.outboxEntries()).map((e) => e.docName)).toEqual(['doc:b']);
      expect(await store.outboxSize()).toBe(1);
    });

    it('numbers entries in write order and acknowledges a run of one document by its numbers, nothing else', async () => {
      const store = await open();
      const written: [string, string][] = [
        ['doc:a', 'p'],
        ['doc:a', 'p'],
        ['doc:b', 'p'],
        ['doc:a', 'q'],
        ['doc:a', 'p'],
        ['doc:a', 'p'],
        ['doc:loose', ''],
      ];
      for (const [docName, projectId] of written) await store.appendUpdate(docName, bytes(1), { projectId });
      // Written through another path between them: the numbers still rise.
      await store.appendUpdate('doc:a', bytes(2), { outbox: false });
      await store.appendUpdate('doc:a', bytes(3), { projectId: 'p' });
      const all = await store.outboxEntries();
      const seqs = all.map((e) => e.seq);
      expect(seqs.every((seq, i) => i === 0 || seq > seqs[i - 1]!)).toBe(true);
      // The run spans another document's entry and another project's: both stay.
      await store.ackOutboxRun({ projectId: 'p', docName: 'doc:a', first: all[1]!.seq, last: all[5]!.seq });
      await store.ackOutboxRun({ projectId: 'p', docName: 'doc:a', first: all[7]!.seq + 1, last: all[7]!.seq + 50 });
      await store.ackOutboxRun({ projectId: 'p', docName: 'doc:a', first: all[7]!.seq, last: all[0]!.seq });
      const left = (await store.outboxEntries()).map((e) => [e.projectId, e.docName, e.seq]);
      expect(left).toEqual([all[0], all[2], all[3], all[6], all[7]].map((e) => [e!.projectId, e!.docName, e!.seq]));
      expect(await store.outboxSize('p')).toBe(3);
    });

    it('counts one project’s entries and drops a project’s or one document’s unsent', async () => {
      const store = await open();
      const written: [string, string][] = [
        ['doc:a', 'p'],
        ['doc:b', 'p'],
        ['doc:a', 'p'],
        ['doc:q', 'q'],
        ['doc:loose', ''],
      ];
      for (const [docName, projectId] of written) await store.appendUpdate(docName, bytes(1), { projectId });
      expect([await store.outboxSize(), await store.outboxSize('p'), await store.outboxSize(''), await store.outboxSize('none')]).toEqual([5, 3, 1, 0]);
      await store.dropOutbox('p', 'doc:a');
      expect((await store.outboxEntries()).map((e) => e.docName)).toEqual(['doc:b', 'doc:q', 'doc:loose']);
      await store.dropOutbox('q');
      await store.dropOutbox('none');
      expect((await store.outboxEntries()).map((e) => e.docName)).toEqual(['doc:b', 'doc:loose']);
      // The documents themselves stay.
      expect((await store.loadDoc('doc:a')).updates).toHaveLength(2);
    });

    it('keeps cursors and common bases per key', async () => {
      const store = await open();
      expect(await store.getCursor('p')).toEqual({ seq: 0, etag: null });
      await store.setCursor('p', { seq: 12, etag: 'W/"x"' });
      await store.setCursor('q', { seq: 3, etag: null });
      await store.setCursor('p', { seq: 15, etag: null });
      expect(await store.getCursor('p')).toEqual({ seq: 15, etag: null });
      expect(await store.getCursor('q')).toEqual({ seq: 3, etag: null });
      expect(await store.getBase('doc:a')).toBeNull();
      const state = bytes(5, 6);
      await store.setBase('doc:a', state);
      state[0] = 0;
      expect(await store.getBase('doc:a')).toEqual(bytes(5, 6));
    });

    it.runIf(harness.appendsBase)('appends changes to a common base, read merged in, until the base is written whole or forgotten', async () => {
      const store = await open();
      expect(await store.appendBase!('doc:a', setKey('k1', '1'))).toBe(false);
      expect(await store.getBase('doc:a')).toBeNull();
      await store.setBase('doc:a', setKey('k0', '0'));
      const change = setKey('k2', '2');
      expect(await store.appendBase!('doc:a', change)).toBe(true);
      change.fill(0);
      expect(await store.appendBase!('doc:a', setKey('k3', '3'))).toBe(true);
      expect(keysOf(await store.getBase('doc:a'))).toEqual(['k0', 'k2', 'k3']);
      const weight = await store.usage();
      // Written whole, the base leaves what was appended to it behind.
      await store.setBase('doc:a', setKey('k4', '4'));
      expect(keysOf(await store.getBase('doc:a'))).toEqual(['k4']);
      expect(await store.usage()).toBeLessThan(weight);
      expect(await store.appendBase!('doc:a', setKey('k5', '5'))).toBe(true);
      await store.deleteDocs(['doc:a']);
      expect(await store.getBase('doc:a')).toBeNull();
      await store.setBase('doc:a', setKey('k6', '6'));
      expect(keysOf(await store.getBase('doc:a'))).toEqual(['k6']);
    });

    it('queues actions in order, a replaced one moving to the end, bytes read back as bytes', async () => {
      const store = await open();
      const put: SyncAction = {
        id: 'a1',
        type: 'project.put',
        projectId: 'p',
        createdAt: 1,
        input: { id: 'p', title: 'T', wordGoal: null },
      };
      const version: SyncAction = {
        id: 'a2',
        type: 'version.create',
        projectId: 'p',
        createdAt: 2,
        version: { id: 'v', docName: 'doc:a', kind: 'named', label: 'Avant', words: 3, takenAt: 2, snapshot: bytes(0, 255, 128) },
      };
      const del: SyncAction = { id: 'a3', type: 'project.delete', projectId: 'q', createdAt: 3 };
      await store.addAction(put);
      await store.addAction(version);
      await store.addAction(del);
      await store.addAction({ ...put, createdAt: 4 });
      const actions = await store.listActions();
      expect(actions).toEqual([version, del, { ...put, createdAt: 4 }]);
      expect(actions[0]!.type === 'version.create' && actions[0]!.version.snapshot).toBeInstanceOf(Uint8Array);
      await store.removeAction('a3');
      await store.removeAction('absent');
      expect((await store.listActions()).map((a) => a.id)).toEqual(['a2', 'a1']);
    });

    it('lists conflicts by date then id, of all projects or one', async () => {
      const store = await open();
      await store.putConflict(conflict('c3', 'p', 5));
      await store.putConflict(conflict('c2', 'q', 1));
      await store.putConflict(conflict('c1', 'p', 5));
      await store.putConflict({ ...conflict('c2', 'q', 1), status: 'resolved', resolution: 'local', resolvedAt: 9 });
      const all = await store.listConflicts();
      expect(all.map((c) => c.id)).toEqual(['c2', 'c1', 'c3']);
      expect(all[0]).toEqual({ ...conflict('c2', 'q', 1), status: 'resolved', resolution: 'local', resolvedAt: 9 });
      expect((await store.listConflicts('p')).map((c) => c.id)).toEqual(['c1', 'c3']);
    });

    it('keeps file cards apart from their bytes', async () => {
      const store = await open();
      const data = bytes(1, 2, 3);
      await store.putAsset(asset('f2', 'p', 2, data));
      data[0] = 0;
      await store.putAsset(asset('f1', 'p', 2, null, true));
      await store.putAsset(asset('f0', '', 1, bytes(4)));
      expect(await store.getAsset('f2')).toEqual(asset('f2', 'p', 2, bytes(1, 2, 3)));
      expect(await store.getAsset('absent')).toBeUndefined();

      const ids = async (options?: Parameters<StorageAdapter['listAssets']>[0]) =>
        (await store.listAssets(options)).map((a) => a.id);
      expect(await store.listAssets()).toEqual([
        asset('f0', '', 1, null),
        asset('f1', 'p', 2, null, true),
        asset('f2', 'p', 2, null),
      ]);
      expect(await ids({ pendingUpload: true })).toEqual(['f0', 'f2']);
      expect(await ids({ pendingUpload: false })).toEqual(['f1']);
      expect(await ids({ projectId: 'p', pendingUpload: true })).toEqual(['f2']);
      expect(await ids({ projectId: '' })).toEqual(['f0']);

      await store.putAsset(asset('f2', 'p', 2, null));
      expect(await store.getAsset('f2')).toEqual(asset('f2', 'p', 2, null));
      await store.markAssetUploaded('f2');
      await store.markAssetUploaded('absent');
      expect(await ids({ pendingUpload: false })).toEqual(['f1', 'f2']);
      await store.deleteAsset('f0');
      expect(await store.getAsset('f0')).toBeUndefined();
      expect(await ids()).toEqual(['f1', 'f2']);
    });

    it('keeps search indexes in pieces and counts usage, a text by its characters', async () => {
      const store = await open();
      expect(await store.getSearchIndex('p')).toBeUndefined();
      expect(await store.usage()).toBe(0);
      await store.setSearchIndex('p', ['ééé', 'éééé', 'ééé']);
      expect(await store.getSearchIndex('p')).toEqual(['ééé', 'éééé', 'ééé']);
      expect(await store.usage()).toBe(10);
      const snapshot = setKey('k', 'v');
      await store.appendUpdate('doc:a', sized(7)); // an update and its outbox copy
      await store.appendUpdate('doc:b', sized(3), { outbox: false });
      await store.setBase('doc:a', sized(4));
      await store.compactDoc('doc:c', snapshot);
      await store.putAsset(asset('f', 'p', 1, sized(5)));
      expect(await store.usage()).toBe(10 + 7 + 7 + 3 + 4 + snapshot.byteLength + 5);
      await store.deleteSearchIndex('p');
      expect(await store.getSearchIndex('p')).toBeUndefined();
    });

    it('replaces a search index whole, however many pieces each write has', async () => {
      const store = await open();
      // Pieces of several megabytes in all, written in more than one go where a store splits its writes.
      const large = Array.from({ length: 5 }, (_, n) => `${n}`.repeat(400_000));
      await store.setSearchIndex('p', large);
      await store.setSearchIndex('q', ['autre']);
      expect(await store.getSearchIndex('p')).toEqual(large);
      await store.setSearchIndex('p', ['un', 'deux']);
      expect(await store.getSearchIndex('p')).toEqual(['un', 'deux']);
      expect(await store.usage()).toBe(2 + 4 + 5);
      await store.setSearchIndex('p', large.slice(0, 3));
      expect(await store.getSearchIndex('p')).toEqual(large.slice(0, 3));
      expect(await store.getSearchIndex('q')).toEqual(['autre']);
    });

    it('refuses every operation after close', async () => {
      const store = await open();
      await store.setSetting('k', 1);
      const queued = store.appendUpdate('doc:a', bytes(1));
      store.close();
      if (harness.queuedFinishAfterClose) await expect(queued).resolves.toBeUndefined();
      else await queued.catch(() => {});
      const closed = { code: 'store_closed', message: harness.closedMessage };
      await expect(store.loadDoc('doc:a')).rejects.toMatchObject(closed);
      await expect(store.getSetting('k')).rejects.toMatchObject(closed);
      store.close();
    });

    it('deletes everything on destroy and stays unusable', async () => {
      const store = await open();
      await store.appendUpdate('doc:a', bytes(1));
      const first = store.destroy();
      const second = store.destroy();
      await first;
      await second;
      await expect(store.loadDoc('doc:a')).rejects.toThrow();
      if (harness.reopen) {
        const again = harness.reopen(store);
        opened.push(again);
        expect(await again.loadDoc('doc:a')).toEqual({ snapshot: null, updates: [], seq: 0 });
        expect(await again.outboxSize()).toBe(0);
      }
    });
  });
}
