import { CodedError, type OutboxItem, type OutboxRun, type StoredConflict, type SyncAction } from '@ombrail/core';
import {
  byUpdatedAtDesc,
  compareAssets,
  compareConflicts,
  compareWritingDays,
  outboxId,
  ownBytes,
  takeBounded,
} from '../shared';
import type {
  AppendOptions,
  AssetRecord,
  CompactOptions,
  ListAssetsOptions,
  OutboxOptions,
  ProjectRecord,
  StorageAdapter,
  StorageErrorCode,
  StoredDoc,
  SyncCursor,
  WritingDayRecord,
} from '../types';
import { actionFromJson, actionToJson } from './action-json';
import {
  chunks,
  placeholders,
  readAsset,
  readBlob,
  readJson,
  readNumber,
  readText,
  readTextOrNull,
} from './columns';
import type { SqlDriver, SqlStatement, SqlValue } from './driver';
import { OUTBOX_COLUMNS, boundedRange, outboxPageSql, outboxSizesSql, readOutboxPage } from './outbox-page';
import { SerialDb } from './serial-db';

// The replicated documents' library is needed only to merge snapshots: a
// start reads its first lists without loading it.
const loadMerge = () => import('../merge-snapshot');

/** Attempts of a compaction against another writer of the same database. */
export const COMPACT_ATTEMPTS = 5;

// Statements quoted as several texts are joined by a line break and indentation.
const NL = '\n  ';

/** Characters of search index pieces sent in one command. */
const SEARCH_BATCH_CHARS = 1 << 20;

const DOC_TABLES = ['docs', 'updates', 'outbox', 'sync_bases', 'sync_base_updates'] as const;

const where = (conditions: readonly string[]): string => (conditions.length > 0 ? ` WHERE ${conditions.join(' AND ')}` : '');

/**
 * The account's store over its SQLite database, on the desktop. A write is
 * sent when its turn in the queue comes: the bytes it is given are copied at
 * the call, so a caller may reuse its buffer at once.
 */
export class SqliteStorage implements StorageAdapter {
  private readonly db: SerialDb;

  constructor(driver: SqlDriver) {
    this.db = new SerialDb(driver);
  }

  /** Opens the database and checks its schema ahead of the first read (see `SerialDb.prepare`). */
  prepare(): void {
    this.db.prepare();
  }

  loadDoc(docName: string): Promise<StoredDoc> {
    return this.db.run(async (driver) => {
      // One round trip: the snapshot first, as seq 0 (an update's seq starts at 1), then the updates in order.
      // A long text's state runs to megabytes.
      const rows = await driver.select(
        `SELECT 0 AS seq, snapshot AS data FROM docs WHERE doc_name = ?${NL}` +
          `UNION ALL SELECT seq, data FROM updates WHERE doc_name = ?${NL}` +
          'ORDER BY seq',
        [docName, docName],
        { largeValues: true },
      );
      const snapshot = rows[0] && readNumber(rows[0], 'seq') === 0 ? rows[0] : undefined;
      const updates = snapshot ? rows.slice(1) : rows;
      const last = updates[updates.length - 1];
      return {
        // Read under its own name, which a fault found in it is told by.
        snapshot: snapshot ? readBlob({ snapshot: snapshot['data']! }, 'snapshot') : null,
        updates: updates.map((row) => readBlob(row, 'data')),
        seq: last ? readNumber(last, 'seq') : 0,
      };
    });
  }

  appendUpdate(docName: string, given: Uint8Array, options: AppendOptions = {}): Promise<void> {
    const update = ownBytes(given);
    const statements: SqlStatement[] = [
      { sql: 'INSERT INTO updates (doc_name, data) VALUES (?, ?)', params: [docName, update] },
    ];
    if (options.outbox !== false) {
      // last_insert_rowid() is the update's seq: same batch, same connection.
      statements.push({
        sql:
          `INSERT INTO outbox (id, seq, doc_name, project_id, data, hlc, created_at)${NL}` +
          'VALUES (?, last_insert_rowid(), ?, ?, ?, ?, ?)',
        params: [outboxId(), docName, options.projectId ?? '', update, options.hlc ?? '', Date.now()],
      });
    }
    return this.db.write(statements);
  }

