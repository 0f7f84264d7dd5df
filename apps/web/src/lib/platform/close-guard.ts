import { call, listen } from './ipc';
import type { CloseTask } from './types';

export const CLOSE_TIMEOUT_MS = 2000;

/**
 * Starts every task and settles when all have settled or `limitMs` has
 * passed, whichever comes first; a failed task holds nothing.
 */
export function settleWithin(tasks: readonly CloseTask[], limitMs: number): Promise<void> {
  const started = tasks.map((task) => Promise.resolve().then(task));
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, limitMs);
  });
  return Promise.race([Promise.allSettled(started).then(() => undefined), limit]).finally(() => clearTimeout(timer));
}

/**
 * The window's close guard: when the writer closes the window, the page gets
 * at most `CLOSE_TIMEOUT_MS` to finish its registered tasks (the workspace's
 * pending writes), then the window goes. It never keeps the window open.
 */
export function closeGuard(): (task: CloseTask) => () => void {
  const tasks = new Set<CloseTask>();
  const closing = async () => {
    await settleWithin([...tasks], CLOSE_TIMEOUT_MS);
    // A window the shell has already destroyed needs nothing more.
    await call('plugin:window|destroy').catch(() => undefined);
  };
  // Without the hook the window simply closes at once.
  listen<null>('close-requested', () => void closing()).catch(() => undefined);
  return (task) => {
    tasks.add(task);
    return () => {
      tasks.delete(task);
    };
  };
}
