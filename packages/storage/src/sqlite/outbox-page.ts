import { CodedError, type OutboxItem } from '@ombrail/core';
import { outboxStop } from '../shared';
import type { OutboxBounds, StorageErrorCode } from '../types';
import type { SqlRow } from './driver';

// A page of the outbox travels as one row: each field of the entries as a
// JSON array, and the entries' update bytes end to end in one text. A day of
// offline typing is tens of thousands of entries of a few bytes each; one
// row per entry would cost the native side, the seam and the page far more
// than the bytes themselves (an object, a key per column and a base64 text
// per entry). Hexadecimal keeps every byte exactly, and one decode per page
// replaces one per entry.

/** What a page statement reads of each entry. */
export const OUTBOX_COLUMNS = 'seq, id, doc_name, project_id, data, hlc, created_at';

/** The write numbers and sizes of the entries `page` reads (`seq` and `data`, in write order). */
export function outboxSizesSql(page: string): string {
  return `SELECT json_group_array(seq) AS seqs, json_group_array(length(data)) AS sizes FROM (${page})`;
}

/**
 * The write numbers of the first and last entries the bounds keep, from an
 * answer of `outboxSizesSql`; null when they keep none.
 */
export function boundedRange(row: SqlRow | undefined, bounds: OutboxBounds): { first: number; last: number } | null {
  if (!row) return null;
  const seqs = arrayOf<number>(row, 'seqs', 'number');
  const sizes = arrayOf<number>(row, 'sizes', 'number', seqs.length);
  const stop = outboxStop(bounds);
  let taken = 0;
  while (taken < seqs.length && !stop({ update: { byteLength: sizes[taken]! } })) {
    // The range stands for the entries listed only when they come in write order.
    if (taken > 0 && seqs[taken]! <= seqs[taken - 1]!) throw damaged('seqs');
    taken += 1;
  }
  return taken === 0 ? null : { first: seqs[0]!, last: seqs[taken - 1]! };
}

/**
 * The aggregate over `page` (a statement reading `seq`, `id`, `doc_name`,
 * `project_id`, `data`, `hlc` and `created_at` in write order). Every array
 * is filled from the same rows in the same order, so they stay aligned; the
 * write numbers come along so the order is checked rather than assumed.
 */
export function outboxPageSql(page: string, withProjects: boolean): string {
  const projects = withProjects ? ', json_group_array(project_id) AS projects' : '';
  return (
    'SELECT json_group_array(seq) AS seqs, json_group_array(id) AS ids, json_group_array(doc_name) AS docs,' +
    ' json_group_array(hlc) AS hlcs, json_group_array(created_at) AS times,' +
    ` json_group_array(length(data)) AS sizes${projects}, group_concat(hex(data), '') AS data` +
    `\n  FROM (${page})`
  );
}

function damaged(detail: string): CodedError {
  return new CodedError<StorageErrorCode>('bad_column', `SQLite : page de la boîte d'envoi illisible (${detail})`);
}

function arrayOf<T>(row: SqlRow, name: string, kind: 'string' | 'number', length?: number): T[] {
  const text = row[name];
  if (typeof text !== 'string') throw damaged(name);
  let values: unknown;
  try {
    values = JSON.parse(text);
  } catch {
    throw damaged(name);
  }
  if (!Array.isArray(values) || (length !== undefined && values.length !== length)) throw damaged(name);
  for (const value of values) if (typeof value !== kind) throw damaged(name);
  return values as T[];
}

const HEX_DIGIT = new Int8Array(128).fill(-1);
for (let i = 0; i < 16; i += 1) {
  HEX_DIGIT['0123456789ABCDEF'.charCodeAt(i)] = i;
  HEX_DIGIT['0123456789abcdef'.charCodeAt(i)] = i;
}

/** The bytes a hexadecimal text spells; anything else than pairs of digits is refused. */
export function hexToBytes(text: string): Uint8Array {
  if (text.length % 2 !== 0) throw damaged('data');
  const out = new Uint8Array(text.length / 2);
  for (let i = 0; i < out.length; i += 1) {
    const high = text.charCodeAt(2 * i);
    const low = text.charCodeAt(2 * i + 1);
    const value = ((high < 128 ? HEX_DIGIT[high]! : -1) << 4) | (low < 128 ? HEX_DIGIT[low]! : -1);
    if (value < 0) throw damaged('data');
    out[i] = value;
  }
  return out;
}

/**
 * The entries of one page row, in write order. Each update is a view on the
 * page's one buffer: the entries of a page are read, sent and let go
 * together, and copying each would undo what the single row saves.
 */
export function readOutboxPage(row: SqlRow | undefined, projectId: string | undefined): OutboxItem[] {
  if (!row) return [];
  const seqs = arrayOf<number>(row, 'seqs', 'number');
  const count = seqs.length;
  if (count === 0) return [];
  const ids = arrayOf<string>(row, 'ids', 'string', count);
  const docs = arrayOf<string>(row, 'docs', 'string', count);
  const hlcs = arrayOf<string>(row, 'hlcs', 'string', count);
  const times = arrayOf<number>(row, 'times', 'number', count);
  const sizes = arrayOf<number>(row, 'sizes', 'number', count);
  const projects = projectId === undefined ? arrayOf<string>(row, 'projects', 'string', count) : null;
  const hex = row['data'];
  if (typeof hex !== 'string') throw damaged('data');
  const bytes = hexToBytes(hex);
  let total = 0;
  for (const size of sizes) total += size;
  // length() counts characters of a text: a row whose update is not a BLOB shows here.
  if (total !== bytes.byteLength) throw damaged('data');
  const entries: OutboxItem[] = new Array(count);
  let offset = 0;
  let ordered = true;
  // A page is mostly one document's entries: they share one name, and the
  // copies parsed for each die young instead of living as long as the entries.
  let docName = '';
  for (let i = 0; i < count; i += 1) {
    const size = sizes[i]!;
    if (docs[i] !== docName) docName = docs[i]!;
    entries[i] = {
      id: ids[i]!,
      docName,
      projectId: projects ? projects[i]! : projectId!,
      update: bytes.subarray(offset, offset + size),
      hlc: hlcs[i]!,
      createdAt: times[i]!,
      seq: seqs[i]!,
    };
    offset += size;
    if (i > 0 && seqs[i]! <= seqs[i - 1]!) ordered = false;
  }
  if (ordered) return entries;
  const order = entries.map((_, i) => i).sort((x, y) => seqs[x]! - seqs[y]!);
  return order.map((i) => entries[i]!);
}