  /**
   * Another window may rewrite the snapshot between our read and our write;
   * the queue cannot order it, so the merged snapshot is written only while
   * the stored one is still the one read, and covered updates are deleted
   * only when that write happened.
   */
  compactDoc(docName: string, snapshot: Uint8Array, options: CompactOptions = {}): Promise<void> {
    const { upToSeq } = options;
    const own = ownBytes(snapshot);
    return this.db.run(async (driver) => {
      // Loaded in the queue, not before it: the compaction keeps its place
      // among the writes, and no update appended after it is taken as covered.
      const { mergeSnapshot } = await loadMerge();
      for (let attempt = 0; attempt < COMPACT_ATTEMPTS; attempt += 1) {
        const rows = await driver.select('SELECT snapshot FROM docs WHERE doc_name = ?', [docName]);
        const stored = rows[0] ? readBlob(rows[0], 'snapshot') : null;
        const merged = mergeSnapshot(stored, own);
        let deleteSql = 'DELETE FROM updates WHERE changes() > 0 AND doc_name = ?';
        const deleteParams: SqlValue[] = [docName];
        if (upToSeq !== undefined) {
          deleteSql += ' AND seq <= ?';
          deleteParams.push(upToSeq);
        }
        const [written] = await driver.batch([
          {
            sql:
              `INSERT OR REPLACE INTO docs (doc_name, snapshot)${NL}` +
              'SELECT ?, ? WHERE (SELECT snapshot FROM docs WHERE doc_name = ?) IS ?',
            params: [docName, merged, docName, stored],
          },
          { sql: deleteSql, params: deleteParams },
        ]);
        if (written === 1) return;
      }
      throw new CodedError<StorageErrorCode>(
        'compaction_abandoned',
        `SQLite : compaction de « ${docName} » abandonnée (snapshot réécrit en continu)`,
      );
    });
  }

  async docStats(docName: string): Promise<{ updates: number; bytes: number }> {
    const rows = await this.db.read(
      'SELECT COUNT(*) AS updates, COALESCE(SUM(length(data)), 0) AS bytes FROM updates WHERE doc_name = ?',
      [docName],
    );
    const row = rows[0];
    return row ? { updates: readNumber(row, 'updates'), bytes: readNumber(row, 'bytes') } : { updates: 0, bytes: 0 };
  }

  async deleteDocs(docNames: readonly string[]): Promise<void> {
    if (docNames.length === 0) return;
    const statements: SqlStatement[] = [];
    for (const piece of chunks(docNames)) {
      for (const table of DOC_TABLES) {
        statements.push({ sql: `DELETE FROM ${table} WHERE doc_name IN (${placeholders(piece.length)})`, params: piece });
      }
    }
    await this.db.write(statements);
  }

  dropOutbox(projectId: string, docName?: string): Promise<void> {
    return this.db.write([
      docName === undefined
        ? { sql: 'DELETE FROM outbox WHERE project_id = ?', params: [projectId] }
        : { sql: 'DELETE FROM outbox WHERE project_id = ? AND doc_name = ?', params: [projectId, docName] },
    ]);
  }

  async listProjects(): Promise<ProjectRecord[]> {
    const rows = await this.db.read('SELECT record FROM projects');
    return rows.map((row) => readJson<ProjectRecord>(row, 'record')).sort(byUpdatedAtDesc);
  }

  async getProject(id: string): Promise<ProjectRecord | undefined> {
    const rows = await this.db.read('SELECT record FROM projects WHERE id = ?', [id]);
    return rows[0] ? readJson<ProjectRecord>(rows[0], 'record') : undefined;
  }

  putProject(record: ProjectRecord): Promise<void> {
    return this.db.write([
      {
        sql: 'INSERT OR REPLACE INTO projects (id, updated_at, record) VALUES (?, ?, ?)',
        params: [record.id, record.updatedAt, JSON.stringify(record)],
      },
    ]);
  }

  deleteProject(id: string): Promise<void> {
    return this.db.write([{ sql: 'DELETE FROM projects WHERE id = ?', params: [id] }]);
  }

  addWritingDay(entry: WritingDayRecord): Promise<void> {
    // The engine adds, with no read first, so two additions never lose one another.
    return this.db.write([
      {
        sql:
          `INSERT INTO writing_days (day, project_id, words, seconds) VALUES (?, ?, ?, ?)${NL}` +
          `ON CONFLICT (day, project_id) DO UPDATE SET${NL}` +
          'words = words + excluded.words, seconds = seconds + excluded.seconds',
        params: [entry.day, entry.projectId, entry.words, entry.seconds],
      },
    ]);
  }

  async writingDays(from: string, to: string, projectId?: string): Promise<WritingDayRecord[]> {
    let sql = 'SELECT day, project_id, words, seconds FROM writing_days WHERE day BETWEEN ? AND ?';
    const params: SqlValue[] = [from, to];
    if (projectId !== undefined) {
      sql += ' AND project_id = ?';
      params.push(projectId);
    }
    const rows = await this.db.read(sql, params);
    return rows
      .map((row) => ({
        day: readText(row, 'day'),
        projectId: readText(row, 'project_id'),
        words: readNumber(row, 'words'),
        seconds: readNumber(row, 'seconds'),
      }))
      .sort(compareWritingDays);
  }

