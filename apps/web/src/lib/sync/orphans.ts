// Projects the server no longer knows while local changes still wait for
// them: marked per device, so that each is announced once; the local copy stays.
import type { StorageAdapter } from '@ombrail/storage';
import { serialQueue } from '@ombrail/core';

export const ORPHANS_KEY = 'sync.orphanedProjects';

type Settings = Pick<StorageAdapter, 'getSetting' | 'setSetting'>;

// The marks are read, changed and written back: one change at a time per
// store, or two marks made together would keep only one.
const queues = new WeakMap<Settings, ReturnType<typeof serialQueue>>();
function inTurn<T>(storage: Settings, task: () => Promise<T>): Promise<T> {
  let queue = queues.get(storage);
  if (!queue) queues.set(storage, (queue = serialQueue()));
  return queue(task);
}

/** Project id to the time it was found orphaned. */
export async function orphanedProjects(storage: Settings): Promise<Record<string, number>> {
  const stored = await storage.getSetting(ORPHANS_KEY);
  const marks: Record<string, number> = Object.create(null);
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return marks;
  for (const [id, time] of Object.entries(stored)) if (typeof time === 'number') marks[id] = time;
  return marks;
}

/** true when the mark was added, false when the project was already marked (nothing written). */
export function markOrphaned(storage: Settings, projectId: string, now: number): Promise<boolean> {
  return inTurn(storage, async () => {
    const marks = await orphanedProjects(storage);
    if (projectId in marks) return false;
    marks[projectId] = now;
    await storage.setSetting(ORPHANS_KEY, { ...marks });
    return true;
  });
}

export function clearOrphaned(storage: Settings, projectId: string): Promise<void> {
  return inTurn(storage, async () => {
    const marks = await orphanedProjects(storage);
    if (!(projectId in marks)) return;
    delete marks[projectId];
    await storage.setSetting(ORPHANS_KEY, { ...marks });
  });
}
