import { existsSync, readFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { CommandHost, hostDriver, recording } from '../../test/command-host';
import { describeStorageContract } from '../../test/contract';
import type { StorageAdapter } from '../types';
import type { SqlStatement } from './driver';
import { MIGRATIONS } from './schema';
import { SqliteStorage } from './sqlite-storage';

let host: CommandHost;
beforeAll(() => {
  host = CommandHost.start();
});
afterAll(async () => {
  await host.stop();
});

let counter = 0;
const freshName = (): string => `store-${(counter += 1)}`;
const names = new WeakMap<StorageAdapter, string>();

describeStorageContract('SqliteStorage', {
  open: () => {
    const name = freshName();
    const store = new SqliteStorage(hostDriver(host, name));
    names.set(store, name);
    return store;
  },
  appendsBase: true,
  closedMessage: 'SqliteStorage fermé',
  queuedFinishAfterClose: true,
  reopen: (store) => new SqliteStorage(hostDriver(host, names.get(store)!)),
});

const TABLES = [
  'actions', 'asset_data', 'assets', 'conflicts', 'cursors', 'docs', 'outbox', 'projects',
  'search_index_pieces', 'search_indexes', 'settings', 'sync_base_updates', 'sync_bases', 'updates', 'writing_days',
];
const INDEXES = [
  'assets_project_uploaded', 'assets_uploaded', 'conflicts_project', 'outbox_project_seq', 'sync_base_updates_doc', 'updates_doc_seq',
];

async function schemaOf(name: string): Promise<{ tables: string[]; indexes: string[]; version: unknown }> {
  const driver = hostDriver(host, name);
  const rows = await driver.select(
    "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_autoindex%' ORDER BY name",
  );
  const version = (await driver.select('PRAGMA user_version'))[0]?.['user_version'];
  return {
    tables: rows.filter((r) => r['type'] === 'table').map((r) => String(r['name'])),
    indexes: rows.filter((r) => r['type'] === 'index').map((r) => String(r['name'])),
    version,
  };
}

function snapshotWith(key: string): Uint8Array {
  const doc = new Y.Doc();
  doc.getMap('meta').set(key, key);
  return Y.encodeStateAsUpdate(doc);
}

function keysOf(snapshot: Uint8Array | null): string[] {
  const doc = new Y.Doc();
  if (snapshot) Y.applyUpdate(doc, snapshot);
  return [...doc.getMap('meta').keys()].sort();
}

describe('SqliteStorage schema', () => {
  it('makes a new database one batch per step: fifteen tables, six indexes, version 4', async () => {
    const name = freshName();
    const driver = recording(hostDriver(host, name));
    const store = new SqliteStorage(driver);
    expect(await store.outboxSize()).toBe(0);
    expect(driver.batches.map((batch) => batch.map((s) => s.sql))).toEqual([
      [...MIGRATIONS[0]!, 'PRAGMA user_version = 1'],
      [...MIGRATIONS[1]!, 'PRAGMA user_version = 2'],
      [...MIGRATIONS[2]!, 'PRAGMA user_version = 3'],
      [...MIGRATIONS[3]!, 'PRAGMA user_version = 4'],
    ]);
    expect(await schemaOf(name)).toEqual({ tables: [...TABLES, 'sqlite_sequence'].sort(), indexes: INDEXES, version: 4 });

    // A second store finds version 4 and sends nothing beyond the version read.
    const again = recording(hostDriver(host, name));
    await new SqliteStorage(again).outboxSize();
    expect(again.batches).toEqual([]);
    expect(again.selects.map((s) => s.sql)).toEqual(['PRAGMA user_version', 'SELECT COUNT(*) AS count FROM outbox']);
    await store.destroy();
  });

  it('completes a version-0 database that already holds some tables, keeping their rows', async () => {
    const name = freshName();
    const setup = hostDriver(host, name);
    await setup.batch([
      { sql: MIGRATIONS[0]![0]! },
      { sql: 'INSERT INTO docs (doc_name, snapshot) VALUES (?, ?)', params: ['doc:a', snapshotWith('kept')] },
    ]);
    const store = new SqliteStorage(hostDriver(host, name));
    expect(keysOf((await store.loadDoc('doc:a')).snapshot)).toEqual(['kept']);
    expect(await schemaOf(name)).toMatchObject({ indexes: INDEXES, version: 4 });
    await store.destroy();
  });

  it('refuses a newer database on every operation and leaves its file untouched', async () => {
    const name = freshName();
    const setup = hostDriver(host, name);
    await setup.batch([{ sql: 'CREATE TABLE later (a)' }, { sql: 'PRAGMA user_version = 5' }]);
    await setup.close();
    const before = readFileSync(host.databaseFile(name));

    const driver = recording(hostDriver(host, name));
    const store = new SqliteStorage(driver);
    const message = 'Base SQLite en version 5, plus récente que ce code (4)';
    await expect(store.loadDoc('doc:a')).rejects.toThrow(message);
    await expect(store.appendUpdate('doc:a', Uint8Array.of(1))).rejects.toThrow(message);
    await expect(store.setSetting('k', 1)).rejects.toThrow(message);
    await expect(store.listProjects()).rejects.toThrow(message);
    expect(driver.batches).toEqual([]);
    store.close();
    await setup.close();
    expect(readFileSync(host.databaseFile(name)).equals(before)).toBe(true);
    expect(await schemaOf(name)).toEqual({ tables: ['later'], indexes: [], version: 5 });
  });

  it('tries a failed migration again at the next operation', async () => {
    const name = freshName();
    const driver = recording(hostDriver(host, name));
    const inner = driver.batch;
    let failures = 1;
    driver.batch = async (statements) => {
      if (failures-- > 0) throw new Error('disque plein');
      return inner(statements);
    };
    const store = new SqliteStorage(driver);
    await expect(store.outboxSize()).rejects.toThrow('disque plein');
    expect(await store.outboxSize()).toBe(0);
    expect((await schemaOf(name)).version).toBe(4);
    await store.destroy();
  });

  it('reads a version-3 database’s common bases as they were, and appends to them after the upgrade', async () => {
    const name = freshName();
    const setup = hostDriver(host, name);
    await setup.batch([
      ...MIGRATIONS.slice(0, 3).flatMap((steps) => steps.map((sql) => ({ sql }))),
      { sql: 'PRAGMA user_version = 3' },
      { sql: 'INSERT INTO sync_bases (doc_name, state) VALUES (?, ?)', params: ['doc:a', snapshotWith('kept')] },
    ]);
    await setup.close();
    const store = new SqliteStorage(hostDriver(host, name));
    expect(keysOf(await store.getBase('doc:a'))).toEqual(['kept']);
    expect(await store.appendBase('doc:a', snapshotWith('added'))).toBe(true);
    expect(keysOf(await store.getBase('doc:a'))).toEqual(['added', 'kept']);
    expect((await schemaOf(name)).version).toBe(4);
    await store.destroy();
  });

  it('keeps the outbox of a version-1 database readable, in write order, after the upgrade', async () => {
    const name = freshName();
    const setup = hostDriver(host, name);
    // Rows as the first layout's store wrote them, every index in place.
    const old = (docName: string, projectId: string, id: string, data: Uint8Array): SqlStatement[] => [
      { sql: 'INSERT INTO updates (doc_name, data) VALUES (?, ?)', params: [docName, data] },
      {
        sql: 'INSERT INTO outbox (id, seq, doc_name, project_id, data, hlc, created_at) VALUES (?, last_insert_rowid(), ?, ?, ?, ?, ?)',
        params: [id, docName, projectId, data, `h-${id}`, 1_700_000_000_000],
      },
    ];
    await setup.batch([
      ...MIGRATIONS[0]!.map((sql) => ({ sql })),
      { sql: 'PRAGMA user_version = 1' },
      ...old('doc:a', 'p', 'e1', Uint8Array.of(1, 2)),
      ...old('doc:b', 'q', 'e2', Uint8Array.of(3)),
      ...old('doc:a', 'p', 'e3', Uint8Array.of(0, 255)),
      ...old('doc:c', '', 'e4', Uint8Array.of(4)),
    ]);
    await setup.close();

    const store = new SqliteStorage(hostDriver(host, name));
    expect(await store.outboxEntries({ projectId: 'p' })).toEqual([
      { id: 'e1', docName: 'doc:a', projectId: 'p', update: Uint8Array.of(1, 2), hlc: 'h-e1', createdAt: 1_700_000_000_000, seq: 1 },
      { id: 'e3', docName: 'doc:a', projectId: 'p', update: Uint8Array.of(0, 255), hlc: 'h-e3', createdAt: 1_700_000_000_000, seq: 3 },
    ]);
    expect(await schemaOf(name)).toMatchObject({ indexes: INDEXES, version: 4 });
    expect((await store.outboxEntries({ maxBytes: 3 })).map((e) => e.id)).toEqual(['e1', 'e2']);
    expect((await store.outboxEntries({ after: 'e2' })).map((e) => e.id)).toEqual(['e3', 'e4']);
    await store.deleteDocs(['doc:b']);
    await store.ackOutbox(['e1']);
    expect((await store.outboxEntries()).map((e) => e.id)).toEqual(['e3', 'e4']);
    await store.destroy();
  });

  it('reads a search index stored as one text before the upgrade, and a write in pieces replaces it whole or not at all', async () => {
    const name = freshName();
    const setup = hostDriver(host, name);
    await setup.batch([
      ...[...MIGRATIONS[0]!, ...MIGRATIONS[1]!].map((sql) => ({ sql })),
      { sql: 'PRAGMA user_version = 2' },
      { sql: 'INSERT INTO search_indexes (project_id, json) VALUES (?, ?)', params: ['p', '{"un":1}'] },
    ]);
    await setup.close();
    const driver = recording(hostDriver(host, name));
    const store = new SqliteStorage(driver);
    expect(await store.getSearchIndex('p')).toEqual(['{"un":1}']);

    // A write that fails part way leaves the index it was replacing, and none of its own pieces.
    const large = ['tête', 'a'.repeat(600_000), 'b'.repeat(600_000), 'c'];
    const inner = driver.batch;
    let sent = 0;
    driver.batch = async (statements) => {
      if (statements.some((statement) => statement.sql.startsWith('INSERT INTO search_index_pieces')) && ++sent === 2) {
        throw new Error('disque plein');
      }
      return inner(statements);
    };
    await expect(store.setSearchIndex('p', large)).rejects.toThrow('disque plein');
    expect(await store.getSearchIndex('p')).toEqual(['{"un":1}']);
    expect(await store.usage()).toBe(8);

    await store.setSearchIndex('p', large);
    expect(sent).toBe(4);
    expect(await store.getSearchIndex('p')).toEqual(large);
    expect(await store.usage()).toBe(4 + 600_000 + 600_000 + 1);
    // Pieces gone from under their head count as no index: the caller builds it again.
    await hostDriver(host, name).batch([{ sql: 'DELETE FROM search_index_pieces WHERE n = 2' }]);
    expect(await store.getSearchIndex('p')).toBeUndefined();
    await store.destroy();
  });

  it('fails at once on a column of the wrong kind', async () => {
    const name = freshName();
    const store = new SqliteStorage(hostDriver(host, name));
    await store.putAsset({
      id: 'f',
      projectId: 'p',
      kind: 'pdf',
      name: 'a.pdf',
      mime: 'application/pdf',
      size: 1,
      data: null,
      uploaded: false,
      createdAt: 1,
    });
    await store.compactDoc('doc:a', snapshotWith('k'));
    await hostDriver(host, name).batch([
      { sql: "UPDATE assets SET kind = 'video'" },
      { sql: "UPDATE docs SET snapshot = 'texte'" },
    ]);
    await expect(store.listAssets()).rejects.toThrow('SQLite : colonne « kind » nature de fichier connue attendue');
    await expect(store.loadDoc('doc:a')).rejects.toThrow('SQLite : colonne « snapshot » BLOB attendue');
    await store.destroy();
  });
});

describe('SqliteStorage statements', () => {
  it('deletes 1,200 documents in one batch of twelve statements', async () => {
    const driver = recording(hostDriver(host, freshName()));
    const store = new SqliteStorage(driver);
    const docNames = Array.from({ length: 1200 }, (_, i) => `doc:${i}`);
    for (const doc of ['doc:3', 'doc:1150', 'doc:keep']) await store.appendUpdate(doc, Uint8Array.of(1));
    driver.batches.length = 0;

    await store.deleteDocs([]);
    expect(driver.batches).toEqual([]);
    await store.deleteDocs(docNames);
    expect(driver.batches).toHaveLength(1);
    const statements = driver.batches[0]!;
    expect(statements.map((s) => [s.sql.split(' WHERE')[0], s.params!.length])).toEqual(
      [500, 500, 200].flatMap((n) => ['docs', 'updates', 'outbox', 'sync_bases', 'sync_base_updates'].map((t) => [`DELETE FROM ${t}`, n])),
    );
    expect(statements[10]!.params![150]).toBe('doc:1150');
    expect((await store.outboxEntries()).map((e) => e.docName)).toEqual(['doc:keep']);
    expect((await store.loadDoc('doc:1150')).updates).toEqual([]);

    const ids = [...Array.from({ length: 1000 }, (_, i) => `absent-${i}`), (await store.outboxEntries())[0]!.id];
    driver.batches.length = 0;
    await store.ackOutbox(ids);
    expect(driver.batches.map((b) => b.map((s) => s.params!.length))).toEqual([[500, 500, 1]]);
    expect(await store.outboxSize()).toBe(0);
    await store.destroy();
  });

  it('bounds the outbox read in the engine', async () => {
    const driver = recording(hostDriver(host, freshName()));
    const store = new SqliteStorage(driver);
    for (let i = 0; i < 10; i += 1) await store.appendUpdate(`doc:${i}`, new Uint8Array(40), { projectId: i % 2 ? 'p' : 'q' });
    // A page is one row; the entries it carried are those of its arrays.
    const rowsRead = async (options: Parameters<StorageAdapter['outboxEntries']>[0]) => {
      const taken = (await store.outboxEntries(options)).length;
      expect(driver.lastRows).toHaveLength(1);
      return [taken, (JSON.parse(String(driver.lastRows[0]!['ids'])) as string[]).length];
    };
    expect(await rowsRead({ maxBytes: 100 })).toEqual([2, 2]);
    expect(await rowsRead({ maxBytes: 10 })).toEqual([1, 1]);
    expect(await rowsRead({ limit: 3 })).toEqual([3, 3]);
    expect(await rowsRead({ projectId: 'p', maxBytes: 130 })).toEqual([3, 3]);
    expect(await rowsRead({})).toEqual([10, 10]);
    // A page after a given entry reads its own rows only, the byte total counted from there.
    const [, second] = await store.outboxEntries();
    expect(await rowsRead({ after: second!.id, limit: 4, maxBytes: 1000 })).toEqual([4, 4]);
    expect(await rowsRead({ after: second!.id, maxBytes: 100 })).toEqual([2, 2]);
    await store.destroy();
  });

  it('reads and acknowledges a project’s outbox through its indexes, never walking the table', async () => {
    const driver = recording(hostDriver(host, freshName()));
    const store = new SqliteStorage(driver);
    for (let i = 0; i < 6; i += 1) await store.appendUpdate(`doc:${i % 2}`, Uint8Array.of(i), { projectId: i % 3 ? 'p' : '' });
    const [first] = await store.outboxEntries({ projectId: 'p' });
    driver.selects.length = 0;
    driver.batches.length = 0;
    await store.outboxEntries({ projectId: 'p', limit: 2, maxBytes: 100, after: first!.id });
    await store.outboxEntries({ projectId: '', limit: 2 });
    await store.outboxSize('p');
    await store.ackOutbox([first!.id]);
    await store.ackOutboxRun({ projectId: 'p', docName: 'doc:1', first: 1, last: 5 });
    const sent = [...driver.selects, ...driver.batches.flat().map((s) => ({ sql: s.sql, params: s.params ?? [] }))];
    expect(sent.length).toBeGreaterThanOrEqual(6);
    for (const { sql, params } of sent) {
      // Only reads are explained through db_select: a deletion's plan is that of its selection.
      const read = sql.replace(/^DELETE FROM/, 'SELECT 1 FROM');
      const plan = (await driver.select(`EXPLAIN QUERY PLAN ${read}`, params)).map((row) => String(row['detail']));
      expect(plan.filter((step) => /^SCAN outbox\b/.test(step)), sql).toEqual([]);
    }
    await store.destroy();
  });

  it('reads a document in one round trip: its snapshot, then its updates in order, and the last seq', async () => {
    const driver = recording(hostDriver(host, freshName()));
    const store = new SqliteStorage(driver);
    for (const byte of [1, 2]) await store.appendUpdate('doc:a', Uint8Array.of(byte));
    const read = async () => {
      driver.selects.length = 0;
      const doc = await store.loadDoc('doc:a');
      expect(driver.selects).toHaveLength(1);
      return { snapshot: keysOf(doc.snapshot), updates: doc.updates.map((update) => [...update]), seq: doc.seq };
    };
    // Updates alone, then a snapshot (seq 0 in the read) with the updates written after it.
    expect(await read()).toEqual({ snapshot: [], updates: [[1], [2]], seq: 2 });
    await store.compactDoc('doc:a', snapshotWith('base'), { upToSeq: 2 });
    expect(await read()).toEqual({ snapshot: ['base'], updates: [], seq: 0 });
    await store.appendUpdate('doc:a', Uint8Array.of(3));
    expect(await read()).toEqual({ snapshot: ['base'], updates: [[3]], seq: 3 });
    await store.destroy();
  });

  it('reads back every byte value and empty updates across pages', async () => {
    const store = new SqliteStorage(hostDriver(host, freshName()));
    const every = Uint8Array.from({ length: 256 }, (_, i) => i);
    const updates = [every, new Uint8Array(0), Uint8Array.of(0), every.slice().reverse(), Uint8Array.of(0xc3, 0x28)];
    for (const update of updates) await store.appendUpdate('doc:a', update, { projectId: 'p', hlc: 'h' });
    const read: Uint8Array[] = [];
    let after: string | undefined;
    for (;;) {
      const page = await store.outboxEntries({ projectId: 'p', limit: 2, maxBytes: 300, after });
      if (page.length === 0) break;
      read.push(...page.map((entry) => entry.update));
      after = page.at(-1)!.id;
    }
    expect(read.map((update) => [...update])).toEqual(updates.map((update) => [...update]));
    await store.destroy();
  });

  it('gives up a compaction whose snapshot another writer keeps rewriting, writing nothing', async () => {
    const name = freshName();
    const driver = recording(hostDriver(host, name));
    const other = hostDriver(host, name);
    const store = new SqliteStorage(driver);
    await store.compactDoc('doc:a', snapshotWith('base'));
    await store.appendUpdate('doc:a', Uint8Array.of(1));
    let rewrites = 0;
    driver.afterSelect = async (sql) => {
      if (sql !== 'SELECT snapshot FROM docs WHERE doc_name = ?') return;
      rewrites += 1;
      await other.batch([
        {
          sql: 'INSERT OR REPLACE INTO docs (doc_name, snapshot) VALUES (?, ?)',
          params: ['doc:a', snapshotWith(`other${rewrites}`)],
        },
      ]);
    };
    driver.batches.length = 0;
    await expect(store.compactDoc('doc:a', snapshotWith('mine'))).rejects.toThrow(
      'SQLite : compaction de « doc:a » abandonnée (snapshot réécrit en continu)',
    );
    expect(rewrites).toBe(5);
    expect(driver.batches).toHaveLength(5);
    driver.afterSelect = undefined;
    const doc = await store.loadDoc('doc:a');
    expect(doc.updates).toEqual([Uint8Array.of(1)]);
    expect(keysOf(doc.snapshot)).toEqual(['other5']);
    await store.destroy();
  });

  it('merges a snapshot written in between instead of overwriting it', async () => {
    const name = freshName();
    const driver = recording(hostDriver(host, name));
    const other = hostDriver(host, name);
    const store = new SqliteStorage(driver);
    await store.compactDoc('doc:a', snapshotWith('base'));
    await store.appendUpdate('doc:a', Uint8Array.of(1));
    const { seq } = await store.loadDoc('doc:a');
    await store.appendUpdate('doc:a', Uint8Array.of(2));
    driver.afterSelect = async (sql) => {
      if (sql !== 'SELECT snapshot FROM docs WHERE doc_name = ?') return;
      driver.afterSelect = undefined;
      const stored = (await other.select('SELECT snapshot FROM docs WHERE doc_name = ?', ['doc:a']))[0]!['snapshot'];
      await other.batch([
        {
          sql: 'INSERT OR REPLACE INTO docs (doc_name, snapshot) VALUES (?, ?)',
          params: ['doc:a', Y.mergeUpdates([stored as Uint8Array, snapshotWith('other')])],
        },
      ]);
    };
    await store.compactDoc('doc:a', snapshotWith('mine'), { upToSeq: seq });
    const doc = await store.loadDoc('doc:a');
    expect(keysOf(doc.snapshot)).toEqual(['base', 'mine', 'other']);
    expect(doc.updates).toEqual([Uint8Array.of(2)]);
    await store.destroy();
  });
});

describe('SqliteStorage close and destroy', () => {
  it('destroys after a close once the closing ends, then refuses as deleted', async () => {
    const name = freshName();
    const store = new SqliteStorage(hostDriver(host, name));
    const queued = store.appendUpdate('doc:a', Uint8Array.of(1));
    store.close();
    await expect(store.destroy()).resolves.toBeUndefined();
    await expect(queued).resolves.toBeUndefined();
    expect(existsSync(host.databaseFile(name))).toBe(false);
    await expect(store.outboxSize()).rejects.toThrow(/^SqliteStorage supprimé$/);
  });

  it('deletes nothing when the closing failed', async () => {
    const name = freshName();
    const driver = hostDriver(host, name);
    const store = new SqliteStorage({ ...driver, close: async () => Promise.reject(new Error('fermeture impossible')) });
    await store.appendUpdate('doc:a', Uint8Array.of(1));
    store.close();
    await expect(store.destroy()).rejects.toThrow('fermeture impossible');
    expect(existsSync(host.databaseFile(name))).toBe(true);
    await driver.destroy();
  });
});
