import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { wrapperFor } from '../../lib/local/providers.fixture';
import { scriptedSync } from './scripted-sync.fixture';
import { useDisplaySync } from './useDisplaySync';

afterEach(cleanup);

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
