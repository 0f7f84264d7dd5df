import * as Y from 'yjs';

const isClock = (value: unknown): boolean => Number.isSafeInteger(value) && (value as number) >= 0;

function isId(value: unknown): boolean {
  if (value === null || value === undefined) return true;
  if (typeof value !== 'object') return false;
  const id = value as { client?: unknown; clock?: unknown };
  return isClock(id.client) && isClock(id.clock);
}

/**
 * Whether a relative position (decoded or in its JSON form) can be resolved
 * against the document without throwing and without creating anything: an
 * item or type id of whole numbers, or the name of a type the document
 * already has (Yjs would create a missing one).
 */
export function isResolvable(doc: Y.Doc, value: unknown): boolean {
  if (value === null || typeof value !== 'object') return false;
  const pos = value as { type?: unknown; tname?: unknown; item?: unknown; assoc?: unknown };
  if (!isId(pos.item) || !isId(pos.type)) return false;
  if (pos.assoc !== undefined && pos.assoc !== null && !Number.isFinite(pos.assoc)) return false;
  if (pos.item != null || pos.type != null) return true;
  return typeof pos.tname === 'string' && doc.share.has(pos.tname);
}
