import type { SyncState } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { type Workspace } from '../../lib/workspace';
import { createWorkspace } from '../../lib/workspace/workspace';

/**
 * A workspace whose sync state the test moves (`typed`: the writer's latest
 * changes not yet carried); `conflictReads` counts the conflict lists read.
 */
export function scriptedSync() {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined });
  let state: SyncState = { status: 'syncing', pending: 1, lastSyncAt: 1, conflicts: 0, error: null };
  let typed = false;
  const listeners = new Set<() => void>();
  const conflictReads = { count: 0 };
  const sync = {
    ...workspace.sync,
    conflicts: async () => {
      conflictReads.count += 1;
      return [];
    },
    state: () => state,
    unsentEdits: () => typed,
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  } as unknown as Workspace['sync'];
  const scripted: Workspace = { ...workspace, sync };
  const move = (change: Partial<SyncState> & { typed?: boolean }) => {
    const { typed: edits, ...engine } = change;
    if (edits !== undefined) typed = edits;
    state = { ...state, ...engine };
    for (const listener of [...listeners]) listener();
  };
  return { workspace: scripted, move, conflictReads, close: () => workspace.close() };
}

