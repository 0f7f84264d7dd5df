// The local layer of one signed-in account: its library of projects, the
// documents screens open, its writing days and preferences, its save state,
// its sync controller and the services over them, all over the account's
// local store. Each piece is built in its own module; here they are joined.
import type { AssetsApi } from '@ombrail/api-client';
import { projectDocName, serialQueue, type NewProject, type ProjectMetaPatch } from '@ombrail/core';
import type { ProjectRecord, StorageAdapter } from '@ombrail/storage';
import type { CollabFactory, CollabService } from '../collab';
import {
  RELEASE_GRACE_MS,
  WorkspaceEvents,
  preferences,
  recordWriting,
  reportBackgroundError,
  setPreferences,
  splitDocName,
  today,
  todayOf,
  type SaveState,
  type WritingDeps,
  type WritingPreferences,
  type WritingToday,
} from '../local';
import type { OrganisationFactory, OrganisationRuntime } from '../organisation';
import { SyncActions, SyncNotices, type SyncController, type SyncControllerClient, type TabEnv } from '../sync';
import { discardLocalDoc, type DiscardDeps } from './discard';
import { createDocuments } from './documents';
import { createLibrary, type OpenProject, type OpenText } from './library';
import { createPurge } from './purge';
import { createRecords } from './records';
import { createSyncController } from './remote';
import { createTodayFigure } from './today';
import type { WorkspaceServices } from './services';

export type { OpenProject, OpenText };

export interface Workspace {
  userId: string;
  storage: StorageAdapter;
  listProjects(): Promise<ProjectRecord[]>;
  /** The list `listProjects` answers next, when it is already read and nothing changed since: a screen's first frame draws from it. */
  knownProjects(): ProjectRecord[] | undefined;
  createProject(input: NewProject): Promise<string>;
  setArchived(projectId: string, archived: boolean): Promise<void>;
  trashProject(projectId: string): Promise<void>;
  restoreProject(projectId: string): Promise<void>;
  duplicateProject(projectId: string, patch?: ProjectMetaPatch): Promise<string>;
  openProject(projectId: string): Promise<OpenProject>;
  openText(projectId: string, docId: string): Promise<OpenText>;
  touchProject(projectId: string, nodeId?: string): Promise<void>;
  recordWriting(projectId: string, wordsAdded: number, seconds: number): Promise<void>;
  today(): Promise<WritingToday>;
  preferences(): Promise<WritingPreferences>;
  setPreferences(patch: Partial<WritingPreferences>): Promise<WritingPreferences>;
  saveState(): SaveState;
  sync: SyncController;
  /**
   * The one full sync cycle awaited for each project id not yet on this
   * device (one joined elsewhere), by project id: every screen waiting for
   * that project shares it.
   */
  awaitedCycles: Map<string, Promise<void>>;
  /** The change topics the screens re-read on. */
  events: WorkspaceEvents;
  /** What the interface shows of sync beyond its state. */
  notices: SyncNotices;
  /** Null for a workspace built without one: nothing then follows its texts and structures. */
  organisation: OrganisationRuntime | null;
  /** Null for a workspace built without one: no presence, editions or read links. */
  collab: CollabService | null;
  flush(): Promise<void>;
  close(): Promise<void>;
}

export interface WorkspaceSyncOptions {
  /** The server client: the sync calls and the project files and statistics. */
  api: SyncControllerClient & AssetsApi;
  onUnauthenticated?: () => void;
  tabs?: TabEnv;
}

export interface WorkspaceOptions {
  now?: () => number;
  onError?: (error: unknown) => void;
  releaseGraceMs?: number;
  /** Without it nothing leaves the device. */
  sync?: WorkspaceSyncOptions;
  /** Builds the organisation service; without it the workspace tells nobody of its texts and structures. */
  organisation?: OrganisationFactory;
  /** Builds the collaboration service; without it local edits, holds and refusals are not followed. */
  collab?: CollabFactory;
}

