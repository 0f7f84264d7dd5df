import { CodedError } from '@ombrail/core';
import type { SqlRow, SqlValue } from '@ombrail/storage';
import type { WireValue } from '../../../../desktop/bridge/bridge';

/** The single key of a blob crossing the command seam. */
export const BLOB_KEY = '$b64';

// Bytes go into the intermediate text this many at a time, so a blob of many
// megabytes never passes more arguments to one call than the stack holds.
const CHUNK = 0x8000;

const unexpectedValue = (cause?: unknown) =>
  new CodedError('unexpected_value', 'SQLite : valeur inattendue du pilote', cause === undefined ? undefined : { cause });

// The engine's own base64 of byte arrays, where it has one: one pass, no
// intermediate text.
type NativeBase64 = {
  toBase64?: (this: Uint8Array) => string;
};
type NativeFromBase64 = { fromBase64?: (text: string) => Uint8Array };

/** Standard base64 with padding. */
export function bytesToBase64(bytes: Uint8Array): string {
  const own = (bytes as Uint8Array & NativeBase64).toBase64;
  if (typeof own === 'function') return own.call(bytes);
  let binary = '';
  for (let start = 0; start < bytes.length; start += CHUNK) {
    binary += String.fromCharCode.apply(null, bytes.subarray(start, start + CHUNK) as unknown as number[]);
  }
  return btoa(binary);
}

/** The inverse of `bytesToBase64`; a text that is not base64 throws. */
export function base64ToBytes(text: string): Uint8Array {
  const own = (Uint8Array as unknown as NativeFromBase64).fromBase64;
  if (typeof own === 'function') return own(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Base64 for addresses: "-" and "_" in place of "+" and "/", no padding. */
export function bytesToBase64Url(bytes: Uint8Array): string {
  return bytesToBase64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export function encodeValue(value: SqlValue): WireValue {
  if (value instanceof Uint8Array) return { [BLOB_KEY]: bytesToBase64(value) } as { $b64: string };
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) throw new CodedError('non_finite_number', 'SQLite : nombre non fini');
    return value;
  }
  if (value === null || typeof value === 'string') return value;
  throw unexpectedValue();
}

export function decodeValue(value: unknown): SqlValue {
  if (value === null || typeof value === 'number' || typeof value === 'string') return value;
  if (typeof value === 'object' && !Array.isArray(value)) {
    const keys = Object.keys(value);
    const text = (value as Record<string, unknown>)[BLOB_KEY];
    if (keys.length === 1 && keys[0] === BLOB_KEY && typeof text === 'string') {
      try {
        return base64ToBytes(text);
      } catch (error) {
        throw unexpectedValue(error);
      }
    }
  }
  throw unexpectedValue();
}

/** One row of a `db_select` answer; column order is kept. */
export function decodeRow(row: unknown): SqlRow {
  if (typeof row !== 'object' || row === null || Array.isArray(row)) {
    throw new CodedError('unexpected_row', 'SQLite : ligne inattendue');
  }
  const out: SqlRow = {};
  for (const [column, value] of Object.entries(row)) out[column] = decodeValue(value);
  return out;
}
