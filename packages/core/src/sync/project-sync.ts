// Inside one project of a sync cycle: push the outbox in chunks, pull pages
// of updates and snapshots, confront documents changed offline with what
// arrived from elsewhere, and ask the server to compact documents that grew.
// A document's common base follows exactly what is confirmed; for a document
// in divergence it moves, and its outbox entries are acknowledged, only
// after the settlement, so a crash in between replays the same settlement.
import type { CompactHint, DocHost, ProjectSummary, PullPage, PushDoc, SyncEngineOptions, SyncEvent, SyncStore, SyncTransport } from './contract';
import { CodedError } from '../shared/errors';
import type { SyncBases } from './bases';
import { resolveDivergence } from './divergence';
import {
  failureCode,
  deterministicIds,
  eachSliced,
  docKind,
  docNameOf,
  isRejected,
  merge,
  pacer,
  readableUpdates,
  squashUpdates,
  statusOf,
  takeChunk,
  type Pacer,
} from './helpers';
import { hlcTime, maxHlc } from './hlc';
import { can } from './roles';
import type { ConflictStrategy, OutboxItem, SyncAction } from './types';

/** Update bytes per push chunk (a first update alone may be larger). */
export const PUSH_MAX_BYTES = 2 * 1024 * 1024;
/** Bounds of one outbox read: each page is a short task of its own, whatever the outbox holds. */
export const OUTBOX_PAGE = 2000;
export const OUTBOX_PAGE_BYTES = 512 * 1024;
/** Outbox entries per acknowledgement: a short task for the store, and for the page that sends them. */
export const ACK_PIECE = 10_000;
export const COMPACT_MAX_UPDATES = 500;
export const COMPACT_MAX_BYTES = 1024 * 1024;
/** Pulls in a row that bring a document's update unreadable before the document is taken again from the start. */
export const REBUILD_AFTER = 3;

/** Local updates pushed but not yet confronted with the other devices' work. */
export interface LocalCapture {
  projectId: string;
  update: Uint8Array;
  hlc: string;
  /** The pushed entries it carries, acknowledged after the settlement. */
  entries: OutboxItem[];
  /**
   * Pushed online only, after others' writes: the replicated merge stands
   * except where it drops or repeats text (a paragraph deleted or reshaped
   * on one side and typed into on the other).
   */
  online: boolean;
}

/** What arrived for a captured document during one project's pull. */
export interface RemoteCapture {
  update: Uint8Array;
  hlc: string | null;
  /** Part of it is known only through a snapshot without stamp: never overwritten blindly. */
  hlcUnknown: boolean;
  deviceName: string | null;
}

interface PageDoc {
  updates: Uint8Array[];
  /** The sequence number of each update (a snapshot's covered one). */
  seqs: number[];
  snapshot: Uint8Array | null;
  hlc: string | null;
  hlcUnknown: boolean;
  deviceName: string | null;
}

/** The engine's state that a project's sync reads and changes. */
export interface EngineShared {
  transport: SyncTransport;
  store: SyncStore;
  host: DocHost;
  options: SyncEngineOptions;
  now(): number;
  emit(event: SyncEvent): void;
  reportError(error: unknown): void;
  projects: Map<string, ProjectSummary>;
  offlineLocal: Map<string, LocalCapture>;
  /** Per project, the sequence numbers the server gave to this engine's own pushes. */
  ownSeqs: Map<string, Set<number>>;
  counters: Map<string, { projectId: string; count: number; bytes: number }>;
  docHlc: Map<string, string>;
  /** Document to project, set aside after a permanent refusal. */
  parkedDocs: Map<string, string>;
  /** Document to the code of the refusal that set it aside. */
  refusals: Map<string, string>;
  noSnapshot: Map<string, string>;
  /**
   * Documents this device could not bring up to the server: the lowest
   * sequence number it could not apply, and how many pulls in a row left
   * the document short. The project's cursor never passes that number, so the
   * record outlives a restart as the stored cursor.
   */
  behind: Map<string, { projectId: string; seq: number; tries: number }>;
  /** Per project, the write numbers of each document's entries at the last whole read of its outbox, ascending. */
  outboxRead: Map<string, Map<string, number[]>>;
  /** The documents' common bases, through memory. */
  bases: SyncBases;
}

