// Opens the signed-in account's workspace for the screens below it, keeps it
// while that account stays signed in, and guards its unsaved writes. The
// storage package and the workspace itself load on demand: the first bundle
// holds no replicated-document library.
import { CodedError } from '@ombrail/core';
import { useQueryClient } from '@tanstack/react-query';
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { askBeforeLeaving, pageVisible } from '../browser';
import { reportBackgroundError } from '../local';
import { usePlatform, type Platform } from '../platform';
import { useOptionalServices } from '../services';
import { ME_KEY } from '../session';
import { useOptionalStart, type StartPlan } from '../start';
import type { Workspace, WorkspaceSyncOptions } from './workspace';

export type ReleaseWorkspace = () => Promise<() => void>;

const WorkspaceContext = createContext<Workspace | null>(null);
const ReleaseContext = createContext<ReleaseWorkspace | null>(null);

export interface WorkspaceProviderProps {
  userId: string;
  /** Shown at once and never closed here: it belongs to whoever made it. */
  workspace?: Workspace;
  /** Shown in place of the children while the workspace opens. */
  opening?: ReactNode;
  children?: ReactNode;
}

const closeQuietly = (workspace: Workspace) => {
  workspace.close().catch(reportBackgroundError);
};

/** What opening a workspace needs, loaded once the start's first screen is drawn, and kept by the module cache. */
const loadWorkspaceModule = (start: StartPlan) => start.afterFirstScreen(() => import('./open'));

/** Starts loading what opening a workspace needs (once the first screen is drawn), so that it is there when the signed-in frame asks. */
export function preloadWorkspace(start: StartPlan): void {
  // A preload only: the module loads again, and reports, when a workspace opens.
  loadWorkspaceModule(start).catch(() => undefined);
}

/**
 * Starts opening an account's local store, and loading the workspace's
 * modules, while the page builds its first frame: the signed-in frame then
 * finds them ready or on their way.
 */
export function preopenWorkspace(start: StartPlan, platform: Platform, userId: string): void {
  preloadWorkspace(start);
  start.openStoreAhead(platform, userId);
}

export function WorkspaceProvider({ userId, workspace: injected, opening = null, children }: WorkspaceProviderProps) {
  const platform = usePlatform();
  // Only a provider that opens its own workspace follows the start's plan.
  const start = useOptionalStart();
  if (!injected && !start) throw new CodedError('provider_missing', 'StartProvider manquant autour de WorkspaceProvider');
  const services = useOptionalServices();
  const queryClient = useQueryClient();
  const [own, setOwn] = useState<Workspace | null>(null);
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);
  const [generation, setGeneration] = useState(0);
  const released = useRef<Workspace | null>(null);

  // Read when a workspace opens; a new render never rebuilds one.
  const syncSetup = useRef<WorkspaceSyncOptions | undefined>(undefined);
  syncSetup.current = useMemo<WorkspaceSyncOptions | undefined>(
    () => (services ? { api: services.api, onUnauthenticated: () => void queryClient.invalidateQueries({ queryKey: ME_KEY }) } : undefined),
    [services, queryClient],
  );

  useEffect(() => {
    if (injected || !start) return undefined;
    let current = true;
    let opened: Workspace | null = null;
    setFailure(null);
    (async () => {
      const [module, storage] = await Promise.all([loadWorkspaceModule(start), start.takeStore(platform, userId)]);
      if (platform.kind === 'web' && start.askOnce('persistent-storage')) {
        import('@ombrail/storage/persistent').then((storagePackage) => storagePackage.requestPersistentStorage()).catch(reportBackgroundError);
      }
      const sync = syncSetup.current;
      const workspace = module.createWorkspace(userId, storage, {
        ...(sync ? { sync } : {}),
        organisation: module.createOrganisation,
        collab: module.createCollabService,
      });
      // Its first read is the project list: the library then draws its shelves in its first frame.
      // A failure is the library's own read to report.
      await workspace.listProjects().catch(() => undefined);
      return workspace;
    })().then(
      (workspace) => {
        if (!current) {
          closeQuietly(workspace);
          return;
        }
        opened = workspace;
        released.current = null;
        start.workspaceOpened();
        setOwn(workspace);
      },
      (error: unknown) => {
        if (current) setFailure({ error });
      },
    );
    return () => {
      current = false;
      if (!opened) return;
      const leaving = opened;
      // A workspace a release closed stays shown, closed, until its replacement arrives.
      if (released.current === leaving) return;
      setOwn((shown) => (shown === leaving ? null : shown));
      closeQuietly(leaving);
    };
  }, [userId, injected, platform, start, generation]);

  if (failure) throw failure.error;
  const workspace = injected ?? own;

  const release = useCallback<ReleaseWorkspace>(async () => {
    const nothing = () => undefined;
    if (!workspace) return nothing;
    await workspace.flush().catch(reportBackgroundError);
    if (injected) return nothing;
    released.current = workspace;
    const reopen = () => setGeneration((value) => value + 1);
    try {
      await workspace.close();
    } catch (error) {
      reopen();
      throw error;
    }
    return reopen;
  }, [workspace, injected]);

  useWriteGuards(workspace, platform.onCloseRequested);

  if (!workspace) return opening;
  return (
    <WorkspaceContext.Provider value={workspace}>
      <ReleaseContext.Provider value={release}>{children}</ReleaseContext.Provider>
    </WorkspaceContext.Provider>
  );
}

function useWriteGuards(workspace: Workspace | null, onCloseRequested: ((task: () => Promise<unknown>) => () => void) | null): void {
  useEffect(() => {
    if (!workspace) return undefined;
    const flush = () => {
      workspace.flush().catch(reportBackgroundError);
    };
    const onVisibility = () => {
      if (!pageVisible()) flush();
    };
    // Only while something is unsaved; the first unsaved write is announced with the change itself.
    let stopAsking: (() => void) | null = null;
    const onSave = () => {
      const state = workspace.saveState();
      const unsafe = state.pending > 0 || state.error !== null;
      if (unsafe) stopAsking ??= askBeforeLeaving();
      else {
        stopAsking?.();
        stopAsking = null;
      }
    };
    const unregister = onCloseRequested?.(() => workspace.flush());
    const stopSave = workspace.events.subscribe('save', onSave);
    window.addEventListener('pagehide', flush);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      unregister?.();
      stopSave();
      window.removeEventListener('pagehide', flush);
      document.removeEventListener('visibilitychange', onVisibility);
      stopAsking?.();
    };
  }, [workspace, onCloseRequested]);
}

export function useWorkspace(): Workspace {
  const workspace = useContext(WorkspaceContext);
  if (!workspace) throw new CodedError('provider_missing', 'useWorkspace() hors de <WorkspaceProvider>');
  return workspace;
}

/** The workspace when one is provided: a view shown on its own (a gallery, a test page) has none. */
export function useOptionalWorkspace(): Workspace | null {
  return useContext(WorkspaceContext);
}

export function useReleaseWorkspace(): ReleaseWorkspace {
  const release = useContext(ReleaseContext);
  if (!release) throw new CodedError('provider_missing', 'useReleaseWorkspace() hors de <WorkspaceProvider>');
  return release;
}