  async getSetting<T = unknown>(key: string): Promise<T | undefined> {
    const rows = await this.db.read('SELECT value FROM settings WHERE key = ?', [key]);
    const text = rows[0] ? readTextOrNull(rows[0], 'value') : null;
    return text === null ? undefined : (JSON.parse(text) as T);
  }

  setSetting(key: string, value: unknown): Promise<void> {
    const text: string | undefined = JSON.stringify(value);
    return this.db.write([
      { sql: 'INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', params: [key, text ?? null] },
    ]);
  }

  async outboxSize(projectId?: string): Promise<number> {
    const rows =
      projectId === undefined
        ? await this.db.read('SELECT COUNT(*) AS count FROM outbox')
        : await this.db.read('SELECT COUNT(*) AS count FROM outbox WHERE project_id = ?', [projectId]);
    return rows[0] ? readNumber(rows[0], 'count') : 0;
  }

  /**
   * The engine bounds the read, so a large outbox is never loaded whole: a
   * first statement lists the write numbers and sizes of at most `limit`
   * entries, the common stop rule cuts that list, and a second one reads the
   * entries kept, by their range of write numbers. Both are plain index
   * walks; ranking whole rows by window functions cost ten times more.
   * Each answer is one row (see `outbox-page.ts`).
   */
  outboxEntries(options: OutboxOptions = {}): Promise<OutboxItem[]> {
    const { projectId, limit, maxBytes, after } = options;
    // "" is a project of its own: the entries attached to none.
    const ofProject = projectId !== undefined ? ['project_id = ?'] : [];
    const projectParams: SqlValue[] = projectId !== undefined ? [projectId] : [];
    return this.db.run(async (driver) => {
      const conditions = [...ofProject];
      const params = [...projectParams];
      // An entry gone from the outbox compares with NULL: the read ends there.
      if (after !== undefined) {
        conditions.push('seq > (SELECT seq FROM outbox WHERE id = ?)');
        params.push(after);
      }
      params.push(limit ?? -1);
      const page = `FROM outbox${where(conditions)} ORDER BY seq LIMIT ?`;
      if (maxBytes === undefined) {
        const rows = await driver.select(outboxPageSql(`SELECT ${OUTBOX_COLUMNS} ${page}`, projectId === undefined), params);
        return takeBounded(readOutboxPage(rows[0], projectId), options);
      }
      const sized = await driver.select(outboxSizesSql(`SELECT seq, data ${page}`), params);
      const range = boundedRange(sized[0], options);
      if (range === null) return [];
      const rows = await driver.select(
        outboxPageSql(`SELECT ${OUTBOX_COLUMNS} FROM outbox${where([...ofProject, 'seq BETWEEN ? AND ?'])} ORDER BY seq`, projectId === undefined),
        [...projectParams, range.first, range.last],
      );
      return takeBounded(readOutboxPage(rows[0], projectId), options);
    });
  }

  async ackOutbox(ids: readonly string[]): Promise<void> {
    if (ids.length === 0) return;
    await this.db.write(
      chunks(ids).map((piece) => ({ sql: `DELETE FROM outbox WHERE id IN (${placeholders(piece.length)})`, params: piece })),
    );
  }

  /** One index walk over the project's write numbers; no id travels. */
  async ackOutboxRun({ projectId, docName, first, last }: OutboxRun): Promise<void> {
    if (first > last) return;
    await this.db.write([
      { sql: 'DELETE FROM outbox WHERE project_id = ? AND seq BETWEEN ? AND ? AND doc_name = ?', params: [projectId, first, last, docName] },
    ]);
  }

  async getCursor(projectId: string): Promise<SyncCursor> {
    const rows = await this.db.read('SELECT seq, etag FROM cursors WHERE project_id = ?', [projectId]);
    const row = rows[0];
    return row ? { seq: readNumber(row, 'seq'), etag: readTextOrNull(row, 'etag') } : { seq: 0, etag: null };
  }

  setCursor(projectId: string, cursor: SyncCursor): Promise<void> {
    return this.db.write([
      {
        sql: 'INSERT OR REPLACE INTO cursors (project_id, seq, etag) VALUES (?, ?, ?)',
        params: [projectId, cursor.seq, cursor.etag],
      },
    ]);
  }

