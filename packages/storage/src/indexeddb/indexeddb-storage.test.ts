import 'fake-indexeddb/auto';
import { Dexie } from 'dexie';
import { describe, expect, it } from 'vitest';
import { describeStorageContract } from '../../test/contract';
import { IndexedDbStorage } from './indexeddb-storage';
import * as Y from 'yjs';
import { SCHEMA_V1, SCHEMA_V3 } from './schema';

let counter = 0;
const freshName = (): string => `ombrail-test-${Date.now()}-${(counter += 1)}`;

describeStorageContract('IndexedDbStorage', {
  open: () => new IndexedDbStorage(freshName()),
  closedMessage: 'IndexedDbStorage fermé',
  queuedFinishAfterClose: false,
  appendsBase: true,
  reopen: (store) => new IndexedDbStorage((store as IndexedDbStorage).dbName),
});

describe('IndexedDbStorage upgrades', () => {
  it('numbers the outbox of a first-layout database by date, before every later write', async () => {
    const name = freshName();
    const old = new Dexie(name);
    old.version(1).stores(SCHEMA_V1);
    await old.table('outbox').bulkAdd([
      { id: 'x3', docName: 'doc:c', update: Uint8Array.of(3), createdAt: 3 },
      { id: 'x1', docName: 'doc:a', update: Uint8Array.of(1), createdAt: 1 },
      { id: 'x2', docName: 'doc:b', update: Uint8Array.of(2), createdAt: 2 },
    ]);
    old.close();

    const store = new IndexedDbStorage(name);
    await store.appendUpdate('doc:new', Uint8Array.of(4));
    expect((await store.outboxEntries()).map((e) => [e.id, e.projectId, e.hlc])).toEqual([
      ['x1', '', ''],
      ['x2', '', ''],
      ['x3', '', ''],
      [expect.any(String), '', ''],
    ]);
    expect((await store.outboxEntries({ projectId: '' })).map((e) => e.id).slice(0, 3)).toEqual(['x1', 'x2', 'x3']);
    store.close();

    const raw = new Dexie(name);
    await raw.open();
    expect(raw.verno).toBe(4);
    expect(raw.tables.map((t) => t.name).sort()).toEqual([
      'actions', 'assetData', 'assets', 'conflicts', 'cursors', 'docs', 'outbox', 'projects',
      'searchIndexes', 'settings', 'syncBaseUpdates', 'syncBases', 'updates', 'writingDays',
    ]);
    const seqs = Object.fromEntries((await raw.table('outbox').toArray()).map((e) => [e.id, e.seq]));
    expect([seqs['x3'], seqs['x1'], seqs['x2']]).toEqual([-1, -3, -2]);
    await raw.delete();
  });

  it('keeps the common bases of a version-3 database, and appends to them after the upgrade', async () => {
    const setKey = (key: string) => {
      const doc = new Y.Doc();
      doc.getMap('m').set(key, key);
      return Y.encodeStateAsUpdate(doc);
    };
    const keysOf = (state: Uint8Array | null) => {
      const doc = new Y.Doc();
      Y.applyUpdate(doc, state!);
      return [...doc.getMap('m').keys()].sort();
    };
    const name = freshName();
    const old = new Dexie(name);
    old.version(3).stores(SCHEMA_V3);
    await old.table('syncBases').put({ docName: 'doc:a', state: setKey('kept') });
    old.close();

    const store = new IndexedDbStorage(name);
    expect(keysOf(await store.getBase('doc:a'))).toEqual(['kept']);
    expect(await store.appendBase('doc:a', setKey('added'))).toBe(true);
    expect(await store.appendBase('doc:none', setKey('alone'))).toBe(false);
    store.close();
    const again = new IndexedDbStorage(name);
    expect(keysOf(await again.getBase('doc:a'))).toEqual(['added', 'kept']);
    expect(await again.getBase('doc:none')).toBeNull();
    await again.destroy();
  });

  it('reads a search index stored as one text by an earlier version, until a write in pieces replaces it', async () => {
    const name = freshName();
    const first = new IndexedDbStorage(name);
    await first.usage();
    first.close();
    const raw = new Dexie(name);
    await raw.open();
    await raw.table('searchIndexes').put({ projectId: 'p', json: '{"un":1}' });
    raw.close();

    const store = new IndexedDbStorage(name);
    expect(await store.getSearchIndex('p')).toEqual(['{"un":1}']);
    expect(await store.usage()).toBe(8);
    await store.setSearchIndex('p', ['a', 'bc']);
    expect(await store.getSearchIndex('p')).toEqual(['a', 'bc']);
    expect(await store.usage()).toBe(3);
    await store.destroy();
  });
});
