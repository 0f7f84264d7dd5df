// Declared authors of comments and tracked revisions, checked against the
// account the server says pushed each update. A modified client could write
// any member's name into what it creates; nothing is refused (replicated
// updates must apply whole), but each comparison becomes a finding that the
// interface shows as a badge or a violation.
import * as Y from 'yjs';
import { CommentsDoc } from '../comments';
import { CONTENT_FIELD } from './blocks';
import { can } from './roles';
import type { MemberBrief } from './presence';
import type { CollabRole } from './types';

export type AuthorCheck = 'verified' | 'mismatch' | 'unknown';
export type FindingKind = 'thread' | 'message' | 'thread-state' | 'insertion' | 'deletion';

export interface AuthorFinding {
  kind: FindingKind;
  id: string;
  declaredId: string;
  actualId: string | null;
  check: AuthorCheck;
}

export interface AuthoredUpdate {
  update: Uint8Array;
  actualUserId: string | null;
}

export interface AuthorLedger {
  get(id: string): AuthorFinding | undefined;
  record(findings: readonly AuthorFinding[]): void;
  entries(): AuthorFinding[];
  size(): number;
}

export const AUTHOR_LEDGER_MAX = 20_000;

export const threadStateId = (threadId: string): string => `${threadId}#state`;
export const reviewFindingId = (revisionId: string): string => `${revisionId}#review`;

// ---- Snapshots ----

interface ThreadSnapshot {
  author: string;
  resolved: boolean;
  done: boolean;
  /** Message id to author id, in display order. */
  messages: Map<string, string>;
}

interface Revision {
  kind: 'insertion' | 'deletion';
  author: string;
}

interface Snapshot {
  threads: Map<string, ThreadSnapshot>;
  /** null while left unread. */
  revisions: Map<string, Revision> | null;
}

function readThreads(doc: Y.Doc): Map<string, ThreadSnapshot> {
  const threads = new Map<string, ThreadSnapshot>();
  // Reading must not create the map in a document that has none.
  if (!doc.share.has('threads')) return threads;
  for (const thread of new CommentsDoc(doc).threads()) {
    threads.set(thread.id, {
      author: thread.author.id,
      resolved: thread.resolved,
      done: thread.done,
      messages: new Map(thread.messages.map((message) => [message.id, message.author.id])),
    });
  }
  return threads;
}

function revisionKind(key: string): Revision['kind'] | null {
  const name = key.split('--')[0];
  return name === 'insertion' || name === 'deletion' ? name : null;
}

function revisionOf(key: string, value: unknown): { id: string; revision: Revision } | null {
  const kind = revisionKind(key);
  if (!kind || typeof value !== 'object' || value === null) return null;
  const { id, authorId } = value as Record<string, unknown>;
  if (typeof id !== 'string' || id === '') return null;
  return { id, revision: { kind, author: typeof authorId === 'string' ? authorId : '' } };
}

function readRevisions(doc: Y.Doc): Map<string, Revision> {
  const revisions = new Map<string, Revision>();
  if (!doc.share.has(CONTENT_FIELD)) return revisions;
  const visit = (node: unknown) => {
    if (node instanceof Y.XmlText) {
      for (const op of node.toDelta() as { insert: unknown; attributes?: Record<string, unknown> }[]) {
        for (const [key, value] of Object.entries(op.attributes ?? {})) {
          const found = revisionOf(key, value);
          // The first occurrence in document order defines kind and author.
          if (found && !revisions.has(found.id)) revisions.set(found.id, found.revision);
        }
      }
    } else if (node instanceof Y.XmlElement || node instanceof Y.XmlFragment) {
      node.toArray().forEach(visit);
    }
  };
  visit(doc.getXmlFragment(CONTENT_FIELD));
  return revisions;
}

// ---- Looking into updates without applying them ----

interface UpdateTraits {
  touchesRevisions: boolean;
  deletes: boolean;
}

function formatsOf(update: Uint8Array): Y.ContentFormat[] {
  const { structs } = Y.decodeUpdate(update);
  return structs.flatMap((struct) => (struct instanceof Y.Item && struct.content instanceof Y.ContentFormat ? [struct.content] : []));
}

function traitsOf(update: Uint8Array): UpdateTraits {
  try {
    const { ds } = Y.decodeUpdate(update);
    return {
      touchesRevisions: formatsOf(update).some((format) => revisionKind(format.key) !== null),
      deletes: ds.clients.size > 0,
    };
  } catch {
    // An unreadable update forces the full walk.
    return { touchesRevisions: true, deletes: true };
  }
}