  getBase(docName: string): Promise<Uint8Array | null> {
    return this.db.run(async (driver) => {
      const rows = await driver.select('SELECT state FROM sync_bases WHERE doc_name = ?', [docName]);
      if (!rows[0]) return null;
      const state = readBlob(rows[0], 'state');
      const appended = await driver.select('SELECT data FROM sync_base_updates WHERE doc_name = ? ORDER BY seq', [docName]);
      if (appended.length === 0) return state;
      const { mergeBase } = await loadMerge();
      return mergeBase(state, appended.map((row) => readBlob(row, 'data')));
    });
  }

  setBase(docName: string, state: Uint8Array): Promise<void> {
    return this.db.write([
      { sql: 'INSERT OR REPLACE INTO sync_bases (doc_name, state) VALUES (?, ?)', params: [docName, ownBytes(state)] },
      { sql: 'DELETE FROM sync_base_updates WHERE doc_name = ?', params: [docName] },
    ]);
  }

  async appendBase(docName: string, given: Uint8Array): Promise<boolean> {
    const update = ownBytes(given);
    // Only onto a stored base, checked in the same statement: a change alone is no base.
    const [added] = await this.db.run((driver) =>
      driver.batch([
        {
          sql: `INSERT INTO sync_base_updates (doc_name, data)${NL}SELECT ?, ? WHERE EXISTS (SELECT 1 FROM sync_bases WHERE doc_name = ?)`,
          params: [docName, update, docName],
        },
      ]),
    );
    return added === 1;
  }

  async listActions(): Promise<SyncAction[]> {
    const rows = await this.db.read('SELECT action FROM actions ORDER BY ord');
    return rows.map((row) => actionFromJson(readText(row, 'action')));
  }

  addAction(action: SyncAction): Promise<void> {
    // Deleted then inserted: a replaced action takes a new ord and moves to the end.
    return this.db.write([
      { sql: 'DELETE FROM actions WHERE id = ?', params: [action.id] },
      { sql: 'INSERT INTO actions (id, action) VALUES (?, ?)', params: [action.id, actionToJson(action)] },
    ]);
  }

  removeAction(id: string): Promise<void> {
    return this.db.write([{ sql: 'DELETE FROM actions WHERE id = ?', params: [id] }]);
  }

  async listConflicts(projectId?: string): Promise<StoredConflict[]> {
    const rows =
      projectId === undefined
        ? await this.db.read('SELECT record FROM conflicts')
        : await this.db.read('SELECT record FROM conflicts WHERE project_id = ?', [projectId]);
    return rows.map((row) => readJson<StoredConflict>(row, 'record')).sort(compareConflicts);
  }

  putConflict(conflict: StoredConflict): Promise<void> {
    return this.db.write([
      {
        sql: 'INSERT OR REPLACE INTO conflicts (id, project_id, record) VALUES (?, ?, ?)',
        params: [conflict.id, conflict.projectId, JSON.stringify(conflict)],
      },
    ]);
  }

  putAsset(record: AssetRecord): Promise<void> {
    const statements: SqlStatement[] = [
      {
        sql:
          `INSERT OR REPLACE INTO assets (id, project_id, kind, name, mime, size, uploaded, created_at)${NL}` +
          'VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
        params: [
          record.id,
          record.projectId,
          record.kind,
          record.name,
          record.mime,
          record.size,
          record.uploaded ? 1 : 0,
          record.createdAt,
        ],
      },
      record.data
        ? {
            sql: 'INSERT OR REPLACE INTO asset_data (id, data) VALUES (?, ?)',
            params: [record.id, ownBytes(record.data)],
          }
        : { sql: 'DELETE FROM asset_data WHERE id = ?', params: [record.id] },
    ];
    return this.db.write(statements);
  }

  getAsset(id: string): Promise<AssetRecord | undefined> {
    return this.db.run(async (driver) => {
      const cards = await driver.select('SELECT * FROM assets WHERE id = ?', [id]);
      if (!cards[0]) return undefined;
      const card = readAsset(cards[0]);
      const data = await driver.select('SELECT data FROM asset_data WHERE id = ?', [id], { largeValues: true });
      return { ...card, data: data[0] ? readBlob(data[0], 'data') : null };
    });
  }

  async listAssets(options: ListAssetsOptions = {}): Promise<AssetRecord[]> {
    const conditions: string[] = [];
    const params: SqlValue[] = [];
    if (options.projectId !== undefined) {
      conditions.push('project_id = ?');
      params.push(options.projectId);
    }
    if (options.pendingUpload !== undefined) {
      conditions.push('uploaded = ?');
      params.push(options.pendingUpload ? 0 : 1);
    }
    const where = conditions.length > 0 ? ` WHERE ${conditions.join(' AND ')}` : '';
    const rows = await this.db.read(`SELECT * FROM assets${where}`, params);
    return rows.map(readAsset).sort(compareAssets);
  }

