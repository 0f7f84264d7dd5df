// The workspace's project records: the one queue that writes them, what
// each record says of its project's role and conflict strategy, and the
// list read at the start that the library's first frame draws from.
import { serialQueue, type CollabRole, type ConflictStrategy } from '@ombrail/core';
import type { ProjectRecord, StorageAdapter } from '@ombrail/storage';
import { ProjectNotFoundError, byRecent, type WorkspaceEvents } from '../local';
import { summaryDiff, type RecordChange, type SyncActions } from '../sync';
import type { WorkspaceServices } from './services';

/** Who changes a record: a change made here is sent to the server, one received is not. */
export type Origin = 'local' | 'remote';

export interface RecordsDeps {
  storage: StorageAdapter;
  events: WorkspaceEvents;
  actions: SyncActions;
  services: WorkspaceServices;
  /** Without sync, every role is known from the start and nothing is sent. */
  syncing: boolean;
  onError: (error: unknown) => void;
}

/** The project list read at a workspace's start, and its answer once there. */
interface FirstList {
  read: Promise<ProjectRecord[]>;
  value?: ProjectRecord[];
}

export type Records = ReturnType<typeof createRecords>;

export function createRecords({ storage, events, actions, services, syncing, onError }: RecordsDeps) {
  const queue = serialQueue();
  const strategies = new Map<string, ConflictStrategy | null>();
  const roles = new Map<string, CollabRole>();
  // Deleted on another device: nothing of them is written again until a server summary brings them back.
  const removed = new Set<string>();
  let rolesLoaded = !syncing;
  let lastWrite: Promise<unknown> = Promise.resolve();

  // The project list, asked of the store before anything else the workspace
  // reads at its start: the library's first frame draws from it, and the
  // start's own readers share it. A change to the records drops it; later
  // readers go to the store.
  const readSorted = () => storage.listProjects().then((list) => list.sort(byRecent));
  const first: FirstList = { read: readSorted() };
  let firstList: FirstList | null = first;
  first.read.then(
    (list) => {
      first.value = list;
    },
    () => {
      if (firstList === first) firstList = null;
    },
  );
  const changing = () => {
    firstList = null;
  };
  events.subscribe('projects', changing);

  function remember(record: ProjectRecord): void {
    strategies.set(record.id, record.conflictStrategy ?? null);
    roles.set(record.id, record.role ?? 'owner');
  }

  /** `revive`: the server's own summary of the project, the one writer that may bring a removed project back. */
  function mutate(id: string, change: RecordChange, origin: Origin = 'local', revive = false): Promise<ProjectRecord | undefined> {
    changing();
    const run = queue(async () => {
      if (removed.has(id) && !revive) return undefined;
      const previous = await storage.getProject(id);
      const next = await change(previous);
      if (!next) return undefined;
      removed.delete(id);
      await storage.putProject(next);
      remember(next);
      if (previous && (previous.role ?? 'owner') !== (next.role ?? 'owner')) services.collab?.roleChanged(id);
      if (syncing && origin === 'local') {
        const diff = summaryDiff(previous, next);
        if (diff) await actions.putProject(diff).catch(onError);
      }
      return next;
    });
    // Only orders the next write: this one’s failure goes to its own caller.
    lastWrite = run.catch(() => undefined);
    return run;
  }

  /** Changes a record that must exist, and tells the screens. */
  async function update(id: string, change: (previous: ProjectRecord) => ProjectRecord): Promise<void> {
    await mutate(id, (previous) => {
      if (!previous) throw new ProjectNotFoundError(id);
      return change(previous);
    });
    events.emit('projects');
  }

  /** Reads every record's role and strategy (again, after another tab wrote them). */
  async function load(): Promise<void> {
    try {
      for (const record of await read()) remember(record);
    } finally {
      rolesLoaded = true;
    }
  }

  const read = () => firstList?.read ?? readSorted();

  return {
    /** Runs `task` in the records' queue, after every write asked before it. */
    queue,
    mutate,
    update,
    load,
    read,
    /** The list `read` answers next, when it is already read and nothing changed since. */
    known: () => firstList?.value,
    /** Drops the list read at the start: the records are changing. */
    changing,
    /** Settles once the last write asked has. */
    settled: () => lastWrite,
    roleOf: (projectId: string): CollabRole => roles.get(projectId) ?? 'owner',
    strategyOf: (projectId: string): ConflictStrategy | null => strategies.get(projectId) ?? null,
    /** Whether every record's role is known: until then nothing is pushed or held. */
    rolesLoaded: () => rolesLoaded,
    isRemoved: (projectId: string) => removed.has(projectId),
    /** Deleted on another device: held off until a server summary brings it back. */
    markRemoved: (projectId: string) => void removed.add(projectId),
    forget(projectId: string): void {
      strategies.delete(projectId);
      roles.delete(projectId);
    },
  };
}