// ---- Comparing snapshots ----

function finding(kind: FindingKind, id: string, declaredId: string, actualId: string): AuthorFinding {
  return { kind, id, declaredId, actualId, check: declaredId === actualId ? 'verified' : 'mismatch' };
}

function compareThreads(before: Snapshot['threads'], after: Snapshot['threads'], actual: string): AuthorFinding[] {
  const out: AuthorFinding[] = [];
  for (const [id, thread] of after) {
    const old = before.get(id);
    if (!old) out.push(finding('thread', id, thread.author, actual));
    for (const [messageId, author] of thread.messages) {
      if (!old?.messages.has(messageId)) out.push(finding('message', messageId, author, actual));
    }
    if (!old) continue;
    const gone = [...old.messages].find(([messageId]) => !thread.messages.has(messageId));
    if (gone) out.push(finding('thread-state', threadStateId(id), gone[1], actual));
    else if (old.resolved !== thread.resolved || old.done !== thread.done) {
      out.push(finding('thread-state', threadStateId(id), thread.author, actual));
    }
  }
  for (const [id, old] of before) {
    if (!after.has(id)) out.push(finding('thread-state', threadStateId(id), old.author, actual));
  }
  return out;
}

function compareRevisions(before: Map<string, Revision>, after: Map<string, Revision>, actual: string): AuthorFinding[] {
  const out: AuthorFinding[] = [];
  for (const [id, revision] of after) {
    const old = before.get(id);
    if (!old || old.author !== revision.author || old.kind !== revision.kind) out.push(finding(revision.kind, id, revision.author, actual));
  }
  for (const [id, old] of before) {
    if (!after.has(id)) out.push(finding(old.kind, reviewFindingId(id), old.author, actual));
  }
  return out;
}

function applyRun(doc: Y.Doc, updates: readonly Uint8Array[], origin: unknown): void {
  doc.transact(() => {
    for (const update of updates) Y.applyUpdate(doc, update, origin);
  }, origin);
}

/** Applies pulled updates in order and answers the findings of what they add, change or remove. */
export function applyAllWithAuthorCheck(doc: Y.Doc, updates: readonly AuthoredUpdate[], origin: unknown): AuthorFinding[] {
  const runs: { author: string | null; updates: Uint8Array[] }[] = [];
  for (const { update, actualUserId } of updates) {
    const last = runs.at(-1);
    if (last && last.author === actualUserId) last.updates.push(update);
    else runs.push({ author: actualUserId, updates: [update] });
  }
  const findings: AuthorFinding[] = [];
  let carried: Snapshot | null = null;
  for (const run of runs) {
    if (run.author === null) {
      applyRun(doc, run.updates, origin);
      carried = null;
      continue;
    }
    const before: Snapshot = carried ?? { threads: readThreads(doc), revisions: null };
    const traits = run.updates.map(traitsOf);
    const touches = traits.some((t) => t.touchesRevisions);
    const deletes = traits.some((t) => t.deletes);
    if (!touches && deletes && before.revisions === null) before.revisions = readRevisions(doc);
    const walk = touches || (deletes && (before.revisions?.size ?? 0) > 0);
    if (walk && before.revisions === null) before.revisions = readRevisions(doc);
    applyRun(doc, run.updates, origin);
    const after: Snapshot = { threads: readThreads(doc), revisions: walk ? readRevisions(doc) : before.revisions };
    findings.push(...compareThreads(before.threads, after.threads, run.author));
    if (walk) findings.push(...compareRevisions(before.revisions!, after.revisions!, run.author));
    carried = after;
  }
  return findings;
}

/** One update; without a known author every change is found `unknown`. */
export function applyWithAuthorCheck(doc: Y.Doc, update: Uint8Array, actualUserId: string | null, origin: unknown): AuthorFinding[] {
  if (actualUserId !== null) return applyAllWithAuthorCheck(doc, [{ update, actualUserId }], origin);
  const threads = readThreads(doc);
  const revisions = readRevisions(doc);
  applyRun(doc, [update], origin);
  const found = [
    ...compareThreads(threads, readThreads(doc), ''),
    ...compareRevisions(revisions, readRevisions(doc), ''),
  ];
  return found.map((item) => ({ ...item, actualId: null, check: 'unknown' }));
}

