import type { OutboxItem, StoredConflict } from '@ombrail/core';
import type { AssetRecord, OutboxBounds, ProjectRecord, WritingDayRecord } from './types';

/**
 * The bytes in an array of their own. A view on a larger buffer would be
 * stored (or cloned) with the whole buffer, so it is copied.
 */
export function ownBytes(bytes: Uint8Array): Uint8Array {
  return new Uint8Array(bytes);
}

/** A new outbox entry id: a random UUID, or 32 hexadecimal digits where that is missing. */
export function outboxId(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

/**
 * A stop test for an outbox read, called once per entry in write order: an
 * entry stops the read when `limit` entries are taken, or when it would take
 * the total of update bytes past `maxBytes` (the first entry always passes).
 */
export function outboxStop(bounds?: OutboxBounds): (entry: { update: { byteLength: number } }) => boolean {
  let count = 0;
  let bytes = 0;
  const limit = bounds?.limit;
  const maxBytes = bounds?.maxBytes;
  return (entry) => {
    const size = entry.update.byteLength;
    if (limit !== undefined && count >= limit) return true;
    if (maxBytes !== undefined && count > 0 && bytes + size > maxBytes) return true;
    count += 1;
    bytes += size;
    return false;
  };
}

/** The entries up to (not including) the first one the bounds stop at. */
export function takeBounded<T extends { update: Uint8Array }>(entries: Iterable<T>, bounds?: OutboxBounds): T[] {
  const stop = outboxStop(bounds);
  const taken: T[] = [];
  for (const entry of entries) {
    if (stop(entry)) break;
    taken.push(entry);
  }
  return taken;
}

/**
 * Copies of a page of outbox entries, their updates packed in one new
 * buffer: a page of a day's typing is thousands of updates of a few bytes,
 * and a buffer of its own for each costs far more than the bytes. The page
 * is read, sent and let go together.
 */
export function outboxPage(entries: readonly OutboxItem[]): OutboxItem[] {
  let total = 0;
  for (const entry of entries) total += entry.update.byteLength;
  const bytes = new Uint8Array(total);
  let offset = 0;
  return entries.map((entry) => {
    const size = entry.update.byteLength;
    bytes.set(entry.update, offset);
    offset += size;
    return toOutboxItem(entry, bytes.subarray(offset - size, offset));
  });
}

/** A copy of an entry's fields; its update copied too unless a copy is given. */
export function toOutboxItem(entry: OutboxItem, update = ownBytes(entry.update)): OutboxItem {
  return {
    id: entry.id,
    docName: entry.docName,
    projectId: entry.projectId,
    update,
    hlc: entry.hlc,
    createdAt: entry.createdAt,
    seq: entry.seq,
  };
}

export function toAssetRecord(record: AssetRecord): AssetRecord {
  return {
    id: record.id,
    projectId: record.projectId,
    kind: record.kind,
    name: record.name,
    mime: record.mime,
    size: record.size,
    data: record.data ? ownBytes(record.data) : null,
    uploaded: record.uploaded,
    createdAt: record.createdAt,
  };
}

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

export function compareWritingDays(a: WritingDayRecord, b: WritingDayRecord): number {
  return compareText(a.day, b.day) || compareText(a.projectId, b.projectId);
}

export function compareConflicts(a: StoredConflict, b: StoredConflict): number {
  return a.createdAt - b.createdAt || compareText(a.id, b.id);
}

export function compareAssets(a: AssetRecord, b: AssetRecord): number {
  return a.createdAt - b.createdAt || compareText(a.id, b.id);
}

export function byUpdatedAtDesc(a: ProjectRecord, b: ProjectRecord): number {
  return b.updatedAt - a.updatedAt;
}

/**
 * Length of a text in characters (code points), as the SQLite store's
 * `length` counts it, so that every store reports the same usage.
 */
export function textLength(text: string): number {
  let pairs = 0;
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    if (unit >= 0xd800 && unit <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        pairs += 1;
        i += 1;
      }
    }
  }
  return text.length - pairs;
}
