// @vitest-environment happy-dom
import { MemoryStorage, type ProjectRecord, type StorageAdapter } from '@ombrail/storage';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { webPlatform, type Platform } from '../platform';
import { createStartPlan } from './plan';

afterEach(() => {
  vi.useRealTimers();
});

/** A platform whose stores are memory stores, each kept by account, with the openings counted. */
function platformOver(): { platform: Platform; stores: Map<string, MemoryStorage>; opened: () => number } {
  const stores = new Map<string, MemoryStorage>();
  let count = 0;
  const platform: Platform = {
    ...webPlatform,
    openStorage: async (userId) => {
      count += 1;
      const storage = new MemoryStorage();
      stores.set(userId, storage);
      return storage;
    },
  };
  return { platform, stores, opened: () => count };
}

describe('the first screen', () => {
  it('lets code load at once when the start draws none without the workspace', async () => {
    await expect(createStartPlan().afterFirstScreen(async () => 'loaded')).resolves.toBe('loaded');
  });

  it.each([
    ['drawn', false],
    ['failed to draw', true],
  ])('holds code back until the first screen is %s', async (_case, fails) => {
    const start = createStartPlan();
    let settle: () => void = () => undefined;
    start.setFirstScreen(new Promise<void>((resolve, reject) => (settle = () => (fails ? reject(new Error('not drawn')) : resolve()))));
    const load = vi.fn(async () => 'loaded');
    const loaded = start.afterFirstScreen(load);
    // The same wait over a first screen already drawn, started after: once
    // it has loaded, a load not held back would have been called too.
    const control = createStartPlan();
    control.setFirstScreen(Promise.resolve());
    await control.afterFirstScreen(async () => undefined);
    expect(load).not.toHaveBeenCalled();
    settle();
    await expect(loaded).resolves.toBe('loaded');
  });

  it('waits a second at most for a first screen that never comes', async () => {
    vi.useFakeTimers();
    const start = createStartPlan();
    start.setFirstScreen(new Promise(() => undefined));
    const load = vi.fn(async () => 'loaded');
    const loaded = start.afterFirstScreen(load);
    await vi.advanceTimersByTimeAsync(999);
    expect(load).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(loaded).resolves.toBe('loaded');
  });
});

describe('the store opened ahead', () => {
  it('opens once per account, is taken by that account’s workspace, and is read ahead until the workspace has opened', async () => {
    const { platform, stores, opened } = platformOver();
    const start = createStartPlan();
    start.openStoreAhead(platform, 'u1');
    start.openStoreAhead(platform, 'u1');
    expect(opened()).toBe(1);
    expect(start.storeAhead('u2')).toBeNull();
    const ahead = await start.storeAhead('u1');
    expect(ahead).toBe(stores.get('u1'));
    expect(await start.takeStore(platform, 'u1')).toBe(ahead);
    // Taken, but no workspace has opened yet: still read ahead.
    expect(start.storeAhead('u1')).not.toBeNull();
    start.workspaceOpened();
    expect(start.storeAhead('u1')).toBeNull();
    // Taken once: the next workspace opens its own.
    expect(await start.takeStore(platform, 'u1')).not.toBe(ahead);
  });

  it.each([
    ['opened ahead for another account', (start: ReturnType<typeof createStartPlan>, platform: Platform) => start.openStoreAhead(platform, 'u2')],
    ['taken by another account’s workspace', (start: ReturnType<typeof createStartPlan>, platform: Platform) => void start.takeStore(platform, 'u2')],
    ['taken on another platform', (start: ReturnType<typeof createStartPlan>, platform: Platform) => void start.takeStore({ ...platform }, 'u1')],
  ])('closes a store nobody took when the next one is %s', async (_case, next) => {
    const { platform } = platformOver();
    const start = createStartPlan();
    start.openStoreAhead(platform, 'u1');
    const first: StorageAdapter = (await start.storeAhead('u1'))!;
    const close = vi.spyOn(first, 'close');
    next(start, platform);
    await vi.waitFor(() => expect(close).toHaveBeenCalled());
  });
});

describe('what is asked of the browser', () => {
  it('is asked once per plan: once per page load', () => {
    const page = createStartPlan();
    expect([page.askOnce('persistent-storage'), page.askOnce('persistent-storage')]).toEqual([true, false]);
    expect(createStartPlan().askOnce('persistent-storage')).toBe(true);
  });
});

describe('the shelves read ahead', () => {
  async function storeWith(titles: string[], view?: unknown): Promise<MemoryStorage> {
    const storage = new MemoryStorage();
    for (const [i, title] of titles.entries()) {
      const record: ProjectRecord = { id: `p${i}`, title, subtitle: '', type: 'novel', language: 'fr', coverTone: 'blue', words: 0, wordGoal: null, deadline: null, createdAt: i, updatedAt: i, openedAt: null, lastNodeId: null, archived: false, trashedAt: null };
      await storage.putProject(record);
    }
    if (view !== undefined) await storage.setSetting('library.view', view);
    return storage;
  }

  const aheadOver = (storage: StorageAdapter) => {
    const start = createStartPlan();
    start.openStoreAhead({ ...webPlatform, openStorage: async () => storage }, 'u1');
    return start;
  };

  it.each([
    ['a stored view', 'list', 'list'],
    ['no stored view', undefined, null],
    ['a view no longer offered', 'mosaic', null],
  ])('reads the projects most recent first with %s', async (_case, stored, view) => {
    const start = aheadOver(await storeWith(['Ancien', 'Récent'], stored));
    const read = start.shelves.read('u1')!;
    const shelves = await read.shelves;
    expect(shelves?.projects.map((project) => project.title)).toEqual(['Récent', 'Ancien']);
    expect(shelves?.view).toBe(view);
    // Asked again, the same read; its answer kept on it once there.
    expect(start.shelves.read('u1')).toBe(read);
    expect(read.value).toBe(shelves);
  });

  it('reads nothing without a store opened ahead for that account, nor once the workspace has opened', async () => {
    const start = aheadOver(await storeWith(['Un']));
    expect(start.shelves.read('u2')).toBeNull();
    expect(createStartPlan().shelves.read('u1')).toBeNull();
    start.workspaceOpened();
    expect(start.shelves.read('u1')).toBeNull();
  });

  it('answers null for a store that cannot be read: the frame then shows its empty shelf', async () => {
    const storage = await storeWith(['Un']);
    vi.spyOn(storage, 'listProjects').mockRejectedValue(new Error('disk'));
    await expect(aheadOver(storage).shelves.read('u1')!.shelves).resolves.toBeNull();
  });

  it('keeps the read for the library page’s first mount only', async () => {
    const start = aheadOver(await storeWith(['Un'], 'list'));
    const shelves = await start.shelves.read('u1')!.shelves;
    expect(start.shelves.forPage('u2')).toBeNull();
    expect(start.shelves.forPage('u1')).toBe(shelves);
    start.shelves.pageMounted();
    expect(start.shelves.forPage('u1')).toBeNull();
  });
});
