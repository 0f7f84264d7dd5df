// The engine's small rules: how a failure is classed and retried, how the
// outbox is grouped and cut into chunks, how updates are merged, and ids
// that are the same on every replay of a settlement.
import * as Y from 'yjs';
import { CodedError, codeOf, isNetworkError, statusOf } from '../shared/errors';
import { isRecord } from '../shared/readers';
import type { FailureKind, PushDoc } from './contract';
import type { OutboxItem } from './types';

export const BACKOFF_MIN_MS = 1000;
export const BACKOFF_MAX_MS = 60_000;
export const BACKOFF_JITTER = 0.25;

function field(error: unknown, key: string): unknown {
  return isRecord(error) ? error[key] : undefined;
}

export { statusOf };

export function classifyError(error: unknown): FailureKind {
  if (isNetworkError(error)) return 'network';
  if (statusOf(error) === 401) return 'auth';
  return 'server';
}

/** A refusal that retrying cannot turn into a success. */
export function isPermanentError(error: unknown): boolean {
  const status = statusOf(error);
  return status !== null && status >= 400 && status <= 499 && status !== 401 && status !== 408 && status !== 429;
}

/** A send set aside while the engine runs; its data stay on the device. */
export function isRejected(error: unknown): boolean {
  return isPermanentError(error) || statusOf(error) === 507;
}

/** The code a failure is reported under: its own, else one made of its status. */
export function failureCode(error: unknown): string {
  const code = codeOf(error);
  if (code !== null) return code;
  const status = statusOf(error);
  return status !== null ? `http_${status}` : 'unknown';
}

export function docNameOf(error: unknown): string | null {
  const docName = field(error, 'docName');
  return typeof docName === 'string' && docName !== '' ? docName : null;
}

/** The delay before retry number `attempt` (from 1); a server's Retry-After can lengthen it. */
export function backoffDelay(attempt: number, random: () => number, error?: unknown): number {
  const base = Math.min(BACKOFF_MAX_MS, BACKOFF_MIN_MS * 2 ** Math.max(0, attempt - 1));
  const delay = Math.round(Math.min(BACKOFF_MAX_MS, base * (1 + BACKOFF_JITTER * random())));
  const retryAfter = field(error, 'retryAfter');
  return typeof retryAfter === 'number' && retryAfter > 0 ? Math.max(delay, retryAfter * 1000) : delay;
}

/** One push document per document, in order of first appearance, each keeping the items' order. */
export function groupByDoc(items: readonly OutboxItem[]): PushDoc[] {
  const docs = new Map<string, PushDoc>();
  for (const item of items) {
    let doc = docs.get(item.docName);
    if (!doc) {
      doc = { docName: item.docName, updates: [] };
      docs.set(item.docName, doc);
    }
    doc.updates.push({ id: item.id, data: item.update, hlc: item.hlc });
  }
  return [...docs.values()];
}

const MERGE_GROUP = 16;

/**
 * Merges `updates` level by level in small groups, stepping once per group:
 * one merge over thousands of updates takes seconds. Returns the merge, the
 * single update as it is, or null when there is none.
 */
function* mergeInGroups(updates: readonly Uint8Array[]): Generator<void, Uint8Array | null> {
  let level = [...updates];
  while (level.length > 1) {
    const next: Uint8Array[] = [];
    for (let start = 0; start < level.length; start += MERGE_GROUP) {
      const group = level.slice(start, start + MERGE_GROUP);
      next.push(group.length === 1 ? group[0]! : Y.mergeUpdates(group));
      yield;
    }
    level = next;
  }
  return level[0] ?? null;
}

