// The workspace's data as values screens re-render from. Every value is tied
// to the workspace it was read from: after an account change nothing of the
// old one shows, even for one render.
import type { ProjectStructure } from '@ombrail/core';
import type { ProjectRecord } from '@ombrail/storage';
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type * as Y from 'yjs';
import { DEFAULT_WRITING_PREFERENCES, isProjectNotFound, reportBackgroundError, type SaveState, type WorkspaceTopic, type WritingPreferences, type WritingToday } from '../local';
import { useWorkspace, type Workspace } from '../workspace';

interface Loaded<T> {
  workspace: Workspace;
  key: unknown;
  value: T;
}

export interface LoadOptions<T> {
  /** The value already read, if any, for the first frame. */
  known?: (workspace: Workspace) => T | undefined;
  /** What the read depends on besides the workspace (a project's id): a new key reads again, and the old value is never shown for it. */
  key?: unknown;
}

/**
 * Read at mount, at every event of the topics (a constant list) and at each
 * new key; only the newest read started is kept. A read of `undefined` is
 * nothing to read: the value stays unknown.
 */
export function useLoaded<T>(
  topics: WorkspaceTopic | readonly WorkspaceTopic[],
  read: (workspace: Workspace) => Promise<T> | undefined,
  { known, key }: LoadOptions<T> = {},
): [T | undefined, () => Promise<void>] {
  const workspace = useWorkspace();
  const [loaded, setLoaded] = useState<Loaded<T> | null>(() => {
    const value = known?.(workspace);
    return value === undefined ? null : { workspace, key, value };
  });
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);
  const ticket = useRef(0);
  const reader = useRef(read);
  reader.current = read;

  // The promise settles once the value read is shown (or dropped for a newer read).
  const load = useCallback(() => {
    const mine = ++ticket.current;
    const reading = reader.current(workspace);
    if (reading === undefined) return Promise.resolve();
    return reading.then(
      (value) => {
        // The value already shown (read before the first frame) draws nothing again.
        if (ticket.current === mine) setLoaded((shown) => (shown?.workspace === workspace && shown.key === key && shown.value === value ? shown : { workspace, key, value }));
      },
      (error: unknown) => {
        if (ticket.current === mine) setFailure({ error });
      },
    );
  }, [workspace, key]);

  useEffect(() => {
    load();
    const stops = (typeof topics === 'string' ? [topics] : topics).map((topic) => workspace.events.subscribe(topic, load));
    return () => {
      for (const stop of stops) stop();
      ticket.current += 1;
    };
  }, [workspace, topics, load]);

  if (failure) throw failure.error;
  return [loaded && loaded.workspace === workspace && loaded.key === key ? loaded.value : undefined, load];
}

export interface ProjectsState {
  projects: ProjectRecord[] | undefined;
  reload(): Promise<void>;
}

export function useProjects(): ProjectsState {
  const [projects, reload] = useLoaded('projects', (workspace) => workspace.listProjects(), { known: (workspace) => workspace.knownProjects() });
  return { projects, reload };
}

export function useWritingToday(): WritingToday | undefined {
  return useLoaded('writing', (workspace) => workspace.today())[0];
}

export function usePreferences(): [WritingPreferences, (patch: Partial<WritingPreferences>) => Promise<void>] {
  const workspace = useWorkspace();
  const [preferences, reload] = useLoaded('preferences', (ws) => ws.preferences());
  const update = useCallback(
    async (patch: Partial<WritingPreferences>) => {
      await workspace.setPreferences(patch);
      // A simulated workspace emits nothing.
      reload();
    },
    [workspace, reload],
  );
  return [preferences ?? DEFAULT_WRITING_PREFERENCES, update];
}

export function useSaveState(): SaveState {
  const workspace = useWorkspace();
  const subscribe = useCallback((changed: () => void) => workspace.events.subscribe('save', changed), [workspace]);
  // The tracker answers the same object while nothing changed.
  return useSyncExternalStore(subscribe, () => workspace.saveState());
}

/** Whether the last save failed: a save that goes well changes nothing on screen. */
export function useSaveFailed(): boolean {
  const workspace = useWorkspace();
  const subscribe = useCallback((changed: () => void) => workspace.events.subscribe('save', changed), [workspace]);
  return useSyncExternalStore(subscribe, () => workspace.saveState().error != null);
}

export interface ProjectState {
  /** Undefined while loading, null when the project does not exist on this device. */
  structure: ProjectStructure | null | undefined;
  version: number;
  awaitingSync?: boolean;
}

interface HeldProject {
  workspace: Workspace;
  projectId: string;
  structure: ProjectStructure | null | undefined;
  version: number;
  awaitingSync: boolean;
}

/** Statuses under which a cycle can still bring a project; "offline" includes local mode. */
const canSync = (workspace: Workspace) => ['syncing', 'synced', 'conflict'].includes(workspace.sync.state().status);

