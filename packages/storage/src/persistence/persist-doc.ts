import { PERSIST_ORIGIN, REMOTE_ORIGIN } from '@ombrail/core';
import * as Y from 'yjs';

import type { AppendOptions, StorageAdapter, StoredDoc } from '../types';

/** The three store operations a persistence needs. */
export type PersistStore = Pick<StorageAdapter, 'loadDoc' | 'appendUpdate' | 'compactDoc'>;

export const COMPACT_AFTER = { updates: 500, bytes: 1_048_576 } as const;
export const RETRY_DELAYS_MS: readonly number[] = [50, 250];
export const MAX_BATCH = 100;

export interface PersistOptions {
  onError?: (error: unknown) => void;
  retryDelaysMs?: readonly number[];
  compactAfter?: { updates: number; bytes: number };
  projectId?: string;
  hlc?: () => string;
  remoteOrigins?: readonly unknown[];
}

export interface DocPersistence {
  ready: Promise<void>;
  pending(): number;
  flush(): Promise<void>;
  destroy(): Promise<void>;
}

interface Pending {
  update: Uint8Array;
  remote: boolean;
  hlc?: string;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Binds an open document to the local store: loads its stored state, writes
 * every later update in order (merging what piles up during a write, never
 * mixing local and remote updates), retries failed writes and compacts the
 * stored updates into one snapshot when they grow past the thresholds.
 */
export function persistDoc(store: PersistStore, docName: string, doc: Y.Doc, options: PersistOptions = {}): DocPersistence {
  const retryDelays = options.retryDelaysMs ?? RETRY_DELAYS_MS;
  const thresholds = options.compactAfter ?? COMPACT_AFTER;
  const remoteOrigins = options.remoteOrigins ?? [REMOTE_ORIGIN];

  const queue: Pending[] = [];
  let writer: Promise<boolean> | null = null;
  let compaction: Promise<void> | null = null;
  let lastError: unknown = undefined;
  let loaded = false;
  let detached = false;
  const stats = { updates: 0, bytes: 0 };

  function enqueue(update: Uint8Array, origin: unknown): void {
    const remote = remoteOrigins.includes(origin);
    const item: Pending = { update, remote };
    if (!remote && options.hlc) item.hlc = options.hlc();
    queue.push(item);
    void kick();
  }

  function onUpdate(update: Uint8Array, origin: unknown): void {
    if (origin === PERSIST_ORIGIN) return;
    enqueue(update, origin);
  }

  // Until the stored state is in, edits are followed by their transactions:
  // an `update` listener makes Yjs encode every transaction for it, and the
  // load (the whole stored state, never written back) would be encoded for
  // nothing. An edit made then, on a document still nearly empty, is written
  // as what it added since its start, with the document's deletions.
  function onLoadingTransaction(transaction: Y.Transaction): void {
    if (transaction.origin === PERSIST_ORIGIN) return;
    const added = [...transaction.afterState].some(([client, clock]) => (transaction.beforeState.get(client) ?? 0) !== clock);
    if (!added && transaction.deleteSet.clients.size === 0) return;
    enqueue(Y.encodeStateAsUpdate(doc, Y.encodeStateVector(transaction.beforeState)), transaction.origin);
  }

  function listenForUpdates(): void {
    doc.off('afterTransaction', onLoadingTransaction);
    if (!detached) doc.on('update', onUpdate);
  }

  // The longest run from the head with the same kind, at most MAX_BATCH items.
  function nextBatch(): Pending[] {
    const first = queue[0]!;
    let end = 1;
    while (end < queue.length && end < MAX_BATCH && queue[end]!.remote === first.remote) end += 1;
    return queue.slice(0, end);
  }

  function metaOf(batch: Pending[]): AppendOptions {
    const meta: AppendOptions = {};
    if (options.projectId !== undefined) meta.projectId = options.projectId;
    if (batch[0]!.remote) {
      meta.outbox = false;
    } else {
      const hlc = batch[batch.length - 1]!.hlc;
      if (hlc !== undefined) meta.hlc = hlc;
    }
    return meta;
  }

  async function writeWithRetries(update: Uint8Array, meta: AppendOptions): Promise<void> {
    for (let attempt = 0; ; attempt += 1) {
      try {
        await store.appendUpdate(docName, update, meta);
        return;
      } catch (error) {
        const delay = retryDelays[attempt];
        if (delay === undefined) throw error;
        await sleep(delay);
      }
    }
  }

  async function drain(): Promise<boolean> {
    while (queue.length > 0) {
      const batch = nextBatch();
      const update = batch.length === 1 ? batch[0]!.update : Y.mergeUpdates(batch.map((item) => item.update));
      try {
        await writeWithRetries(update, metaOf(batch));
      } catch (error) {
        lastError = error;
        options.onError?.(error);
        return false;
      }
      queue.splice(0, batch.length);
      stats.updates += 1;
      stats.bytes += update.byteLength;
      maybeCompact();
    }
    return true;
  }

  function kick(): Promise<boolean> {
    if (writer !== null) return writer;
    writer = drain().then((succeeded) => {
      writer = null;
      if (succeeded && queue.length > 0) void kick();
      return succeeded;
    });
    return writer;
  }

  function applyStored(stored: StoredDoc): void {
    if (stored.snapshot === null && stored.updates.length === 0) return;
    doc.transact(() => {
      if (stored.snapshot !== null) Y.applyUpdate(doc, stored.snapshot, PERSIST_ORIGIN);
      for (const update of stored.updates) Y.applyUpdate(doc, update, PERSIST_ORIGIN);
    }, PERSIST_ORIGIN);
  }

  async function compact(): Promise<void> {
    stats.updates = 0;
    stats.bytes = 0;
    try {
      const stored = await store.loadDoc(docName);
      // A detached document no longer takes in stored state, so its snapshot
      // may lack updates that the compaction would delete: leave them be.
      if (detached) return;
      // Stored state goes in with the storage origin, so a compaction never
      // queues what the store already holds as new local edits.
      applyStored(stored);
      const snapshot = Y.encodeStateAsUpdate(doc);
      // Bounded even when the read found no update (0): what another window
      // writes after the read is not in this snapshot and must survive.
      await store.compactDoc(docName, snapshot, { upToSeq: stored.seq });
    } catch (error) {
      options.onError?.(error);
    }
  }

  function maybeCompact(): void {
    if (!loaded || detached || compaction !== null) return;
    if (stats.updates <= thresholds.updates && stats.bytes <= thresholds.bytes) return;
    compaction = compact().finally(() => {
      compaction = null;
    });
  }

  doc.on('afterTransaction', onLoadingTransaction);
  if (Y.encodeStateVector(doc).byteLength > 1) enqueue(Y.encodeStateAsUpdate(doc), null);

  const ready = store.loadDoc(docName).then(
    (stored) => {
      if (detached) return;
      try {
        // Edits that the load's own observers make come in transactions of
        // their own, within this call: still followed as above.
        applyStored(stored);
      } finally {
        listenForUpdates();
      }
      stats.updates += stored.updates.length;
      stats.bytes += stored.updates.reduce((sum, update) => sum + update.byteLength, 0);
      loaded = true;
      maybeCompact();
    },
    (error: unknown) => {
      // A failed load is the caller's to handle through `ready`; writes go on.
      listenForUpdates();
      throw error;
    },
  );
  ready.catch(() => undefined);

  async function flush(): Promise<void> {
    while (writer !== null || queue.length > 0) {
      const succeeded = await kick();
      if (!succeeded) throw lastError;
    }
    while (compaction !== null) await compaction;
  }

  return {
    ready,
    pending: () => queue.length,
    flush,
    async destroy() {
      try {
        await flush();
      } finally {
        doc.off('update', onUpdate);
        doc.off('afterTransaction', onLoadingTransaction);
        detached = true;
      }
    },
  };
}