function ownSeqsOf(shared: EngineShared, projectId: string): Set<number> {
  let seqs = shared.ownSeqs.get(projectId);
  if (!seqs) {
    seqs = new Set();
    shared.ownSeqs.set(projectId, seqs);
  }
  return seqs;
}

function count(shared: EngineShared, projectId: string, docName: string, updates: readonly Uint8Array[]): void {
  const counter = shared.counters.get(docName) ?? { projectId, count: 0, bytes: 0 };
  counter.count += updates.length;
  for (const update of updates) counter.bytes += update.byteLength;
  shared.counters.set(docName, counter);
}

function noteHlc(shared: EngineShared, docName: string, hlc: string): void {
  shared.docHlc.set(docName, maxHlc(shared.docHlc.get(docName) ?? null, hlc));
}

async function advanceBase(shared: EngineShared, projectId: string, docName: string, updates: readonly Uint8Array[], pace: Pacer): Promise<void> {
  // Without a base yet, the document's whole current state is what is shared.
  await shared.bases.advance(projectId, docName, updates, () => shared.host.readState(docName), pace);
}

/** A document's entries of one chunk, in write order, and the one update that carries them. */
interface DocGroup {
  docName: string;
  entries: OutboxItem[];
  update: Uint8Array;
  hlc: string;
}

async function byDoc(items: readonly OutboxItem[], pace: Pacer): Promise<Map<string, OutboxItem[]>> {
  const docs = new Map<string, OutboxItem[]>();
  await eachSliced(
    items,
    (item) => {
      const entries = docs.get(item.docName);
      if (entries) entries.push(item);
      else docs.set(item.docName, [item]);
    },
    pace,
  );
  return docs;
}

/**
 * Each document's entries of the chunk as one update, sent under the id of
 * its last entry: a chunk sent again after a lost answer carries the same
 * id, and the server keeps it once.
 */
async function squashChunk(shared: EngineShared, chunk: readonly OutboxItem[], pace: Pacer): Promise<DocGroup[]> {
  const groups: DocGroup[] = [];
  for (const [docName, entries] of await byDoc(chunk, pace)) {
    let high = null as string | null;
    await eachSliced(entries, (entry) => (high = maxHlc(high, entry.hlc)), pace);
    const hlc = high!;
    const updates = entries.map((entry) => entry.update);
    let update: Uint8Array;
    try {
      if (updates.length === 1) {
        // Goes as it stands: a closed document's whole state would be read and decoded for nothing.
        update = updates[0]!;
      } else {
        // The open document when there is one: the whole state would be read and decoded at every push.
        const open = (await shared.host.openDoc?.(docName)) ?? null;
        update = await squashUpdates(updates, open ?? (await shared.host.readState(docName)), pace);
      }
    } catch (error) {
      // An entry that does not read is sent as it stands, apart: the
      // server decides about it and the others are not held back.
      shared.reportError(error);
      for (const entry of entries) groups.push({ docName, entries: [entry], update: entry.update, hlc: entry.hlc });
      continue;
    }
    groups.push({ docName, entries, update, hlc });
  }
  return groups;
}

function wireDocs(groups: readonly DocGroup[]): PushDoc[] {
  const docs = new Map<string, PushDoc>();
  for (const group of groups) {
    let doc = docs.get(group.docName);
    if (!doc) {
      doc = { docName: group.docName, updates: [] };
      docs.set(group.docName, doc);
    }
    doc.updates.push({ id: group.entries.at(-1)!.id, data: group.update, hlc: group.hlc });
  }
  return [...docs.values()];
}

/**
 * Whether a text pushed online after others' writes is confronted with them.
 * Their replicated merge drops typing into a paragraph the other side deleted
 * or reshaped meanwhile; the strategies that write settlements keep it.
 */
