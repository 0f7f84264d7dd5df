import { CodedError } from '@ombrail/core';
import type { UpdateMerger } from '@ombrail/core';
import * as Y from 'yjs';

/** What the merger needs of a worker. */
export interface MergeWorker {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(message: unknown): void;
  terminate(): void;
}

/** The merge worker of this page, or null where workers do not exist. */
export function spawnMergeWorker(): MergeWorker | null {
  if (typeof Worker !== 'function') return null;
  return new Worker(new URL('./merge.worker.ts', import.meta.url), { type: 'module' });
}

interface Waiting {
  resolve(merged: Uint8Array): void;
  reject(error: unknown): void;
}

/** A worker that failed or could not start: the page merges from then on. */
class WorkerLost extends Error {}

/**
 * Merges updates in a worker, started at the first merge and kept. Where
 * there is no worker, or once it fails, the page merges them itself; a merge
 * the worker refuses (a damaged update) is done again here, so that its
 * error is the one the page would have met.
 */
export function workerMerger(spawn: () => MergeWorker | null = spawnMergeWorker): UpdateMerger {
  let worker: MergeWorker | null = null;
  let lost = false;
  let next = 0;
  const waiting = new Map<number, Waiting>();

  const lose = () => {
    lost = true;
    worker?.terminate();
    worker = null;
    for (const entry of waiting.values()) entry.reject(new WorkerLost());
    waiting.clear();
  };

  const start = (): MergeWorker | null => {
    if (worker || lost) return worker;
    try {
      worker = spawn();
    } catch {
      // No worker here: the merges run on the page.
      worker = null;
    }
    if (!worker) {
      lost = true;
      return null;
    }
    worker.onerror = lose;
    worker.onmessage = (event: MessageEvent) => {
      const { id, merged, error } = (event.data ?? {}) as { id?: unknown; merged?: unknown; error?: unknown };
      const entry = typeof id === 'number' ? waiting.get(id) : undefined;
      if (!entry) return;
      waiting.delete(id as number);
      if (merged instanceof Uint8Array) entry.resolve(merged);
      else entry.reject(new CodedError('merge_refused', typeof error === 'string' ? error : 'merge refused'));
    };
    return worker;
  };

  return async (updates) => {
    const target = start();
    if (target) {
      try {
        return await new Promise<Uint8Array>((resolve, reject) => {
          const id = (next += 1);
          waiting.set(id, { resolve, reject });
          target.postMessage({ id, updates });
        });
      } catch {
        // Merged here below: lost with its worker, or refused with the error the page would have met.
      }
    }
    return Y.mergeUpdates(updates);
  };
}