  markAssetUploaded(id: string): Promise<void> {
    return this.db.write([{ sql: 'UPDATE assets SET uploaded = 1 WHERE id = ?', params: [id] }]);
  }

  deleteAsset(id: string): Promise<void> {
    return this.db.write([
      { sql: 'DELETE FROM assets WHERE id = ?', params: [id] },
      { sql: 'DELETE FROM asset_data WHERE id = ?', params: [id] },
    ]);
  }

  async getSearchIndex(projectId: string): Promise<string[] | undefined> {
    // A write finishing meanwhile removes the generation being read: read again once.
    for (let attempt = 0; attempt < 2; attempt += 1) {
      const heads = await this.db.read(
        'SELECT generation, count, text FROM search_index_pieces WHERE project_id = ? AND n = 0',
        [projectId],
      );
      const head = heads[0];
      if (!head) {
        const rows = await this.db.read('SELECT json FROM search_indexes WHERE project_id = ?', [projectId]);
        return rows[0] ? [readText(rows[0], 'json')] : undefined;
      }
      const generation = readText(head, 'generation');
      const count = readNumber(head, 'count');
      const pieces = [readText(head, 'text')];
      // One piece per read: each answer stays a few megabytes at most.
      for (let n = 1; n < count; n += 1) {
        const rows = await this.db.read(
          'SELECT text FROM search_index_pieces WHERE project_id = ? AND generation = ? AND n = ?',
          [projectId, generation, n],
        );
        if (!rows[0]) break;
        pieces.push(readText(rows[0], 'text'));
      }
      if (pieces.length === count) return pieces;
    }
    return undefined;
  }

  /**
   * Written in several transactions of bounded size, so that no command
   * carries the whole index; the first piece goes last and makes the new
   * generation the index, removing the others. A write cut short leaves
   * pieces no head names, removed by the next one.
   */
  async setSearchIndex(projectId: string, pieces: readonly string[]): Promise<void> {
    if (pieces.length === 0) return this.deleteSearchIndex(projectId);
    const generation = outboxId();
    const insert = (n: number): SqlStatement => ({
      sql: 'INSERT INTO search_index_pieces (project_id, generation, n, count, text) VALUES (?, ?, ?, ?, ?)',
      params: [projectId, generation, n, pieces.length, pieces[n]!],
    });
    let batch: SqlStatement[] = [];
    let size = 0;
    try {
      for (let n = 1; n < pieces.length; n += 1) {
        batch.push(insert(n));
        size += pieces[n]!.length;
        if (size < SEARCH_BATCH_CHARS) continue;
        await this.db.write(batch);
        batch = [];
        size = 0;
      }
      await this.db.write([
        ...batch,
        insert(0),
        { sql: 'DELETE FROM search_index_pieces WHERE project_id = ? AND generation <> ?', params: [projectId, generation] },
        { sql: 'DELETE FROM search_indexes WHERE project_id = ?', params: [projectId] },
      ]);
    } catch (error) {
      await this.db
        .write([{ sql: 'DELETE FROM search_index_pieces WHERE project_id = ? AND generation = ?', params: [projectId, generation] }])
        // Only tidies the half-written generation, which nothing reads: the write’s failure is the one thrown.
        .catch(() => undefined);
      throw error;
    }
  }

  deleteSearchIndex(projectId: string): Promise<void> {
    return this.db.write([
      { sql: 'DELETE FROM search_indexes WHERE project_id = ?', params: [projectId] },
      { sql: 'DELETE FROM search_index_pieces WHERE project_id = ?', params: [projectId] },
    ]);
  }

  async usage(): Promise<number> {
    // length() counts bytes of a BLOB and characters of a text.
    const sums = [
      ['snapshot', 'docs'],
      ['data', 'updates'],
      ['data', 'outbox'],
      ['state', 'sync_bases'],
      ['data', 'sync_base_updates'],
      ['data', 'asset_data'],
      ['json', 'search_indexes'],
      ['text', 'search_index_pieces'],
    ].map(([col, table]) => `(SELECT COALESCE(SUM(length(${col})), 0) FROM ${table})`);
    const rows = await this.db.read(`SELECT ${sums.join(' + ')} AS bytes`);
    return rows[0] ? readNumber(rows[0], 'bytes') : 0;
  }

  close(): void {
    this.db.close();
  }

  destroy(): Promise<void> {
    return this.db.destroy();
  }
}