function settlesOnline(shared: EngineShared, projectId: string, docName: string): boolean {
  return docKind(docName) === 'text' && settlementOf(shared, projectId).strategy !== 'crdt';
}

/**
 * The project's strategy for this device's settlements, and whether the
 * device only suggests. A role that does not write directly (a proofreader)
 * writes no correction the server would refuse, which would hold the
 * document back with all the typing after it: it only carries its own
 * tracked typing out of a paragraph the other side reshaped, which no other
 * device can do once the reshape is sent, and the replicated merge stands
 * everywhere else.
 */
function settlementOf(shared: EngineShared, projectId: string): { strategy: ConflictStrategy; suggestionsOnly: boolean } {
  const strategy = shared.options.strategyFor(projectId);
  return { strategy, suggestionsOnly: strategy !== 'crdt' && !can(shared.projects.get(projectId)?.role, 'edit.direct') };
}

/**
 * Records pushed entries; answers those to acknowledge now. `interleaved`:
 * others wrote to the project between the cursor and this push.
 */
async function recordPushed(
  shared: EngineShared,
  projectId: string,
  groups: readonly DocGroup[],
  armed: boolean,
  interleaved: boolean,
  pace: Pacer,
): Promise<OutboxItem[]> {
  const ack: OutboxItem[] = [];
  for (const { docName, entries, update, hlc } of groups) {
    // Counted as the server keeps it: one squashed update, however many keys it carries.
    count(shared, projectId, docName, [update]);
    noteHlc(shared, docName, hlc);
    const capture = shared.offlineLocal.get(docName);
    if (armed || capture || (interleaved && settlesOnline(shared, projectId, docName))) {
      // After possible offline work the entries wait for the settlement.
      const kept = capture?.entries ?? [];
      await eachSliced(entries, (entry) => kept.push(entry), pace);
      shared.offlineLocal.set(docName, {
        projectId,
        update: merge([capture?.update, update])!,
        hlc: maxHlc(capture?.hlc ?? null, hlc),
        entries: kept,
        online: !armed && (capture?.online ?? true),
      });
    } else {
      await advanceBase(shared, projectId, docName, [update], pace);
      await eachSliced(entries, (entry) => ack.push(entry), pace);
    }
  }
  return ack;
}

/** The position of `seq` in the ascending `seqs`, or -1. */
function positionOf(seqs: readonly number[], seq: number): number {
  let low = 0;
  let high = seqs.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const value = seqs[middle]!;
    if (value === seq) return middle;
    if (value < seq) low = middle + 1;
    else high = middle - 1;
  }
  return -1;
}

/**
 * Acknowledges accepted entries in pieces, each short for the store and the
 * page; a piece gone is gone for good, the rest is only sent again. A run of
 * a document's entries that follow one another in the last whole read of
 * the outbox goes by its write numbers: no entry the read did not list lies
 * between them, and one written since comes after. Any other entry goes by
 * its id.
 */
async function acknowledge(shared: EngineShared, projectId: string, entries: readonly OutboxItem[], pace: Pacer): Promise<void> {
  const read = shared.outboxRead.get(projectId);
  const loose: string[] = [];
  const flush = async () => {
    await shared.store.ackOutbox(loose.splice(0));
    await pace();
  };
  for (const [docName, mine] of await byDoc(entries, pace)) {
    const seqs = read?.get(docName) ?? [];
    let start = 0;
    while (start < mine.length) {
      const at = positionOf(seqs, mine[start]!.seq);
      let end = start + 1;
      if (at >= 0) while (end < mine.length && end - start < ACK_PIECE && seqs[at + end - start] === mine[end]!.seq) end += 1;
      if (end - start > 1) {
        await shared.store.ackOutboxRun({ projectId, docName, first: mine[start]!.seq, last: mine[end - 1]!.seq });
        await pace();
      } else {
        loose.push(mine[start]!.id);
        if (loose.length >= ACK_PIECE) await flush();
      }
      start = end;
    }
  }
  if (loose.length > 0) await flush();
}

