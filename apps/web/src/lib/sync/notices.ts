// What the interface shows of sync beyond its state: the engine's events and
// the controller's own changes. The controller emits on the channel its
// workspace hands it; a controller's stand-in needs none.
import type { SyncEvent } from '@ombrail/core';
import { Listeners } from '../local';

export type SyncNotice =
  | SyncEvent
  | { type: 'conflicts-changed'; projectId: string }
  | { type: 'versions-changed'; projectId: string; docName: string };

/** The channel the controller emits on. */
export class SyncNotices extends Listeners<SyncNotice> {}
