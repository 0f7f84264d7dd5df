// What a member's push may change inside a document, beyond the right to
// push to it at all: a proofreader only adds tracked revisions and leaves the
// structure as it is, and nobody but the owner and the co-authors touches
// another member's comments. The device offers the same limits; a modified
// device meets them here.
import { CONTENT_FIELD, can, canEditStructure, type CollabRole } from '@ombrail/core';
import * as Y from 'yjs';
import { NESTING_LIMIT, deepestType, newItems, readableUpdate, rootsOf, waiting, waitsForMissing } from './update-guard';

/** The mark that carries a tracked insertion inside a text. */
const INSERTION = 'insertion';

/** The text as it stands before any tracked revision: tracked insertions left out, tracked deletions kept. */
function baseText(doc: Y.Doc): string {
  const parts: string[] = [];
  const stack: (Y.XmlElement | Y.XmlFragment | Y.XmlText)[] = [doc.getXmlFragment(CONTENT_FIELD)];
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (node instanceof Y.XmlText) {
      for (const run of node.toDelta() as { insert: unknown; attributes?: Record<string, unknown> }[]) {
        if (typeof run.insert === 'string' && !isInsertion(run.attributes)) parts.push(run.insert);
      }
      continue;
    }
    const children = node.toArray();
    for (let i = children.length - 1; i >= 0; i--) {
      const child = children[i];
      if (child instanceof Y.XmlText || child instanceof Y.XmlElement) stack.push(child);
    }
  }
  return parts.join('');
}

/** The binding writes a mark that may overlap itself under its name and a suffix. */
const isInsertion = (attributes: Record<string, unknown> | undefined) =>
  Object.keys(attributes ?? {}).some((key) => key === INSERTION || key.startsWith(`${INSERTION}--`));

type Json = Record<string, unknown>;
const authorOf = (value: unknown) => String(((value as Json | null)?.author as Json | undefined)?.id ?? '');
const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** Whether `userId` of `role` may turn the threads `before` into `after`. */
function commentsAllowed(before: Json, after: Json, userId: string, role: CollabRole): boolean {
  const moderator = can(role, 'comments.moderate');
  for (const [id, thread] of Object.entries(before)) {
    if (id in after || moderator || authorOf(thread) === userId) continue;
    return false; // another member's thread removed
  }
  for (const [id, value] of Object.entries(after)) {
    const thread = value as Json;
    const old = before[id] as Json | undefined;
    const messages = Array.isArray(thread.messages) ? (thread.messages as Json[]) : [];
    const oldMessages = new Map((Array.isArray(old?.messages) ? (old.messages as Json[]) : []).map((m) => [String(m.id), m]));
    if (!old) {
      // A new thread and its messages are written by the one who pushes it.
      if (authorOf(thread) !== userId || messages.some((m) => authorOf(m) !== userId)) return false;
      continue;
    }
    if (!same(old.author, thread.author)) return false;
    const own = authorOf(old) === userId;
    const { messages: _a, ...fields } = thread;
    const { messages: _b, ...oldFields } = old;
    if (!own && !moderator && !same(fields, oldFields)) return false;
    for (const message of messages) {
      const previous = oldMessages.get(String(message.id));
      if (!previous) {
        if (authorOf(message) !== userId) return false;
      } else if (!same(previous, message) && authorOf(previous) !== userId) return false;
      oldMessages.delete(String(message.id));
    }
    // Messages removed: only their authors, or a moderator, may.
    for (const removed of oldMessages.values()) if (!moderator && authorOf(removed) !== userId) return false;
  }
  return true;
}

/**
 * What writing in a text refreshes on its item in the structure, and the only
 * fields a member who cannot edit the structure may change there, each with
 * the form the device writes.
 */
const DERIVED_FIELDS: Readonly<Record<string, (value: unknown) => boolean>> = {
  words: (value) => Number.isSafeInteger(value) && (value as number) >= 0,
  mentions: (value) => Array.isArray(value) && value.every((id) => typeof id === 'string'),
  updatedAt: (value) => Number.isFinite(value),
};

const isRecord = (value: unknown): value is Json => typeof value === 'object' && value !== null && !Array.isArray(value);

/** Every top-level map of a structure document, as plain values. */
function structureOf(doc: Y.Doc): Json {
  return Object.fromEntries([...doc.share.keys()].sort().map((name) => [name, doc.getMap(name).toJSON()]));
}

/** Whether `after` differs from `before` only in the derived fields of items that already existed. */
function structureAllowed(before: Json, after: Json): boolean {
  const { nodes: oldNodes = {}, ...oldRest } = before as Json & { nodes?: Json };
  const { nodes: newNodes = {}, ...newRest } = after as Json & { nodes?: Json };
  for (const name of new Set([...Object.keys(oldRest), ...Object.keys(newRest)])) {
    if (!same(oldRest[name] ?? {}, newRest[name] ?? {})) return false;
  }
  if (!same(Object.keys(oldNodes).sort(), Object.keys(newNodes).sort())) return false;
  for (const [id, value] of Object.entries(newNodes)) {
    const node = value as Json;
    const old = oldNodes[id] as Json;
    if (same(old, node)) continue;
    if (!isRecord(old) || !isRecord(node)) return false;
    for (const field of new Set([...Object.keys(old), ...Object.keys(node)])) {
      if (same(old[field], node[field])) continue;
      const check = Object.hasOwn(DERIVED_FIELDS, field) ? DERIVED_FIELDS[field] : undefined;
      if (!check || !check(node[field])) return false;
    }
  }
  return true;
}

/** Why a push is refused: it does not read or nests too deep, or it goes beyond the role. */
export type PushRefusal = 'invalid_update' | 'forbidden';

/**
 * Applies the updates to `doc` (the document's current state on the server)
 * and answers why they are refused, or null. Every update must read and stay
 * within the nesting limit; a role with limits must stay within what it may
 * write, and may not send what waits for an item the server lacks: such an
 * update would be checked now against a state it does not apply to, and
 * placed later, unchecked, when its missing items arrive.
 */
export function pushRefusal(kind: string, role: CollabRole, userId: string, doc: Y.Doc, updates: readonly Uint8Array[]): PushRefusal | null {
  if (!updates.every(readableUpdate)) return 'invalid_update';
  const limited = (kind === 'doc' && !can(role, 'edit.direct')) || (kind === 'project' && !canEditStructure(role)) || kind === 'comments';
  const read = () => (kind === 'doc' ? baseText(doc) : kind === 'project' ? structureOf(doc) : doc.getMap('threads').toJSON());
  const before = limited ? read() : undefined;
  const vector = Y.decodeStateVector(Y.encodeStateVector(doc));
  const waitedBefore = waiting(doc);
  try {
    for (const update of updates) Y.applyUpdate(doc, update);
  } catch {
    return 'invalid_update';
  }
  const added = newItems(doc, vector);
  if (deepestType(added) > NESTING_LIMIT) return 'invalid_update';
  if (!limited) return null;
  // What the server held waiting before is not this push's doing.
  if (waitsForMissing(doc) && waiting(doc) !== waitedBefore) return 'forbidden';
  const after = read();
  if (kind === 'doc') return after === before ? null : 'forbidden';
  if (kind === 'project') return structureAllowed(before as Json, after as Json) ? null : 'forbidden';
  // A comments document holds its threads and nothing else.
  if ([...rootsOf(doc, added)].some((root) => root !== 'threads')) return 'forbidden';
  return commentsAllowed(before as Json, after as Json, userId, role) ? null : 'forbidden';
}