/** Sets aside the document a refusal names, or the chunk's only one; answers whether one was. */
function park(shared: EngineShared, projectId: string, chunk: readonly OutboxItem[], error: unknown): boolean {
  const docs = new Set(chunk.map((item) => item.docName));
  const named = docNameOf(error);
  const docName = named !== null && docs.has(named) ? named : docs.size === 1 ? [...docs][0]! : null;
  if (docName === null) return false;
  shared.parkedDocs.set(docName, projectId);
  shared.refusals.set(docName, failureCode(error));
  shared.emit({ type: 'error', projectId, code: failureCode(error), docName });
  return true;
}

/**
 * The project's outbox as it stands when the read begins, a page at a time,
 * and each document's write numbers in that read, which acknowledgement
 * relies on. What is typed during the read leaves with the next cycle: a
 * read that followed the keys would take a page for each one and end only
 * once the writer stops.
 */
async function readOutbox(shared: EngineShared, projectId: string, pace: Pacer): Promise<OutboxItem[]> {
  const entries: OutboxItem[] = [];
  const seqs = new Map<string, number[]>();
  shared.outboxRead.delete(projectId);
  // Entries are only added after the others (removals end the read sooner, at an empty page).
  const present = await shared.store.outboxSize(projectId);
  let after: string | undefined;
  while (entries.length < present) {
    const page = await shared.store.outboxEntries({ projectId, limit: OUTBOX_PAGE, maxBytes: OUTBOX_PAGE_BYTES, after });
    // A page may come short (a large entry, documents held back): only an empty one ends the read early.
    if (page.length === 0) break;
    for (const entry of page) {
      entries.push(entry);
      const mine = seqs.get(entry.docName);
      if (mine) mine.push(entry.seq);
      else seqs.set(entry.docName, [entry.seq]);
    }
    after = page.at(-1)!.id;
    // A store that answers at once would otherwise read everything in one task.
    await pace();
  }
  // Kept only when every document's numbers rise: a store that broke its write order acknowledges by id.
  for (const mine of seqs.values()) for (let i = 1; i < mine.length; i += 1) if (mine[i]! <= mine[i - 1]!) return entries;
  shared.outboxRead.set(projectId, seqs);
  return entries;
}

/** The entries of `items` that `keep` keeps, in order, the page given back as `pace` says. */
async function filterSliced<T>(items: readonly T[], keep: (item: T) => boolean, pace: Pacer): Promise<T[]> {
  const kept: T[] = [];
  await eachSliced(
    items,
    (item) => {
      if (keep(item)) kept.push(item);
    },
    pace,
  );
  return kept;
}

/** Pushes the project's outbox; answers the cursor's sequence number afterwards, and whether the server took every entry. */
export async function pushProject(
  shared: EngineShared,
  projectId: string,
  cursorSeq: number,
  armed: boolean,
): Promise<{ seq: number; complete: boolean }> {
  const pace = pacer();
  const entries = await readOutbox(shared, projectId, pace);
  // Entries already captured for a divergence were pushed in an earlier cycle.
  const captured = new Set<string>();
  for (const capture of shared.offlineLocal.values()) {
    if (capture.projectId === projectId) await eachSliced(capture.entries, (entry) => captured.add(entry.id), pace);
  }
  let queue = captured.size > 0 ? await filterSliced(entries, (entry) => !captured.has(entry.id), pace) : entries;
  let isolate = false;
  let refused = false;
  let seq = cursorSeq;
  for (;;) {
    if (shared.parkedDocs.size > 0) queue = await filterSliced(queue, (entry) => !shared.parkedDocs.has(entry.docName), pace);
    if (queue.length === 0) return { seq, complete: !refused };
    let chunk: OutboxItem[];
    if (isolate) {
      const first = queue[0]!.docName;
      chunk = await takeChunk(await filterSliced(queue, (entry) => entry.docName === first, pace), PUSH_MAX_BYTES, pace);
      // The chunk is the first entries of that document: the others keep their places.
      let left = chunk.length;
      queue = await filterSliced(queue, (entry) => entry.docName !== first || --left < 0, pace);
    } else {
      // A leading run of the queue: what follows it is the rest.
      chunk = await takeChunk(queue, PUSH_MAX_BYTES, pace);
      queue = queue.slice(chunk.length);
    }
    const groups = await squashChunk(shared, chunk, pace);
    let result;
    try {
      result = await shared.transport.push(projectId, wireDocs(groups));
    } catch (error) {
      if (!isRejected(error)) throw error;
      // Without a document to set aside, each document is tried alone so
      // that those the server accepts are not held back.
      if (!park(shared, projectId, chunk, error)) isolate = true;
      queue = [...chunk, ...queue];
      continue;
    }
    const own = ownSeqsOf(shared, projectId);
    for (const accepted of Object.values(result.accepted)) own.add(accepted);
    // Only what the answer accepts has reached the server; the rest stays
    // in the outbox for a later cycle, and this one ends in failure.
    const done = groups.filter((group) => Object.hasOwn(result.accepted, group.entries.at(-1)!.id));
    if (done.length < groups.length) refused = true;
    // Nobody else wrote in between: these updates need no pull.
    const interleaved = result.previousSeq !== seq;
    if (!interleaved && !refused) seq = result.seq;
    const summary = shared.projects.get(projectId);
    if (summary && result.seq > summary.seq) shared.projects.set(projectId, { ...summary, seq: result.seq });
    await acknowledge(shared, projectId, await recordPushed(shared, projectId, done, armed, interleaved, pace), pace);
  }
}

