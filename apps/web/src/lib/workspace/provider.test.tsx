import { ProjectStructure } from '@ombrail/core';
import { MemoryStorage, type StorageAdapter } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PlatformProvider, webPlatform, type Platform } from '../platform';
import { useProject, useProjects, useSaveState, useText } from '../hooks';
import { requestPersistentStorage } from '@ombrail/storage/persistent';
import { WorkspaceProvider, preopenWorkspace, useReleaseWorkspace, useWorkspace } from '.';
import { StartProvider, createStartPlan, type StartPlan } from '../start';
import { loadDocUpdate } from '../local';
import { createWorkspace, type Workspace } from './workspace';
import { wrapperFor } from './providers.fixture';

vi.mock('@ombrail/storage/persistent', () => ({ requestPersistentStorage: vi.fn(async () => true) }));

const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
  vi.restoreAllMocks();
});

function local(storage: StorageAdapter = new MemoryStorage()): Workspace {
  const workspace = createWorkspace('u1', storage, { releaseGraceMs: 0, onError: () => undefined });
  made.push(workspace);
  return workspace;
}

/** The same workspace behind a scripted sync controller: its status and its one full cycle. */
function withSync(workspace: Workspace, status: string, cycle: () => Promise<void> = async () => undefined) {
  const sync = {
    ...workspace.sync,
    state: () => ({ status, pending: 0, lastSyncAt: null, conflicts: 0, error: null }),
    subscribe: () => () => undefined,
    syncNow: vi.fn(cycle),
  } as unknown as Workspace['sync'];
  const scripted: Workspace = { ...workspace, sync };
  return { workspace: scripted, sync: sync as unknown as { syncNow: ReturnType<typeof vi.fn> } };
}

/** A project made on another device: its card and its structure, to be copied in at will. */
async function elsewhere() {
  const other = local();
  const id = await other.createProject({ title: 'Ailleurs', type: 'novel', language: 'fr' });
  const card = (await other.storage.getProject(id))!;
  const update = (await loadDocUpdate(other.storage, `project:${id}`))!;
  return { id, card, arrive: (storage: StorageAdapter) => storage.appendUpdate(`project:${id}`, update) };
}

describe('useProject', () => {
  it('opens a project on the device, then counts its changes', async () => {
    const workspace = local();
    const id = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
    const { result } = renderHook(() => useProject(id), { wrapper: wrapperFor(workspace) });
    expect(result.current.structure).toBeUndefined();
    await waitFor(() => expect(result.current.structure).toBeInstanceOf(ProjectStructure));
    expect(result.current.version).toBe(0);
    const structure = result.current.structure!;
    act(() => structure.updateMeta({ title: 'Jour' }));
    act(() => structure.updateMeta({ title: 'Aube' }));
    expect(result.current.version).toBe(2);
  });

  it.each([
    ['local mode', 'offline'],
    ['an engine in error', 'error'],
  ])('answers not found at once for a project that exists nowhere under %s', async (_case, status) => {
    const { workspace, sync } = withSync(local(), status);
    const { result } = renderHook(() => useProject('absent'), { wrapper: wrapperFor(workspace) });
    await waitFor(() => expect(result.current.structure).toBeNull());
    expect(result.current.awaitingSync).toBe(false);
    expect(sync.syncNow).not.toHaveBeenCalled();
  });

  it('waits for one shared cycle for a project just joined, then shows what it brought', async () => {
    const base = local();
    const { id, card, arrive } = await elsewhere();
    let finish: () => void = () => undefined;
    const { workspace, sync } = withSync(base, 'synced', () => new Promise<void>((resolve) => (finish = resolve)));
    const wrapper = wrapperFor(workspace);
    const first = renderHook(() => useProject(id), { wrapper });
    const second = renderHook(() => useProject(id), { wrapper });
    await waitFor(() => expect(first.result.current.awaitingSync).toBe(true));
    expect(second.result.current).toMatchObject({ structure: undefined, awaitingSync: true });
    expect(sync.syncNow).toHaveBeenCalledTimes(1);
    await arrive(base.storage);
    await base.storage.putProject(card);
    await act(async () => finish());
    await waitFor(() => expect(first.result.current.structure).toBeInstanceOf(ProjectStructure));
    await waitFor(() => expect(second.result.current.structure).toBeInstanceOf(ProjectStructure));
    expect(sync.syncNow).toHaveBeenCalledTimes(1);
  });

  it('answers not found when the cycle ends without the project', async () => {
    const { workspace } = withSync(local(), 'syncing');
    const { result } = renderHook(() => useProject('never'), { wrapper: wrapperFor(workspace) });
    await waitFor(() => expect(result.current.structure).toBeNull());
  });

  it.each([
    ['the leading tab, on the notice of applied content', (workspace: Workspace, id: string) => workspace.notices.emit({ type: 'remote-applied', projectId: id, docNames: [`project:${id}`] })],
    ['a following tab, on the change of the library', (workspace: Workspace) => workspace.events.emit('projects')],
  ])('shows a project whose card came before its content in %s', async (_case, announce) => {
    const base = local();
    const { id, card, arrive } = await elsewhere();
    await base.storage.putProject(card);
    const { workspace, sync } = withSync(base, 'synced');
    const { result } = renderHook(() => useProject(id), { wrapper: wrapperFor(workspace) });
    await waitFor(() => expect(result.current.awaitingSync).toBe(true));
    await arrive(base.storage);
    act(() => announce(workspace, id));
    await waitFor(() => expect(result.current.structure).toBeInstanceOf(ProjectStructure));
    expect(sync.syncNow).not.toHaveBeenCalled();
  });
});

