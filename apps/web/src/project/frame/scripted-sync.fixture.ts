import type { SyncState } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { type Workspace } from '../../lib/workspace';
import { createWorkspace } from '../../lib/workspace/workspace';

/** A workspace whose sync state the test moves; `conflictReads` counts the conflict lists read. */
export function scriptedSync() {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined });
  let state: SyncState = { status: 'syncing', pending: 1, lastSyncAt: 1, conflicts: 0, error: null };
  const listeners = new Set<() => void>();
  const conflictReads = { count: 0 };
  const sync = {
    ...workspace.sync,
    conflicts: async () => {
      conflictReads.count += 1;
      return [];
    },
    state: () => state,
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  } as unknown as Workspace['sync'];
  const scripted: Workspace = { ...workspace, sync };
  const move = (change: Partial<SyncState>) => {
    state = { ...state, ...change };
    for (const listener of [...listeners]) listener();
  };
  return { workspace: scripted, move, conflictReads, close: () => workspace.close() };
}