/** A push answered without carrying out all of it: retried later, like a server failure. */
export class PushNotAcceptedError extends CodedError<'push_not_accepted'> {
  constructor() {
    super('push_not_accepted');
  }
}

/** A document could not take in what the server sent: retried later, like a server failure. */
export class DocumentBehindError extends CodedError<'invalid_update'> {
  constructor() {
    super('invalid_update');
  }
}

function groupPage(shared: EngineShared, projectId: string, page: PullPage, coverage: Map<string, number>): Map<string, PageDoc> {
  const docs = new Map<string, PageDoc>();
  for (const snapshot of page.snapshots) {
    docs.set(snapshot.docName, {
      updates: [snapshot.data],
      seqs: [snapshot.seq],
      snapshot: snapshot.data,
      hlc: snapshot.hlc,
      hlcUnknown: snapshot.hlc === null,
      deviceName: null,
    });
    coverage.set(snapshot.docName, snapshot.seq);
    // The server has just compacted it.
    shared.counters.delete(snapshot.docName);
  }
  const own = ownSeqsOf(shared, projectId);
  for (const update of [...page.updates].sort((a, b) => a.seq - b.seq)) {
    if ((coverage.get(update.docName) ?? -1) >= update.seq || own.has(update.seq)) continue;
    let doc = docs.get(update.docName);
    if (!doc) {
      doc = { updates: [], seqs: [], snapshot: null, hlc: null, hlcUnknown: false, deviceName: null };
      docs.set(update.docName, doc);
    }
    doc.updates.push(update.data);
    doc.seqs.push(update.seq);
    doc.hlc = maxHlc(doc.hlc, update.hlc);
    if (update.deviceName) doc.deviceName = update.deviceName;
  }
  return docs;
}

/**
 * The document's whole history on the server, from the start: its snapshot
 * and the updates after it, up to `upTo`. The other documents' data are not
 * kept.
 */
async function pullDocFromStart(shared: EngineShared, projectId: string, docName: string): Promise<{ updates: Uint8Array[]; upTo: number }> {
  let cursor = 0;
  let snapAfter: string | null = null;
  let snapshot: { data: Uint8Array; seq: number } | null = null;
  const updates: { seq: number; data: Uint8Array }[] = [];
  for (;;) {
    const page = await shared.transport.pull(projectId, cursor, snapAfter);
    for (const entry of page.snapshots) if (entry.docName === docName) snapshot = { data: entry.data, seq: entry.seq };
    for (const entry of page.updates) if (entry.docName === docName) updates.push({ seq: entry.seq, data: entry.data });
    if (page.nextSnapshot !== null) {
      if (page.nextSnapshot === snapAfter) break;
      snapAfter = page.nextSnapshot;
      continue;
    }
    snapAfter = null;
    const next = Math.max(cursor, page.next);
    if (!page.hasMore || next === cursor) {
      cursor = next;
      break;
    }
    cursor = next;
  }
  const covered = snapshot?.seq ?? -1;
  const after = updates.filter((entry) => entry.seq > covered).sort((a, b) => a.seq - b.seq);
  return { updates: [...(snapshot ? [snapshot.data] : []), ...after.map((entry) => entry.data)], upTo: Math.max(cursor, covered) };
}