describe('useText and the documents hooks hold', () => {
  it('opens nothing without a text and gives back what it opened on unmount', async () => {
    const workspace = local();
    const open = vi.spyOn(workspace, 'openText');
    const wrapper = wrapperFor(workspace);
    const empty = renderHook(() => useText('p', ''), { wrapper });
    expect(empty.result.current).toBeUndefined();
    expect(open).not.toHaveBeenCalled();

    const id = await workspace.createProject({ title: 'T', type: 'novel', language: 'fr' });
    const docId = 'text-1';
    const twice = renderHook(() => [useText(id, docId), useText(id, docId)], { wrapper });
    await waitFor(() => expect(twice.result.current[0]).toBeDefined());
    expect(twice.result.current[1]).toBe(twice.result.current[0]);
    twice.unmount();
    await workspace.flush();
    expect(workspace.saveState().pending).toBe(0);
  });
});

/** Whether leaving the page now would ask first. */
function leaving(): boolean {
  const event = new Event('beforeunload', { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('WorkspaceProvider', () => {
  function platformOver(stores: Map<string, StorageAdapter>): Platform {
    return {
      ...webPlatform,
      openStorage: async (userId) => {
        const storage = stores.get(userId) ?? new MemoryStorage();
        stores.set(userId, storage);
        return storage;
      },
    };
  }

  function Shell({ platform, start = createStartPlan(), userId, children }: { platform: Platform; start?: StartPlan; userId: string; children?: ReactNode }) {
    return (
      <QueryClientProvider client={new QueryClient()}>
        <PlatformProvider value={platform}>
          <StartProvider value={start}>
            <WorkspaceProvider key={userId} userId={userId}>
              {children}
            </WorkspaceProvider>
          </StartProvider>
        </PlatformProvider>
      </QueryClientProvider>
    );
  }

  it('never shows the old account’s library after a switch, even for one render', async () => {
    const [a, b] = [local(), createWorkspace('u2', new MemoryStorage(), { releaseGraceMs: 0 })];
    made.push(b);
    await a.createProject({ title: 'De A', type: 'novel', language: 'fr' });
    const seen: { user: string; titles: string[] | undefined }[] = [];
    function Library() {
      const workspace = useWorkspace();
      const { projects } = useProjects();
      seen.push({ user: workspace.userId, titles: projects?.map((card) => card.title) });
      return null;
    }
    // The same component instance across the switch: only the values' own workspace can hold the old ones back.
    const view = render(<QueryClientProvider client={new QueryClient()}><WorkspaceProvider userId="u1" workspace={a}><Library /></WorkspaceProvider></QueryClientProvider>);
    await waitFor(() => expect(seen.at(-1)).toEqual({ user: 'u1', titles: ['De A'] }));
    view.rerender(<QueryClientProvider client={new QueryClient()}><WorkspaceProvider userId="u2" workspace={b}><Library /></WorkspaceProvider></QueryClientProvider>);
    await waitFor(() => expect(seen.at(-1)).toEqual({ user: 'u2', titles: [] }));
    expect(seen.filter((entry) => entry.user === 'u2').map((entry) => entry.titles?.length ?? 0)).not.toContain(1);
  });

  it('takes the store opened ahead for its account, and closes one opened for another', async () => {
    const stores = new Map<string, StorageAdapter>();
    const platform = platformOver(stores);
    const opened = vi.spyOn(platform, 'openStorage');
    function Seen() {
      return <p>{useWorkspace().storage === stores.get('u1') ? 'ahead' : 'other'}</p>;
    }
    const start = createStartPlan();
    // Asked again for the same account before any workspace took it: the same store.
    preopenWorkspace(start, platform, 'u1');
    preopenWorkspace(start, platform, 'u1');
    const view = render(<Shell platform={platform} start={start} userId="u1"><Seen /></Shell>);
    expect(await view.findByText('ahead')).toBeTruthy();
    expect(opened).toHaveBeenCalledTimes(1);
    view.unmount();

    preopenWorkspace(start, platform, 'u1');
    await waitFor(() => expect(opened).toHaveBeenCalledTimes(2));
    const close = vi.spyOn(stores.get('u1')!, 'close');
    const other = render(<Shell platform={platform} start={start} userId="u2"><Seen /></Shell>);
    expect(await other.findByText('other')).toBeTruthy();
    await waitFor(() => expect(close).toHaveBeenCalled());
  });

  it('opens its workspace only once the first screen drawn without it is drawn, and from then on no store is read ahead', async () => {
    const stores = new Map<string, StorageAdapter>();
    const platform = platformOver(stores);
    const start = createStartPlan();
    let drawn: () => void = () => undefined;
    start.setFirstScreen(new Promise<void>((resolve) => (drawn = resolve)));
    preopenWorkspace(start, platform, 'u1');
    expect(start.storeAhead('u1')).not.toBeNull();
    expect(start.storeAhead('u2')).toBeNull();
    function Seen() {
      return <p>{useWorkspace().userId}</p>;
    }
    // A page's module that needs the workspace waits with it.
    const loadPage = vi.fn(async () => 'page');
    const page = start.afterFirstScreen(loadPage);
    const view = render(<Shell platform={platform} start={start} userId="u1"><Seen /></Shell>);
    // The store opens and the workspace's code is already loaded in this process: only the wait holds it back.
    // Both settled, then the tasks queued behind them run: an opening not held back would have drawn by then.
    await act(async () => {
      await Promise.all([start.storeAhead('u1'), import('./open')]);
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(view.queryByText('u1')).toBeNull();
    expect(loadPage).not.toHaveBeenCalled();
    drawn();
    expect(await view.findByText('u1')).toBeTruthy();
    expect(await page).toBe('page');
    expect(start.storeAhead('u1')).toBeNull();
  });

  it('asks the browser to keep its storage once per page load, not at each account’s workspace', async () => {
    const platform = platformOver(new Map());
    function Seen() {
      return <p>{useWorkspace().userId}</p>;
    }
    const opens = async (userId: string, start: StartPlan) => {
      const view = render(<Shell platform={platform} start={start} userId={userId}><Seen /></Shell>);
      expect(await view.findByText(userId)).toBeTruthy();
      view.unmount();
    };
    vi.mocked(requestPersistentStorage).mockClear();
    const page = createStartPlan();
    const asks = vi.spyOn(page, 'askOnce');
    await opens('u1', page);
    await opens('u2', page);
    // Each opening consults the page's plan; only the first one asks.
    expect(asks.mock.results.map((result) => result.value)).toEqual([true, false]);
    await waitFor(() => expect(requestPersistentStorage).toHaveBeenCalledTimes(1));
  });

  it('closes a workspace that finishes opening after the provider left', async () => {
    let give: (storage: StorageAdapter) => void = () => undefined;
    const storage = new MemoryStorage();
    const close = vi.spyOn(storage, 'close');
    const platform: Platform = { ...webPlatform, openStorage: () => new Promise((resolve) => (give = resolve)) };
    const view = render(<Shell platform={platform} userId="late" />);
    view.unmount();
    give(storage);
    await waitFor(() => expect(close).toHaveBeenCalled());
  });

  it('asks before leaving from the change itself while its write is on its way, and no longer once it is stored', async () => {
    const storage = new MemoryStorage();
    const platform: Platform = { ...webPlatform, openStorage: async () => storage };
    let workspace: Workspace | undefined;
    function Probe() {
      workspace = useWorkspace();
      return null;
    }
    render(<Shell platform={platform} userId="w"><Probe /></Shell>);
    await waitFor(() => expect(workspace).toBeDefined());
    const id = await workspace!.createProject({ title: 'T', type: 'novel', language: 'fr' });
    const { structure, release } = await workspace!.openProject(id);
    await workspace!.flush();
    await waitFor(() => expect(leaving()).toBe(false));
    // A slow disk: the write of the move waits until the test lets it through.
    const held: Array<() => void> = [];
    const append = storage.appendUpdate.bind(storage);
    vi.spyOn(storage, 'appendUpdate').mockImplementation((...args) => new Promise<void>((resolve) => held.push(() => resolve(append(...args)))));
    structure.addNode({ type: 'scene', title: 'Déplacée', position: { parentId: structure.roots().manuscript } });
    // No timer has run: the question stands from the change on.
    expect(leaving()).toBe(true);
    expect(held.length).toBeGreaterThan(0);
    for (const write of held.splice(0)) write();
    vi.mocked(storage.appendUpdate).mockRestore();
    await act(() => workspace!.flush());
    await waitFor(() => expect(leaving()).toBe(false));
    await release();
  });

  it('asks before leaving while a write failed, until a later flush succeeds', async () => {
    const storage = new MemoryStorage();
    const platform: Platform = { ...webPlatform, openStorage: async () => storage };
    let workspace: Workspace | undefined;
    let save: ReturnType<typeof useSaveState> | undefined;
    function Probe() {
      workspace = useWorkspace();
      save = useSaveState();
      return null;
    }
    render(<Shell platform={platform} userId="w"><Probe /></Shell>);
    await waitFor(() => expect(workspace).toBeDefined());
    const id = await workspace!.createProject({ title: 'T', type: 'novel', language: 'fr' });
    const { doc, release } = await workspace!.openText(id, 'x');
    const append = vi.spyOn(storage, 'appendUpdate').mockRejectedValue(new Error('disk full'));
    doc.getText('t').insert(0, 'mot');
    await workspace!.flush().catch(() => undefined);
    await waitFor(() => expect(save!.error).not.toBeNull());
    expect(leaving()).toBe(true);
    append.mockRestore();
    await act(() => workspace!.flush());
    await waitFor(() => expect(save).toEqual({ pending: 0, error: null }));
    expect(leaving()).toBe(false);
    await release();
  });

  it('release for a restore: the closed workspace stays shown until reopen brings a fresh one', async () => {
    const stores = new Map<string, StorageAdapter>();
    const platform = platformOver(stores);
    let current: Workspace | undefined;
    let release: ReturnType<typeof useReleaseWorkspace> | undefined;
    function Probe() {
      current = useWorkspace();
      release = useReleaseWorkspace();
      return null;
    }
    render(<Shell platform={platform} userId="r"><Probe /></Shell>);
    await waitFor(() => expect(current).toBeDefined());
    const first = current!;
    let reopen: () => void = () => undefined;
    await act(async () => {
      reopen = await release!();
    });
    expect(current).toBe(first);
    act(() => reopen());
    await waitFor(() => expect(current).not.toBe(first));
  });
});