/** The merge of the present updates; a single one is answered as it is. */
export function merge(updates: readonly (Uint8Array | null | undefined)[]): Uint8Array | null {
  const steps = mergeInGroups(updates.filter((update): update is Uint8Array => update != null));
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

/** Merges updates into one, possibly away from the page (a worker). */
export type UpdateMerger = (updates: Uint8Array[]) => Promise<Uint8Array>;

const mergeHere: UpdateMerger = async (updates) => Y.mergeUpdates(updates);

/**
 * `base` with `updates` merged in, as `merge` answers it, with the page given
 * back as `pace` says. The updates are merged among themselves first, a small
 * group at a time, and reach the base in one last merge, by `last`: a merge
 * costs what its largest input weighs, so folding the base into every group
 * of a tree would pay for it once per level, all in one task.
 */
export async function mergeOnto(
  base: Uint8Array,
  updates: readonly Uint8Array[],
  pace: Pacer = pacer(),
  last: UpdateMerger = mergeHere,
): Promise<Uint8Array> {
  const steps = mergeInGroups(updates);
  for (;;) {
    const step = steps.next();
    if (step.done) {
      if (step.value === null) return base;
      await pace();
      return last([base, step.value]);
    }
    await pace();
  }
}

/**
 * Lets the page breathe between slices of a long computation: a message
 * comes back as a task of its own, without a timer's clamping (and without
 * depending on timers a test may hold still).
 */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** Gives the page back when called once `sliceMs` or more have passed since it last did. */
export type Pacer = () => Promise<void>;

/**
 * A pacer shared by the steps of one long operation: each step's own clock
 * would forget the work done before it in the same task. A message posted
 * at each slice's start tells whether the page has had a turn since (an
 * answer awaited from a store or the network): the next slice then starts
 * at once, with no yield of its own between two answers.
 */
export function pacer(sliceMs = 15): Pacer {
  let since = 0;
  let turned = false;
  let watches = 0;
  const watch = () => {
    turned = false;
    // Only the latest message counts: a turn is one taken since this slice began.
    const mine = (watches += 1);
    void yieldToPage().then(() => {
      if (mine === watches) turned = true;
    });
    since = performance.now();
  };
  watch();
  return async () => {
    if (!turned) {
      if (performance.now() - since < sliceMs) return;
      await yieldToPage();
    }
    watch();
  };
}

/** Calls `step` on every item, giving the page back as `pace` says. */
export async function eachSliced<T>(items: readonly T[], step: (item: T) => void, pace: Pacer = pacer()): Promise<void> {
  for (let index = 0; index < items.length; index += 1) {
    step(items[index]!);
    if ((index & 255) === 255) await pace();
  }
}

/**
 * One update carrying what `updates` carry, read out of `state`, the
 * document's current state (as an update, or the open document itself),
 * which holds them all. Many small updates of one writer squash into a few
 * runs this way, where merging them keeps every keystroke apart; it may
 * carry later edits of the same writers too, which is harmless to any
 * replica. Falls back to a plain merge when `state` lacks any of them. Read
 * from an open document, the work follows the size of the change, not of
 * the document.
 */
export async function squashUpdates(updates: readonly Uint8Array[], state: Uint8Array | Y.Doc, pace: Pacer = pacer()): Promise<Uint8Array> {
  if (updates.length === 1) return updates[0]!;
  const from = new Map<number, number>();
  const to = new Map<number, number>();
  await eachSliced(
    updates,
    (update) => {
      const meta = Y.parseUpdateMeta(update);
      for (const [client, clock] of meta.from) from.set(client, Math.min(from.get(client) ?? clock, clock));
      for (const [client, clock] of meta.to) to.set(client, Math.max(to.get(client) ?? clock, clock));
    },
    pace,
  );
  await pace();
  const held = state instanceof Y.Doc ? Y.decodeStateVector(Y.encodeStateVector(state)) : Y.decodeStateVector(Y.encodeStateVectorFromUpdate(state));
  const covered = [...to].every(([client, clock]) => (held.get(client) ?? 0) >= clock);
  if (!covered) return merge(updates)!;
  const vector = new Map(held);
  for (const [client, clock] of from) vector.set(client, clock);
  const since = Y.encodeStateVector(vector);
  return state instanceof Y.Doc ? Y.encodeStateAsUpdate(state, since) : Y.diffUpdate(state, since);
}

/** The longest leading run within `maxBytes`; the first item is always taken. The page is given back as `pace` says. */
export async function takeChunk<T extends { update: Uint8Array }>(items: readonly T[], maxBytes: number, pace: Pacer = pacer()): Promise<T[]> {
  let total = 0;
  let end = 0;
  while (end < items.length) {
    total += items[end]!.update.byteLength;
    if (end > 0 && total > maxBytes) break;
    end += 1;
    if ((end & 1023) === 0) await pace();
  }
  return items.slice(0, end);
}

type Vector = Map<number, number>;

/** What a document holds, client by client: the next clock it expects of each. */
export function vectorOf(doc: Y.Doc): Vector {
  return Y.decodeStateVector(Y.encodeStateVector(doc));
}

/** The same for a stored state; an empty map for none. */
export function vectorOfState(state: Uint8Array | null): Vector {
  return state ? Y.decodeStateVector(Y.encodeStateVectorFromUpdate(state)) : new Map();
}

const known = (vector: Vector, id: Y.ID | null) => id === null || id.clock < (vector.get(id.client) ?? 0);

/**
 * Decodes the update (throws when it does not read) and answers whether it
 * fits a document holding `vector`: nothing in it waits for changes the
 * document lacks, as an update of another document, or one sent after a lost
 * one, would. Such an update would stay pending, unseen, for good. `vector`
 * is advanced past what the update adds.
 */
export function fitsVector(vector: Vector, update: Uint8Array): boolean {
  const { structs, ds } = Y.decodeUpdate(update);
  const next = new Map(vector);
  for (const struct of structs) {
    if (struct instanceof Y.Skip) return false;
    const { client, clock } = struct.id;
    const have = next.get(client) ?? 0;
    if (clock > have) return false;
    next.set(client, Math.max(have, clock + struct.length));
  }
  for (const struct of structs) {
    if (!(struct instanceof Y.Item)) continue;
    const parent = struct.parent;
    const parentId = parent !== null && typeof parent === 'object' && 'client' in parent ? (parent as Y.ID) : null;
    if (!known(next, struct.origin) || !known(next, struct.rightOrigin) || !known(next, parentId)) return false;
  }
  for (const [client, ranges] of ds.clients) {
    for (const range of ranges) if (range.clock + range.len > (next.get(client) ?? 0)) return false;
  }
  for (const [client, clock] of next) vector.set(client, clock);
  return true;
}

/** Throws "invalid_update" unless every update reads and fits, in order, a document holding `vector`. */
export function checkUpdates(vector: Vector, updates: readonly Uint8Array[]): void {
  const copy = new Map(vector);
  for (const update of updates) {
    let fits = false;
    try {
      fits = fitsVector(copy, update);
    } catch {
      fits = false;
    }
    if (!fits) throw new CodedError('invalid_update');
  }
}

/** The updates that read and apply in full on top of `state` and of those kept before them, in order. */
export function readableUpdates(state: Uint8Array, updates: readonly Uint8Array[]): Uint8Array[] {
  const scratch = new Y.Doc({ gc: false });
  try {
    Y.applyUpdate(scratch, state);
    const kept: Uint8Array[] = [];
    for (const update of updates) {
      try {
        if (!fitsVector(vectorOf(scratch), update)) continue;
        Y.applyUpdate(scratch, update);
        kept.push(update);
      } catch {
        // An unreadable update is dropped; the others keep their order.
      }
    }
    return kept;
  } finally {
    scratch.destroy();
  }
}

const CROCKFORD = '0123456789abcdefghjkmnpqrstvwxyz';

/** 32-bit FNV-1a over the UTF-16 code units of a text. */
function fnv1aText(text: string): number {
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash >>> 0;
}

/**
 * A factory of ids shaped like `newId`'s, the same for the same seed and
 * time: a settlement replayed after a crash makes the same conflict,
 * version and action ids, which the server then treats as repeats.
 */
export function deterministicIds(seed: string, millis: number): () => string {
  let counter = 0;
  let time = '';
  let t = Math.max(0, Math.floor(millis));
  for (let i = 0; i < 10; i++) {
    time = CROCKFORD[t % 32]! + time;
    t = Math.floor(t / 32);
  }
  return () => {
    counter += 1;
    let random = '';
    for (let pass = 0; random.length < 16; pass++) {
      let h = fnv1aText(`${seed}|${counter}|${pass}`);
      for (let i = 0; i < 6 && random.length < 16; i++) {
        random += CROCKFORD[h % 32];
        h = Math.floor(h / 32);
      }
    }
    return time + random;
  };
}

/** How divergence reads a document: its text, its structure, or neither (always merged). */
export function docKind(docName: string): 'text' | 'structure' | null {
  if (docName.startsWith('doc:')) return 'text';
  if (docName.startsWith('project:')) return 'structure';
  return null;
}