/**
 * Takes the document again from the server's start and merges it into the
 * local one, whose unsent edits stay and leave as usual. Answers the updates
 * applied and the sequence number they reach, or null when the server's own
 * copy does not read either.
 */
async function rebuildDoc(shared: EngineShared, projectId: string, docName: string): Promise<{ updates: Uint8Array[]; upTo: number } | null> {
  const fresh = await pullDocFromStart(shared, projectId, docName);
  const readable = readableUpdates(await shared.host.readState(docName), fresh.updates);
  if (readable.length !== fresh.updates.length) return null;
  if (readable.length > 0) await shared.host.applyRemote(projectId, docName, readable);
  return fresh;
}

/**
 * Applies a document's received updates; answers those applied and the
 * lowest sequence number left unapplied (null when none), which the cursor
 * must not pass: a later update of that document would wait for it for good.
 */
async function applyDocUpdates(
  shared: EngineShared,
  projectId: string,
  docName: string,
  doc: PageDoc,
  coverage: Map<string, number>,
): Promise<{ done: Uint8Array[]; stuck: number | null }> {
  const { updates } = doc;
  try {
    await shared.host.applyRemote(projectId, docName, updates);
    shared.behind.delete(docName);
    return { done: updates, stuck: null };
  } catch (error) {
    const readable = readableUpdates(await shared.host.readState(docName), updates);
    // Every update reads: the failure was the store's, and the cursor must not pass them.
    if (readable.length === updates.length) throw error;
    shared.reportError(error);
    shared.emit({ type: 'error', projectId, code: 'invalid_update', docName });
    const kept = new Set(readable);
    let stuck = Infinity;
    for (const [index, update] of updates.entries()) if (!kept.has(update)) stuck = Math.min(stuck, doc.seqs[index]!);
    // Counted by document: the server may merge what follows into the same item under a later number.
    const tries = (shared.behind.get(docName)?.tries ?? 0) + 1;
    shared.behind.set(docName, { projectId, seq: stuck, tries });
    if (tries >= REBUILD_AFTER) {
      // The server keeps sending what this device cannot read: the
      // document is taken again from the start, with what it holds.
      const rebuilt = await rebuildDoc(shared, projectId, docName);
      if (rebuilt) {
        shared.behind.delete(docName);
        // Later pages of this pull repeat nothing the rebuild brought.
        coverage.set(docName, Math.max(coverage.get(docName) ?? -1, rebuilt.upTo));
        return { done: rebuilt.updates, stuck: null };
      }
    }
    if (readable.length > 0) await shared.host.applyRemote(projectId, docName, readable);
    return { done: readable, stuck };
  }
}

