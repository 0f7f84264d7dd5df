// The sync controller's contract has no events, so anything with its members
// can stand in for one; what the interface shows travels here instead,
// keyed by the controller.
import type { SyncEvent } from '@ombrail/core';

export type SyncNotice =
  | SyncEvent
  | { type: 'conflicts-changed'; projectId: string }
  | { type: 'versions-changed'; projectId: string; docName: string };

type Listener = (notice: SyncNotice) => void;

const registry = new WeakMap<object, Set<Listener>>();

export function subscribeSyncNotices(controller: object, listener: Listener): () => void {
  let set = registry.get(controller);
  if (!set) registry.set(controller, (set = new Set()));
  const entry: Listener = (notice) => listener(notice);
  set.add(entry);
  return () => {
    set.delete(entry);
  };
}

/** Listeners run synchronously, in subscription order, over the set as it was at the call. */
export function emitSyncNotice(controller: object, notice: SyncNotice): void {
  const set = registry.get(controller);
  if (!set) return;
  for (const listener of [...set]) listener(notice);
}
