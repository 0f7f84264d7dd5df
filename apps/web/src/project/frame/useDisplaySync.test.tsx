import type { SyncState } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { registerWorkspaceEvents, workspaceEvents } from '../../lib/local/events';
import { wrapperFor } from '../../lib/local/providers.fixture';
import { createWorkspace, type Workspace } from '../../lib/workspace/workspace';
import { useDisplaySync } from './useDisplaySync';

afterEach(cleanup);

/** A workspace whose sync state the test moves. */
function scriptedSync() {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined });
  let state: SyncState = { status: 'syncing', pending: 1, lastSyncAt: 1, conflicts: 0, error: null };
  const listeners = new Set<() => void>();
  const sync = {
    ...workspace.sync,
    state: () => state,
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  } as unknown as Workspace['sync'];
  const scripted: Workspace = { ...workspace, sync };
  registerWorkspaceEvents(scripted, workspaceEvents(workspace));
  const move = (change: Partial<SyncState>) => {
    state = { ...state, ...change };
    for (const listener of [...listeners]) listener();
  };
  return { workspace: scripted, move, close: () => workspace.close() };
}

it('renders a project page again when what it shows changes, never at each change sent while online', async () => {
  const { workspace, move, close } = scriptedSync();
  let renders = 0;
  const { result } = renderHook(
    () => {
      renders += 1;
      return useDisplaySync('p1');
    },
    { wrapper: wrapperFor(workspace) },
  );
  const before = renders;
  // Typing while online: the count of changes waiting moves at every key.
  act(() => {
    for (let pending = 2; pending <= 40; pending += 1) move({ pending });
  });
  expect(renders).toBe(before);
  expect(result.current).toMatchObject({ display: 'syncing', offline: false });
  // Offline, the banner shows the count: it follows.
  act(() => move({ status: 'offline' }));
  expect(result.current).toMatchObject({ display: 'offline', offline: true, pending: 40 });
  act(() => move({ pending: 41 }));
  expect(result.current.pending).toBe(41);
  await close();
});