export function createWorkspace(userId: string, storage: StorageAdapter, options: WorkspaceOptions = {}): Workspace {
  const now = options.now ?? Date.now;
  const onError = options.onError ?? reportBackgroundError;
  const syncing = options.sync !== undefined;
  const api = options.sync?.api ?? null;
  const events = new WorkspaceEvents();
  const notices = new SyncNotices();
  const services: WorkspaceServices = { organisation: null, collab: null };
  let closing: Promise<void> | null = null;

  // The sync controller is built below, over the pieces: what is handed out here runs only after construction.
  const actions = new SyncActions(storage, now, syncing ? () => sync.kick() : undefined);
  const records = createRecords({ storage, events, actions, services, syncing, onError });
  const documents = createDocuments({
    storage,
    events,
    records,
    services,
    clock: () => (syncing ? sync : null),
    now,
    onError,
    releaseGraceMs: options.releaseGraceMs ?? RELEASE_GRACE_MS,
  });
  const purge = createPurge({ storage, events, records, documents, services, actions, syncing, now, onError });
  const library = createLibrary({ storage, events, records, documents, now, onError, flush: () => documents.flush() });
  const writingDeps: WritingDeps = {
    storage,
    now,
    emit: (topic) => {
      // A new goal shows in today's figure.
      if (topic === 'preferences') todayFigure.forget();
      events.emit(topic);
    },
    settings: serialQueue(),
  };
  // Today's figure as the statistics count it: this device's days and, once exchanged, the account's other devices'.
  const todayFigure = createTodayFigure(async () => (services.organisation ? todayOf(await services.organisation.writingStats()) : today(writingDeps)), now);
  const writingChanged = () => {
    todayFigure.forget();
    events.emit('writing');
  };

  services.organisation =
    options.organisation?.({
      storage,
      api,
      now,
      onError,
      writingChanged: () => {
        writingChanged();
        sync.broadcastWriting();
      },
      readStructure: documents.readStructure,
      readText: documents.readText,
      openComments: documents.openComments,
      withStructure: (projectId, change) => documents.withDoc(projectId, projectDocName(projectId), change),
      listProjects: records.read,
      preferences: () => preferences(writingDeps),
      roleOf: records.roleOf,
    }) ?? null;

  const sync = createSyncController({
    userId,
    storage,
    events,
    notices,
    records,
    documents,
    purge,
    services,
    actions,
    api,
    onUnauthenticated: options.sync?.onUnauthenticated,
    tabs: options.sync?.tabs,
    now,
    onError,
    writingElsewhere: writingChanged,
  });
  if (syncing) records.load().catch(onError);

  const discardDeps: DiscardDeps = {
    storage,
    evict: (docName) => {
      const { kind, key } = splitDocName(docName);
      return documents.poolOf(kind)?.evict(key) ?? Promise.resolve();
    },
    forgetBase: (docName) => sync.forgetBase(docName),
    emitReset: () => events.emit('reset'),
  };
  services.collab =
    options.collab?.({
      userId,
      storage,
      api,
      sync,
      now,
      onError,
      roleOf: records.roleOf,
      readStructure: documents.readStructure,
      readText: documents.readText,
      discardLocal: (projectId, docName) => discardLocalDoc(discardDeps, projectId, docName),
    }) ?? null;

  const { organisation, collab } = services;
  if (organisation) events.subscribe('projects', () => organisation.projectsChanged());

  async function close(): Promise<void> {
    const purged = purge.stop();
    let failure: { error: unknown } | undefined;
    try {
      await collab?.close();
      // Nothing more arrives from the server while documents close.
      await sync.close();
      await organisation?.close();
      await documents.flush();
      await purged;
      await actions.settled();
      await documents.closeAll();
      await records.settled();
    } catch (error) {
      failure = { error };
    } finally {
      documents.tracker.dispose();
      storage.close();
    }
    if (failure) throw failure.error;
  }

  purge.start(0);
  return {
    userId,
    storage,
    listProjects: records.read,
    knownProjects: records.known,
    ...library,
    recordWriting: (projectId, wordsAdded, seconds) => {
      const stored = todayFigure.recording();
      // The kept figure takes the words (whole, as they are stored) before the screens are told to read it.
      const emit: WritingDeps['emit'] = (topic) => {
        if (topic === 'writing') stored(Math.max(0, Math.round(wordsAdded) || 0));
        writingDeps.emit(topic);
      };
      return recordWriting({ ...writingDeps, emit }, projectId, wordsAdded, seconds);
    },
    today: () => todayFigure.get(),
    preferences: () => preferences(writingDeps),
    setPreferences: (patch) => setPreferences(writingDeps, patch),
    saveState: () => documents.tracker.state(),
    sync,
    awaitedCycles: new Map(),
    events,
    notices,
    organisation,
    collab,
    // What a closing window waits for: the writes not yet stored, nothing else
    // (a purge of the bin under way is finished by the workspace's own close,
    // or done again at the next start).
    flush: documents.flush,
    close: () => (closing ??= close()),
  };
}