async function applyPage(
  shared: EngineShared,
  projectId: string,
  page: PullPage,
  remote: Map<string, RemoteCapture>,
  coverage: Map<string, number>,
): Promise<number | null> {
  const pace = pacer();
  const applied: string[] = [];
  let highest: string | null = null;
  let stuckAt: number | null = null;
  for (const [docName, doc] of groupPage(shared, projectId, page, coverage)) {
    const { done, stuck } = await applyDocUpdates(shared, projectId, docName, doc, coverage);
    if (stuck !== null) stuckAt = Math.min(stuckAt ?? stuck, stuck);
    if (done.length === 0) continue;
    applied.push(docName);
    count(shared, projectId, docName, done.filter((update) => update !== doc.snapshot));
    if (doc.hlc) {
      noteHlc(shared, docName, doc.hlc);
      highest = maxHlc(highest, doc.hlc);
    }
    if (shared.offlineLocal.has(docName)) {
      const old = remote.get(docName);
      remote.set(docName, {
        update: merge([old?.update, ...done])!,
        hlc: doc.hlc ? maxHlc(old?.hlc ?? null, doc.hlc) : (old?.hlc ?? null),
        hlcUnknown: (old?.hlcUnknown ?? false) || doc.hlcUnknown,
        deviceName: doc.deviceName ?? old?.deviceName ?? null,
      });
    } else {
      await advanceBase(shared, projectId, docName, done, pace);
    }
  }
  if (highest) shared.options.hlc?.receive(highest);
  if (applied.length > 0) shared.emit({ type: 'remote-applied', projectId, docNames: applied });
  return stuckAt;
}

/**
 * Pulls from `since`; answers the final cursor, the server's compaction
 * hints, and whether a document stayed behind: the cursor then stops short
 * of what it could not apply, and the next pull asks for it again.
 */
export async function pullProject(
  shared: EngineShared,
  projectId: string,
  since: number,
  etag: string | null,
  hold: boolean,
  remote: Map<string, RemoteCapture>,
): Promise<{ cursor: number; hints: CompactHint[]; behind: boolean }> {
  let cursor = since;
  let snapAfter: string | null = null;
  const coverage = new Map<string, number>();
  for (;;) {
    const page = await shared.transport.pull(projectId, cursor, snapAfter);
    const stuck = await applyPage(shared, projectId, page, remote, coverage);
    if (stuck !== null) {
      // Never past what could not be applied: it is asked for again.
      const next = Math.max(cursor, Math.min(page.next, stuck - 1));
      if (!hold && next !== cursor) await shared.store.setCursor(projectId, { seq: next, etag });
      return { cursor: next, hints: [], behind: true };
    }
    if (page.nextSnapshot !== null) {
      if (page.nextSnapshot === snapAfter) return { cursor, hints: [], behind: false };
      snapAfter = page.nextSnapshot;
      continue;
    }
    snapAfter = null;
    // `next` is the highest sequence number the page covers, which is the
    // next pull's `since` as it stands: never add one to it.
    const next = Math.max(cursor, page.next);
    const moved = next !== cursor;
    // Stored page by page, so an interrupted pull resumes where it stopped.
    if (!hold && moved) await shared.store.setCursor(projectId, { seq: next, etag });
    cursor = next;
    if (!page.hasMore) return { cursor, hints: page.compact, behind: false };
    if (!moved) return { cursor, hints: [], behind: false };
  }
}

