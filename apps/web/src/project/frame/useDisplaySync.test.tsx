import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { useConflicts } from '../../lib/hooks';
import { afterEach, expect, it, vi } from 'vitest';
import type { Workspace } from '../../lib/workspace';
import { wrapperFor } from '../../lib/workspace/providers.fixture';
import { scriptedSync } from './scripted-sync.fixture';
import { SYNCING_SHOWN_AFTER_MS, useDisplaySync } from './useDisplaySync';

afterEach(cleanup);

/** Renders `hook` in the workspace; `renders()` counts its renders so far. */
function renderCounted<T>(hook: () => T, workspace: Workspace) {
  let count = 0;
  const { result } = renderHook(
    () => {
      count += 1;
      return hook();
    },
    { wrapper: wrapperFor(workspace) },
  );
  return { result, renders: () => count };
}

it('renders a project page again when what it shows changes, never at each change queued or sent', async () => {
  const { workspace, move, close } = scriptedSync();
  const { result, renders } = renderCounted(() => useDisplaySync('p1'), workspace);
  const before = renders();
  // Typing while online: the count of changes waiting moves at every key.
  act(() => {
    for (let pending = 2; pending <= 40; pending += 1) move({ pending });
  });
  expect(renders()).toBe(before);
  expect(result.current).toMatchObject({ display: 'syncing', offline: false });
  // Offline, the banner shows no count: changes queued there redraw nothing either.
  act(() => move({ status: 'offline' }));
  expect(result.current).toMatchObject({ display: 'offline', offline: true });
  const offline = renders();
  act(() => {
    for (let pending = 41; pending <= 60; pending += 1) move({ pending });
  });
  expect(renders()).toBe(offline);
  await close();
});

it('shows a cycle only once it lasts: the quick pushes of a writer typing online redraw nothing', async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  const { workspace, move, close } = scriptedSync();
  act(() => move({ status: 'synced' }));
  const { result, renders } = renderCounted(() => useDisplaySync('p1'), workspace);
  expect(result.current.display).toBe('synced');
  const before = renders();
  // A push after each few keys, each over well within the delay.
  for (let push = 0; push < 20; push += 1) {
    act(() => move({ status: 'syncing', pending: push }));
    act(() => vi.advanceTimersByTime(SYNCING_SHOWN_AFTER_MS / 4));
    act(() => move({ status: 'synced', pending: 0, lastSyncAt: push + 2 }));
  }
  expect(renders()).toBe(before);
  expect(result.current.display).toBe('synced');
  // A cycle that goes on is shown, and its end too.
  act(() => move({ status: 'syncing' }));
  act(() => vi.advanceTimersByTime(SYNCING_SHOWN_AFTER_MS - 1));
  expect(result.current.display).toBe('synced');
  act(() => vi.advanceTimersByTime(1));
  expect(result.current.display).toBe('syncing');
  act(() => move({ status: 'synced' }));
  expect(result.current.display).toBe('synced');
  // Back online, or retrying after a failure, is said at once.
  act(() => move({ status: 'offline' }));
  act(() => move({ status: 'syncing' }));
  expect(result.current).toMatchObject({ display: 'syncing', offline: false });
  vi.useRealTimers();
  await close();
});

it('never says synced while the latest keys are on their way, and redraws once per burst', async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  const { workspace, move, close } = scriptedSync();
  act(() => move({ status: 'synced', pending: 0 }));
  const { result, renders } = renderCounted(() => useDisplaySync('p1'), workspace);
  expect(result.current.display).toBe('synced');
  // The first key of a burst: shown at once, not held as a young cycle is.
  act(() => move({ typed: true }));
  expect(result.current.display).toBe('syncing');
  const typing = renders();
  for (let push = 0; push < 5; push += 1) {
    act(() => move({ status: 'syncing', pending: push + 1 }));
    act(() => vi.advanceTimersByTime(SYNCING_SHOWN_AFTER_MS / 4));
    // Each cycle ends before the keys typed during it are carried.
    act(() => move({ status: 'synced', pending: 0, lastSyncAt: push + 2 }));
    expect(result.current.display).toBe('syncing');
  }
  expect(renders()).toBe(typing);
  act(() => move({ status: 'syncing' }));
  act(() => move({ status: 'synced', typed: false }));
  expect(result.current.display).toBe('synced');
  vi.useRealTimers();
  await close();
});

it("redraws the editor page's conflicts at a change of their count only, not at each step of a cycle", async () => {
  const { workspace, move, conflictReads, close } = scriptedSync();
  const { result, renders } = renderCounted(() => useConflicts('p1'), workspace);
  await waitFor(() => expect(result.current).toEqual([]));
  const before = { renders: renders(), reads: conflictReads.count };
  for (let push = 0; push < 20; push += 1) {
    act(() => move({ status: 'syncing', pending: push }));
    act(() => move({ status: 'synced', pending: 0, lastSyncAt: push + 2 }));
  }
  expect(renders()).toBe(before.renders);
  expect(conflictReads.count).toBe(before.reads);
  // A new conflict is read again.
  act(() => move({ status: 'conflict', conflicts: 1 }));
  await waitFor(() => expect(conflictReads.count).toBe(before.reads + 1));
  await close();
});
