import { base64ToBytes, bytesToBase64, CodedError } from '@ombrail/core';
import type { SqlRow, SqlValue } from '@ombrail/storage';
import type { WireValue } from '../../../../desktop/bridge/bridge';

/** The single key of a blob crossing the command seam. */
export const BLOB_KEY = '$b64';

const unexpectedValue = (cause?: unknown) =>
  new CodedError('unexpected_value', 'SQLite : valeur inattendue du pilote', cause === undefined ? undefined : { cause });

/**
 * From this size on a blob goes to the bridge as bytes, which carries it
 * beside the call's text rather than as base64 inside it; a smaller one (a
 * keystroke's update) stays in the call's text, the quicker road for it.
 */
export const BYTES_FROM = 64 * 1024;

export function encodeValue(value: SqlValue): WireValue {
  if (value instanceof Uint8Array) return { [BLOB_KEY]: value.byteLength >= BYTES_FROM ? value : bytesToBase64(value) } as WireValue;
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
    // An answer asked for bytes holds its large blobs as they are.
    if (keys.length === 1 && keys[0] === BLOB_KEY && text instanceof Uint8Array) return text;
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
