import { CodedError } from '@ombrail/core';
import { ASSET_KINDS, type AssetKind, type AssetRecord, type StorageErrorCode } from '../types';
import type { SqlRow, SqlValue } from './driver';

// A column of an unexpected kind means a damaged database or a driver that
// does not conform: fail at once rather than pass a wrong value on.

function column(row: SqlRow, name: string): SqlValue {
  if (!(name in row)) throw new CodedError<StorageErrorCode>('bad_column', `SQLite : colonne « ${name} » absente`);
  return row[name] as SqlValue;
}

function wrongKind(name: string, expected: string): CodedError {
  return new CodedError<StorageErrorCode>('bad_column', `SQLite : colonne « ${name} » ${expected} attendue`);
}

export function readBlob(row: SqlRow, name: string): Uint8Array {
  const value = column(row, name);
  if (!(value instanceof Uint8Array)) throw wrongKind(name, 'BLOB');
  // A view on a larger buffer would keep that buffer alive and travel with it.
  const whole = value.byteOffset === 0 && value.byteLength === value.buffer.byteLength;
  return whole ? value : new Uint8Array(value);
}

export function readText(row: SqlRow, name: string): string {
  const value = column(row, name);
  if (typeof value !== 'string') throw wrongKind(name, 'TEXT');
  return value;
}

export function readTextOrNull(row: SqlRow, name: string): string | null {
  const value = column(row, name);
  if (value !== null && typeof value !== 'string') throw wrongKind(name, 'TEXT');
  return value;
}

export function readNumber(row: SqlRow, name: string): number {
  const value = column(row, name);
  if (typeof value !== 'number') throw wrongKind(name, 'INTEGER');
  return value;
}

export function readJson<T>(row: SqlRow, name: string): T {
  return JSON.parse(readText(row, name)) as T;
}

/** A file card from a row of `assets`, without its bytes. */
export function readAsset(row: SqlRow): AssetRecord {
  const kind = readText(row, 'kind');
  if (!(ASSET_KINDS as readonly string[]).includes(kind)) throw wrongKind('kind', 'nature de fichier connue');
  return {
    id: readText(row, 'id'),
    projectId: readText(row, 'project_id'),
    kind: kind as AssetKind,
    name: readText(row, 'name'),
    mime: readText(row, 'mime'),
    size: readNumber(row, 'size'),
    data: null,
    uploaded: readNumber(row, 'uploaded') === 1,
    createdAt: readNumber(row, 'created_at'),
  };
}

/** Lists bound into IN lists are cut to stay under the engine's limit on bound parameters. */
export const IN_LIST_PIECE = 500;

export function chunks<T>(items: readonly T[], size = IN_LIST_PIECE): T[][] {
  const pieces: T[][] = [];
  for (let i = 0; i < items.length; i += size) pieces.push(items.slice(i, i + size));
  return pieces;
}

export function placeholders(count: number): string {
  return Array.from({ length: count }, () => '?').join(', ');
}
