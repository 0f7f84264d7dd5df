// Where the account server keeps its state: one SQLite database in its
// folder (or in memory for tests), one table per kind of thing, and the
// files writers upload beside it.
//
// A route module gets the store from the account server (its host's
// `store`) and declares its tables once, when it is made. Adding a kind of
// thing takes one line:
//
//   const invitations = store.table<Invitation>('invitations', {
//     key: 'id',                                            // or (row) => `${row.a}|${row.b}`
//     columns: { projectId: 'TEXT', token: 'TEXT' },        // the fields rows are found by
//   });                                                     // (`indexes: [['a', 'b']]` for pairs)
//
// A row is kept as JSON beside its key and its columns; each column is
// indexed and may be used in `where`/`first`/`count`/`deleteWhere` (equality)
// or in `select`'s SQL condition. A column added to an existing table later
// is filled in from the rows already kept. A row handed out is a copy:
// change it, then `put` it back. Files go to `store.files`, never into a
// row as text; `blob` keeps one Buffer field of a row in a BLOB column.
//
// The server runs each request in `store.transaction`, so a request's
// writes land together or not at all, and an answer is only sent once they
// are on disk.
import { closeSync, existsSync, fsyncSync, mkdirSync, openSync, readdirSync, readFileSync, renameSync, rmSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import Database from 'better-sqlite3';

export type ColumnType = 'TEXT' | 'INTEGER' | 'REAL';

export interface TableLayout<T> {
  /** The field, or a function of the row, that names it uniquely in its table. */
  key: (keyof T & string) | ((row: T) => string);
  /** Fields rows are looked up by, with their SQL type. */
  columns?: Partial<Record<keyof T & string, ColumnType>>;
  /** Indexes over several columns, for lookups that name them together. */
  indexes?: (keyof T & string)[][];
  /** A Buffer field kept as a BLOB rather than in the row's JSON. */
  blob?: keyof T & string;
}

type Value = string | number | bigint | Buffer | null;

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;

function identifier(name: string): string {
  if (!IDENTIFIER.test(name)) throw new Error(`not a table or column name: ${name}`);
  return `"${name}"`;
}

/** A column's value as SQLite takes it: booleans as 0 and 1, nothing as NULL. */
function sqlValue(value: unknown): Value {
  if (value === undefined || value === null) return null;
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (typeof value === 'string' || typeof value === 'number' || typeof value === 'bigint' || Buffer.isBuffer(value)) return value;
  throw new Error(`a column holds text or numbers, not ${typeof value}`);
}

export class Table<T extends object> {
  private readonly name: string;
  private readonly keyOf: (row: T) => string;
  private readonly columns: string[];
  private readonly blob: string | undefined;
  private readonly statements = new Map<string, Database.Statement>();

  constructor(
    private readonly db: Database.Database,
    name: string,
    layout: TableLayout<T>,
  ) {
    this.name = identifier(name);
    const key = layout.key;
    this.keyOf = typeof key === 'function' ? key : (row) => String(row[key]);
    this.columns = Object.keys(layout.columns ?? {});
    this.blob = layout.blob;
    const types = layout.columns as Record<string, ColumnType> | undefined;
    db.exec(`CREATE TABLE IF NOT EXISTS ${this.name} (key TEXT PRIMARY KEY NOT NULL, body TEXT NOT NULL, blob BLOB)`);
    const present = new Set((db.prepare(`PRAGMA table_info(${this.name})`).all() as { name: string }[]).map((column) => column.name));
    for (const column of this.columns) {
      const type = types![column]!;
      if (!['TEXT', 'INTEGER', 'REAL'].includes(type)) throw new Error(`not a column type: ${type}`);
      if (!present.has(column)) {
        db.exec(`ALTER TABLE ${this.name} ADD COLUMN ${identifier(column)} ${type}`);
        db.prepare(`UPDATE ${this.name} SET ${identifier(column)} = json_extract(body, ?)`).run(`$.${column}`);
      }
      db.exec(`CREATE INDEX IF NOT EXISTS ${identifier(`${name}_${column}`)} ON ${this.name} (${identifier(column)})`);
    }
    for (const columns of layout.indexes ?? []) {
      for (const column of columns) if (!this.columns.includes(column)) throw new Error(`${name} has no column ${column}`);
      db.exec(`CREATE INDEX IF NOT EXISTS ${identifier([name, ...columns].join('_'))} ON ${this.name} (${columns.map(identifier).join(', ')})`);
    }
  }

  get(key: string): T | undefined {
    const row = this.statement(`SELECT body, blob FROM ${this.name} WHERE key = ?`).get(key) as Stored | undefined;
    return row && this.read(row);
  }

  has(key: string): boolean {
    return this.statement(`SELECT 1 FROM ${this.name} WHERE key = ?`).get(key) !== undefined;
  }

  /** Every row, oldest first. */
  all(): T[] {
    return this.select('1');
  }

  /** Rows whose columns equal `match`, oldest first. */
  where(match: Partial<T>): T[] {
    const [condition, values] = this.condition(match);
    return this.select(condition, ...values);
  }

  first(match: Partial<T>): T | undefined {
    const [condition, values] = this.condition(match);
    return this.select(`${condition} LIMIT 1`, ...values)[0];
  }

  count(match: Partial<T> = {}): number {
    const [condition, values] = this.condition(match);
    return (this.statement(`SELECT count(*) AS n FROM ${this.name} WHERE ${condition}`).get(...values) as { n: number }).n;
  }

  /**
   * Rows by an SQL condition over the columns and `key`, with `?` for each value; the
   * condition is the server's own text, never a caller's. Oldest first
   * unless it says its own ORDER BY.
   */
  select(condition: string, ...values: unknown[]): T[] {
    const ordered = /\bORDER BY\b/i.test(condition) ? condition : condition.replace(/(\bLIMIT\b.*)?$/i, (limit) => ` ORDER BY rowid ${limit}`);
    const rows = this.statement(`SELECT body, blob FROM ${this.name} WHERE ${ordered}`).all(...values.map(sqlValue)) as Stored[];
    return rows.map((row) => this.read(row));
  }

  /** Keeps `row`, replacing the one with its key; a replaced row keeps its place in the order. */
  put(row: T): T {
    const columns = this.columns.map(identifier);
    const record = { ...row } as Record<string, unknown>;
    const blob = this.blob === undefined ? null : sqlValue(record[this.blob]);
    if (this.blob !== undefined) delete record[this.blob];
    const sets = ['body = excluded.body', 'blob = excluded.blob', ...columns.map((column) => `${column} = excluded.${column}`)].join(', ');
    this.statement(
      `INSERT INTO ${this.name} (key, body, blob${columns.map((column) => `, ${column}`).join('')}) VALUES (?, ?, ?${', ?'.repeat(columns.length)}) ON CONFLICT(key) DO UPDATE SET ${sets}`,
    ).run(this.keyOf(row), JSON.stringify(record), blob, ...this.columns.map((column) => sqlValue((row as Record<string, unknown>)[column])));
    return row;
  }

  delete(key: string): void {
    this.statement(`DELETE FROM ${this.name} WHERE key = ?`).run(key);
  }

  deleteWhere(match: Partial<T>): void {
    const [condition, values] = this.condition(match);
    this.statement(`DELETE FROM ${this.name} WHERE ${condition}`).run(...values);
  }

  private condition(match: Partial<T>): [string, Value[]] {
    const entries = Object.entries(match);
    for (const [column] of entries) if (!this.columns.includes(column)) throw new Error(`${this.name} has no column ${column}`);
    if (entries.length === 0) return ['1', []];
    return [entries.map(([column]) => `${identifier(column)} IS ?`).join(' AND '), entries.map(([, value]) => sqlValue(value))];
  }

  private read(row: Stored): T {
    const value = JSON.parse(row.body) as Record<string, unknown>;
    if (this.blob !== undefined && row.blob !== null) value[this.blob] = row.blob;
    return value as T;
  }

  private statement(sql: string): Database.Statement {
    let statement = this.statements.get(sql);
    if (!statement) {
      statement = this.db.prepare(sql);
      this.statements.set(sql, statement);
    }
    return statement;
  }
}

interface Stored {
  body: string;
  blob: Buffer | null;
}

/**
 * Uploaded files, each under a name the server makes up: a caller's id or
 * file name never reaches a path. On disk, a file is complete and synced
 * before the row that names it is written; in memory for tests.
 */
export class FileStore {
  private readonly memory = new Map<string, Buffer>();

  constructor(private readonly folder: string | null) {
    if (!folder) return;
    mkdirSync(folder, { recursive: true });
    // A file still being written when the server was stopped: no row names it.
    for (const name of readdirSync(folder)) if (name.endsWith('.part')) rmSync(join(folder, name), { force: true });
  }

  /** Keeps `data` and gives the name to read it back by. */
  put(data: Buffer): string {
    const name = randomBytes(16).toString('hex');
    if (!this.folder) {
      this.memory.set(name, data);
      return name;
    }
    const path = join(this.folder, name);
    const temporary = `${path}.part`;
    const fd = openSync(temporary, 'w');
    try {
      for (let at = 0; at < data.byteLength; ) at += writeSync(fd, data, at);
      fsyncSync(fd);
    } finally {
      closeSync(fd);
    }
    renameSync(temporary, path);
    // The rename itself reaches the disk before the row that names the file.
    const folderFd = openSync(this.folder, 'r');
    try {
      fsyncSync(folderFd);
    } finally {
      closeSync(folderFd);
    }
    return name;
  }

  get(name: string): Buffer | undefined {
    if (!/^[0-9a-f]{32}$/.test(name)) return undefined;
    if (!this.folder) return this.memory.get(name);
    const path = join(this.folder, name);
    return existsSync(path) ? readFileSync(path) : undefined;
  }
}

export class Store {
  readonly files: FileStore;
  private readonly db: Database.Database;

  /** A database in `folder`, or in memory without one. */
  constructor(folder?: string) {
    if (folder) mkdirSync(folder, { recursive: true });
    this.db = new Database(folder ? join(folder, 'account-server.sqlite') : ':memory:');
    // WAL lets a commit append and sync one file; FULL syncs it at every
    // commit, so an answered request outlives a crash or a power cut, not
    // only the server's own end.
    this.db.pragma('journal_mode = WAL');
    this.db.pragma('synchronous = FULL');
    this.db.exec('CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)');
    this.files = new FileStore(folder ? join(folder, 'files') : null);
  }

  table<T extends object>(name: string, layout: TableLayout<T>): Table<T> {
    return new Table<T>(this.db, name, layout);
  }

  /** Runs `work` as one transaction: all its writes are kept, or none if it throws. */
  transaction<R>(work: () => R): R {
    return this.db.transaction(work)();
  }

  /** A small named value of the store itself, such as a migration done. */
  meta(name: string): string | undefined {
    return (this.db.prepare('SELECT value FROM meta WHERE name = ?').get(name) as { value: string } | undefined)?.value;
  }

  setMeta(name: string, value: string): void {
    this.db.prepare('INSERT INTO meta (name, value) VALUES (?, ?) ON CONFLICT(name) DO UPDATE SET value = excluded.value').run(name, value);
  }

  /** "ok" when the database file is sound. */
  integrityCheck(): string {
    return String(this.db.pragma('integrity_check', { simple: true }));
  }

  close(): void {
    if (this.db.open) this.db.close();
  }
}
