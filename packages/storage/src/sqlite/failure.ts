/**
 * What a failure of the local database means for the writer, read from the
 * error a store operation rejected with (a native command's `code` and
 * `message`, or the store's own coded error). Only what the database itself
 * causes is named; anything else is null and stays a general error.
 *
 * - `damaged`: the file is there but its content cannot be read: SQLite finds
 *   it malformed or not a database at all, or a table of the schema is gone.
 * - `newer`: a later version of the program made it; the file is sound.
 * - `unreachable`: the file cannot be opened or written (a folder in its
 *   place, no permission, a failing disk).
 */
export type StorageFailureKind = 'damaged' | 'newer' | 'unreachable';

// SQLite's own texts (sqlite3_errstr), the same in every release.
const DAMAGED = /database disk image is malformed|malformed database schema|file is not a database|^no such table\b/;
const UNREACHABLE = /unable to open database file|attempt to write a readonly database|disk I\/O error/;

export function storageFailureKind(error: unknown): StorageFailureKind | null {
  if (typeof error !== 'object' || error === null) return null;
  const { code, message } = error as { code?: unknown; message?: unknown };
  if (code === 'schema_too_new') return 'newer';
  if (code === 'db_open_failed') return 'unreachable';
  if (code !== 'sql_error' || typeof message !== 'string') return null;
  if (DAMAGED.test(message)) return 'damaged';
  if (UNREACHABLE.test(message)) return 'unreachable';
  return null;
}