/** Verified findings for the revisions this account creates in a local update. */
export function localRevisionCreations(update: Uint8Array, userId: string): AuthorFinding[] {
  let formats: Y.ContentFormat[];
  try {
    formats = formatsOf(update);
  } catch {
    // An update that does not decode names no authors.
    return [];
  }
  const out = new Map<string, AuthorFinding>();
  for (const format of formats) {
    const found = revisionOf(format.key, format.value);
    if (found && found.revision.author === userId && !out.has(found.id)) {
      out.set(found.id, { kind: found.revision.kind, id: found.id, declaredId: userId, actualId: userId, check: 'verified' });
    }
  }
  return [...out.values()];
}

/** The thread and message ids of a comments document. */
export function threadAndMessageIds(doc: Y.Doc): Set<string> {
  const ids = new Set<string>();
  for (const [id, thread] of readThreads(doc)) {
    ids.add(id);
    for (const messageId of thread.messages.keys()) ids.add(messageId);
  }
  return ids;
}

/** Verified findings for the threads and messages this account added since `known` (which grows). */
export function localThreadCreations(doc: Y.Doc, known: Set<string>, userId: string): AuthorFinding[] {
  const out: AuthorFinding[] = [];
  const see = (kind: 'thread' | 'message', id: string, author: string) => {
    if (known.has(id)) return;
    known.add(id);
    if (author === userId) out.push({ kind, id, declaredId: userId, actualId: userId, check: 'verified' });
  };
  for (const [id, thread] of readThreads(doc)) {
    see('thread', id, thread.author);
    for (const [messageId, author] of thread.messages) see('message', messageId, author);
  }
  return out;
}

const isStateFinding = (item: AuthorFinding) => item.kind === 'thread-state' || item.id.endsWith('#review');

/** A reserved action (moderating, reviewing) done by a role that lacks the right. */
export function isReservedViolation(item: AuthorFinding, role: CollabRole | null): boolean {
  if (item.check !== 'mismatch') return false;
  if (item.kind === 'thread-state') return !can(role, 'comments.moderate');
  if (item.id.endsWith('#review')) return !can(role, 'changes.review');
  return false;
}

export function displayAuthor(
  declared: { id: string; name: string },
  item: AuthorFinding | undefined,
  members: ReadonlyMap<string, MemberBrief>,
): { name: string; check: AuthorCheck } {
  if (!item || item.check === 'unknown') return { name: declared.name, check: 'unknown' };
  const memberId = item.check === 'mismatch' ? item.actualId : declared.id;
  const member = memberId === null ? undefined : members.get(memberId);
  return { name: member && member.name !== '' ? member.name : declared.name, check: item.check };
}

const KINDS: ReadonlySet<string> = new Set(['thread', 'message', 'thread-state', 'insertion', 'deletion']);
const CHECKS: ReadonlySet<string> = new Set(['verified', 'mismatch', 'unknown']);

/** Whether a stored value is a finding; the stored list is read tolerantly. */
function isFinding(value: unknown): value is AuthorFinding {
  if (typeof value !== 'object' || value === null) return false;
  const { kind, id, declaredId, actualId, check } = value as Record<string, unknown>;
  return (
    typeof kind === 'string' &&
    KINDS.has(kind) &&
    typeof id === 'string' &&
    typeof declaredId === 'string' &&
    (actualId === null || typeof actualId === 'string') &&
    typeof check === 'string' &&
    CHECKS.has(check)
  );
}

export function createAuthorLedger(initial: readonly unknown[] = [], max: number = AUTHOR_LEDGER_MAX): AuthorLedger {
  const entries = new Map<string, AuthorFinding>();

  const trim = () => {
    if (entries.size <= max) return;
    // Mismatches keep their badge longest.
    for (const [id, item] of entries) {
      if (entries.size <= max) return;
      if (item.check !== 'mismatch') entries.delete(id);
    }
    for (const id of entries.keys()) {
      if (entries.size <= max) return;
      entries.delete(id);
    }
  };

  const ledger: AuthorLedger = {
    get: (id) => {
      const item = entries.get(id);
      return item && { ...item };
    },
    record(findings) {
      for (const item of findings) {
        if (!isFinding(item)) continue;
        const copy = { kind: item.kind, id: item.id, declaredId: item.declaredId, actualId: item.actualId, check: item.check };
        if (isStateFinding(item)) {
          // The latest check of a state counts.
          entries.delete(item.id);
          entries.set(item.id, copy);
        } else if (!entries.has(item.id)) {
          // The first check of a creation counts: a copy made later is not the creation.
          entries.set(item.id, copy);
        }
      }
      trim();
    },
    entries: () => [...entries.values()].map((item) => ({ ...item })),
    size: () => entries.size,
  };
  ledger.record(initial as AuthorFinding[]);
  return ledger;
}
