import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { wrapperFor } from '../../lib/workspace/providers.fixture';
import { scriptedSync } from './scripted-sync.fixture';
import { useDisplaySync } from './useDisplaySync';

afterEach(cleanup);

it('renders a project page again when what it shows changes, never at each change queued or sent', async () => {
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
  // Offline, the banner shows no count: changes queued there redraw nothing either.
  act(() => move({ status: 'offline' }));
  expect(result.current).toMatchObject({ display: 'offline', offline: true });
  const offline = renders;
  act(() => {
    for (let pending = 41; pending <= 60; pending += 1) move({ pending });
  });
  expect(renders).toBe(offline);
  await close();
});
