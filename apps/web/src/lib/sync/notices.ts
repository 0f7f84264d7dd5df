// What the interface shows of sync beyond its state: the engine's events and
// the controller's own changes. The controller emits on the channel its
// workspace hands it; a controller's stand-in needs none.
import type { SyncEvent } from '@ombrail/core';

export type SyncNotice =
  | SyncEvent
  | { type: 'conflicts-changed'; projectId: string }
  | { type: 'versions-changed'; projectId: string; docName: string };

type Listener = (notice: SyncNotice) => void;

export class SyncNotices {
  private readonly listeners = new Set<Listener>();

  subscribe(listener: Listener): () => void {
    // A wrapper per subscription, so the same function subscribed twice is removed once per call.
    const entry: Listener = (notice) => listener(notice);
    this.listeners.add(entry);
    return () => {
      this.listeners.delete(entry);
    };
  }

  /** Listeners run synchronously, in subscription order, over the set as it was at the call. */
  emit(notice: SyncNotice): void {
    for (const listener of [...this.listeners]) listener(notice);
  }
}