/** One full cycle per awaited project id, shared by every attempt for it. */
function cycleFor(workspace: Workspace, projectId: string): Promise<void> {
  const cycles = workspace.awaitedCycles;
  let cycle = cycles.get(projectId);
  // A failed cycle leaves what is stored here; the sync status tells the writer why.
  if (!cycle) cycles.set(projectId, (cycle = workspace.sync.syncNow().catch(() => undefined)));
  return cycle;
}

export function useProject(projectId: string): ProjectState {
  const workspace = useWorkspace();
  const [held, setHeld] = useState<HeldProject | null>(null);
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let alive = true;
    const stops: (() => void)[] = [];
    let release: (() => Promise<void>) | null = null;
    const again = () => {
      if (alive) setAttempt((value) => value + 1);
    };
    const show = (structure: ProjectStructure | null | undefined, awaitingSync: boolean) => {
      if (alive) setHeld({ workspace, projectId, structure, version: 0, awaitingSync });
    };
    // An unreadable record is read as none: the screen then waits for the content or says it is missing.
    const readRecord = () => workspace.storage.getProject(projectId).catch(() => undefined);
    stops.push(workspace.events.subscribe('reset', again));

    async function awaitContent(): Promise<void> {
      const record = await readRecord();
      if (!alive) return;
      if (record) {
        // The record came from another device before its content.
        show(undefined, canSync(workspace));
        stops.push(workspace.notices.subscribe((notice) => {
          if (notice.type === 'remote-applied' && notice.projectId === projectId) again();
        }));
        // A tab that does not run the engine hears of received content only as a change of the library.
        stops.push(workspace.events.subscribe('projects', again));
        return;
      }
      if (!canSync(workspace)) {
        show(null, false);
        return;
      }
      show(undefined, true);
      stops.push(workspace.events.subscribe('projects', again));
      stops.push(workspace.notices.subscribe((notice) => {
        if (notice.type === 'project-added' && notice.projectId === projectId) again();
      }));
      await cycleFor(workspace, projectId);
      if (!alive) return;
      if (await readRecord()) again();
      else show(null, false);
    }

    workspace.openProject(projectId).then(
      (open) => {
        if (!alive) {
          open.release().catch(reportBackgroundError);
          return;
        }
        release = open.release;
        show(open.structure, false);
        stops.push(
          open.structure.observe(() => {
            if (!alive) return;
            setHeld((state) => (state && state.structure === open.structure ? { ...state, version: state.version + 1 } : state));
          }),
        );
      },
      (error: unknown) => {
        if (!alive) return;
        if (!isProjectNotFound(error)) setFailure({ error });
        else awaitContent().catch((failed: unknown) => alive && setFailure({ error: failed }));
      },
    );

    return () => {
      alive = false;
      for (const stop of stops.splice(0)) stop();
      release?.().catch(reportBackgroundError);
    };
  }, [workspace, projectId, attempt]);

  if (failure) throw failure.error;
  if (!held || held.workspace !== workspace || held.projectId !== projectId) return { structure: undefined, version: 0 };
  return { structure: held.structure, version: held.version, awaitingSync: held.awaitingSync };
}

/**
 * The text document `doc:<docId>`, open while the caller is mounted. `onHold`
 * receives, at each opening, a promise settled once that holding is over
 * (released, or the opening failed): a caller that erases the document
 * waits for it, so that no write of the open document follows the removal.
 */
export function useText(projectId: string, docId: string, onHold?: (released: Promise<void>) => void): Y.Doc | undefined {
  const workspace = useWorkspace();
  const [held, setHeld] = useState<{ workspace: Workspace; docId: string; doc: Y.Doc } | null>(null);
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);
  const [attempt, setAttempt] = useState(0);
  const hold = useRef(onHold);
  hold.current = onHold;

  useEffect(() => {
    if (!docId) return undefined;
    let alive = true;
    let release: (() => Promise<void>) | null = null;
    let over!: () => void;
    const released = new Promise<void>((resolve) => (over = resolve));
    hold.current?.(released);
    const releaseNow = (free: () => Promise<void>) => free().catch(reportBackgroundError).finally(over);
    const stop = workspace.events.subscribe('reset', () => {
      if (alive) setAttempt((value) => value + 1);
    });
    workspace.openText(projectId, docId).then(
      (open) => {
        if (!alive) {
          releaseNow(open.release);
          return;
        }
        release = open.release;
        // An ordinary update, never a synchronous one: a screen that builds an
        // editor on the text builds it in its own task, after this commit,
        // rather than inside it with every effect it sets off.
        setHeld({ workspace, docId, doc: open.doc });
      },
      (error: unknown) => {
        over();
        // A project deleted on another device: its screen learns it from useProject, not from an error page.
        if (alive && !isProjectNotFound(error)) setFailure({ error });
      },
    );
    return () => {
      alive = false;
      stop();
      if (release) releaseNow(release);
    };
  }, [workspace, projectId, docId, attempt]);

  if (failure) throw failure.error;
  if (!docId || !held || held.workspace !== workspace || held.docId !== docId) return undefined;
  return held.doc;
}
