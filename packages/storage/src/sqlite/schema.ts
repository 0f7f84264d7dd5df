import { CodedError } from '@ombrail/core';
import type { StorageErrorCode } from '../types';
import type { SqlDriver } from './driver';

/**
 * Schema steps: entry i takes a database from version i to i + 1. A published
 * entry never changes, and every statement may be run twice harmlessly, so a
 * step replayed after an interruption breaks nothing.
 */
export const MIGRATIONS: readonly (readonly string[])[] = [
  [
    'CREATE TABLE IF NOT EXISTS docs (doc_name TEXT PRIMARY KEY NOT NULL, snapshot BLOB NOT NULL)',
    'CREATE TABLE IF NOT EXISTS updates (seq INTEGER PRIMARY KEY AUTOINCREMENT, doc_name TEXT NOT NULL, data BLOB NOT NULL)',
    'CREATE INDEX IF NOT EXISTS updates_doc_seq ON updates (doc_name, seq)',
    'CREATE TABLE IF NOT EXISTS outbox (id TEXT PRIMARY KEY NOT NULL, seq INTEGER NOT NULL, doc_name TEXT NOT NULL, ' +
      'project_id TEXT NOT NULL, data BLOB NOT NULL, hlc TEXT NOT NULL, created_at INTEGER NOT NULL)',
    'CREATE INDEX IF NOT EXISTS outbox_seq ON outbox (seq)',
    'CREATE INDEX IF NOT EXISTS outbox_project_seq ON outbox (project_id, seq)',
    'CREATE INDEX IF NOT EXISTS outbox_doc ON outbox (doc_name)',
    'CREATE TABLE IF NOT EXISTS cursors (project_id TEXT PRIMARY KEY NOT NULL, seq INTEGER NOT NULL, etag TEXT)',
    'CREATE TABLE IF NOT EXISTS sync_bases (doc_name TEXT PRIMARY KEY NOT NULL, state BLOB NOT NULL)',
    'CREATE TABLE IF NOT EXISTS actions (ord INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, action TEXT NOT NULL)',
    'CREATE TABLE IF NOT EXISTS conflicts (id TEXT PRIMARY KEY NOT NULL, project_id TEXT NOT NULL, record TEXT NOT NULL)',
    'CREATE INDEX IF NOT EXISTS conflicts_project ON conflicts (project_id)',
    'CREATE TABLE IF NOT EXISTS projects (id TEXT PRIMARY KEY NOT NULL, updated_at INTEGER NOT NULL, record TEXT NOT NULL)',
    'CREATE TABLE IF NOT EXISTS writing_days (day TEXT NOT NULL, project_id TEXT NOT NULL, words INTEGER NOT NULL, ' +
      'seconds INTEGER NOT NULL, PRIMARY KEY (day, project_id))',
    'CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT)',
    'CREATE TABLE IF NOT EXISTS assets (id TEXT PRIMARY KEY NOT NULL, project_id TEXT NOT NULL, kind TEXT NOT NULL, ' +
      'name TEXT NOT NULL, mime TEXT NOT NULL, size INTEGER NOT NULL, uploaded INTEGER NOT NULL, created_at INTEGER NOT NULL)',
    'CREATE INDEX IF NOT EXISTS assets_project_uploaded ON assets (project_id, uploaded)',
    'CREATE INDEX IF NOT EXISTS assets_uploaded ON assets (uploaded)',
    'CREATE TABLE IF NOT EXISTS asset_data (id TEXT PRIMARY KEY NOT NULL, data BLOB NOT NULL)',
    'CREATE TABLE IF NOT EXISTS search_indexes (project_id TEXT PRIMARY KEY NOT NULL, json TEXT NOT NULL)',
  ],
  // Every outbox row a push acknowledges is taken out of each index too: a
  // day of offline typing is tens of thousands of rows. The engine reads one
  // project's outbox in write order (outbox_project_seq) and acknowledges by
  // id; the write-order index over all projects and the index by document
  // served only rare reads (the whole outbox, a document forgotten), which
  // walk the table instead.
  ['DROP INDEX IF EXISTS outbox_seq', 'DROP INDEX IF EXISTS outbox_doc'],
  // A project's search index is stored as several texts, each sent and
  // written on its own: one text of many megabytes held the page while it
  // was assembled and sent. The texts of one write share a generation, and
  // its piece 0, written last with the others gone, makes it the index.
  // search_indexes keeps the indexes stored as one text until rewritten.
  [
    'CREATE TABLE IF NOT EXISTS search_index_pieces (project_id TEXT NOT NULL, generation TEXT NOT NULL, ' +
      'n INTEGER NOT NULL, count INTEGER NOT NULL, text TEXT NOT NULL, PRIMARY KEY (project_id, generation, n))',
  ],
  // A common base takes each change the server confirms as a row of its
  // own; its state is written again only once those rows weigh as much as
  // it. Rewritten whole at every push, it cost what the whole document
  // weighs several times a minute while a writer typed online.
  [
    'CREATE TABLE IF NOT EXISTS sync_base_updates (seq INTEGER PRIMARY KEY AUTOINCREMENT, doc_name TEXT NOT NULL, data BLOB NOT NULL)',
    'CREATE INDEX IF NOT EXISTS sync_base_updates_doc ON sync_base_updates (doc_name, seq)',
  ],
];

export const SQLITE_SCHEMA_VERSION = MIGRATIONS.length;

/** The database's `user_version`: 0 for a new database. */
export async function schemaVersion(driver: SqlDriver): Promise<number> {
  const rows = await driver.select('PRAGMA user_version');
  const version = rows[0]?.['user_version'];
  return typeof version === 'number' ? version : 0;
}

/**
 * Brings the database to the current schema. A database made by a later
 * program is refused rather than read wrongly, and nothing is written to it.
 * Each step and its new version travel in one transaction, so a failed step
 * leaves the old version and no half-made schema.
 */
export async function migrate(driver: SqlDriver): Promise<void> {
  const current = await schemaVersion(driver);
  if (current > SQLITE_SCHEMA_VERSION) {
    throw new CodedError<StorageErrorCode>(
      'schema_too_new',
      `Base SQLite en version ${current}, plus récente que ce code (${SQLITE_SCHEMA_VERSION})`,
    );
  }
  for (let version = current; version < SQLITE_SCHEMA_VERSION; version += 1) {
    const steps = MIGRATIONS[version] ?? [];
    await driver.batch([...steps.map((sql) => ({ sql })), { sql: `PRAGMA user_version = ${version + 1}` }]);
  }
}