async function settleDoc(
  shared: EngineShared,
  projectId: string,
  docName: string,
  kind: 'text' | 'structure',
  base: Uint8Array,
  local: LocalCapture,
  remote: RemoteCapture,
): Promise<boolean> {
  const now = shared.now();
  const { suggestionsOnly, ...settlement } = settlementOf(shared, projectId);
  let strategy = settlement.strategy;
  // Never overwrite a side whose time is not known.
  if (strategy === 'lww' && (remote.hlc === null || remote.hlcUnknown)) strategy = 'manual';
  // Seeded only by the document and the two stamps: a settlement replayed
  // after a crash draws the same ids, which the server takes as repeats.
  const ids = deterministicIds(`${docName}|${local.hlc}|${remote.hlc ?? ''}`, hlcTime([local.hlc, remote.hlc]));
  let result;
  try {
    result = resolveDivergence({
      projectId,
      docName,
      kind,
      base,
      localUpdates: [local.update],
      remoteUpdates: [remote.update],
      strategy,
      localHlc: local.hlc,
      remoteHlc: remote.hlc ?? '',
      remoteDeviceName: remote.deviceName,
      now,
      newId: ids,
      reshapedOnly: local.online,
      suggestionsOnly,
    });
  } catch (error) {
    // The replicated merge stands: nothing is lost.
    shared.reportError(error);
    await shared.bases.write(projectId, docName, merge([base, local.update, remote.update])!);
    return false;
  }
  // What the settlement keeps is stored before the correction is applied.
  if (result.beforeMerge) {
    const versionId = ids();
    const action: SyncAction = {
      id: ids(),
      type: 'version.create',
      projectId,
      createdAt: now,
      version: {
        id: versionId,
        docName,
        kind: 'before_merge',
        label: null,
        words: result.beforeMerge.words,
        takenAt: now,
        snapshot: result.beforeMerge.snapshot,
      },
    };
    await shared.store.addAction(action);
  }
  for (const conflict of result.conflicts) {
    await shared.store.putConflict(conflict);
    await shared.store.addAction({ id: ids(), type: 'conflict.create', projectId, createdAt: now, conflict });
  }
  if (result.correction) await shared.host.applyLocal(projectId, docName, result.correction);
  // The correction stays out of the common base until it is sent: the other
  // devices have not seen it, and a later settlement must read it as this
  // device's change, or a reshape made meanwhile elsewhere drops it.
  await shared.bases.write(projectId, docName, merge([base, local.update, remote.update])!);
  if (result.conflicts.length > 0) {
    shared.emit({ type: 'conflict', projectId, docName, conflictIds: result.conflicts.map((conflict) => conflict.id) });
  } else if (result.kept) {
    shared.emit({ type: 'lww', projectId, docName, kept: result.kept, blocks: result.touchedBlocks });
  } else if (result.touchedBlocks > 0) {
    shared.emit({ type: 'merged', projectId, docName, deviceName: remote.deviceName, blocks: result.touchedBlocks });
  }
  return result.correction !== null || result.beforeMerge !== null || result.conflicts.length > 0;
}

/** Settles the project's offline captures; answers whether new local writes wait. */
export async function settleCaptures(shared: EngineShared, projectId: string, remote: Map<string, RemoteCapture>): Promise<boolean> {
  let wrote = false;
  for (const [docName, local] of [...shared.offlineLocal]) {
    if (local.projectId !== projectId) continue;
    const received = remote.get(docName);
    const kind = docKind(docName);
    // Read whole only for a settlement: otherwise both sides' changes are
    // taken into the base, appended where the store can, as a push does.
    const base = received && kind ? await shared.bases.read(projectId, docName) : null;
    if (received && base && kind) {
      wrote = (await settleDoc(shared, projectId, docName, kind, base, local, received)) || wrote;
    } else {
      const changes = received ? [local.update, received.update] : [local.update];
      await shared.bases.advance(projectId, docName, changes, () => shared.host.readState(docName));
    }
    await acknowledge(shared, projectId, local.entries, pacer());
    shared.offlineLocal.delete(docName);
  }
  return wrote;
}

/** Asks the server to compact the hinted documents and those that grew past the thresholds. */
export async function compactProject(shared: EngineShared, projectId: string, cursor: number, hints: readonly CompactHint[]): Promise<void> {
  if (cursor <= 0) return;
  const targets = new Set(hints.map((hint) => hint.docName));
  for (const [docName, counter] of shared.counters) {
    if (counter.projectId === projectId && (counter.count > COMPACT_MAX_UPDATES || counter.bytes > COMPACT_MAX_BYTES)) targets.add(docName);
  }
  for (const docName of targets) {
    shared.counters.delete(docName);
    if (shared.noSnapshot.has(docName) || shared.parkedDocs.has(docName)) continue;
    // A snapshot replaces the updates it covers on the server: never one
    // this device could not apply (the cursor stops short of those).
    if (shared.behind.has(docName)) continue;
    const state = await shared.host.readState(docName);
    try {
      await shared.transport.snapshot(projectId, docName, state, cursor, shared.docHlc.get(docName) ?? null);
    } catch (error) {
      if (!isRejected(error)) throw error;
      shared.noSnapshot.set(docName, projectId);
      // A role without the right to snapshot is expected, not an error.
      if (statusOf(error) !== 403) shared.emit({ type: 'error', projectId, code: failureCode(error), docName });
    }
  }
}
