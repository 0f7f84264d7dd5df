// The local layer of one signed-in account: its library of projects, the
// documents screens open, its writing days and preferences, its save state
// and its sync controller, all over the account's local store.
import { CommentsDoc, LOCAL_ORIGIN, PERSIST_ORIGIN, ProjectStructure, REMOTE_ORIGIN, canPushDoc, commentsDocName, newId, projectDocName, textDocName, type CollabRole, type ConflictStrategy, type NewProject, type ProjectMetaPatch, serialQueue } from '@ombrail/core';
import type { AppendOptions, ProjectRecord, StorageAdapter } from '@ombrail/storage';
import type { AssetsApi } from '@ombrail/api-client';
import * as Y from 'yjs';
import type { CollabFactory, CollabService } from '../collab';
import {
  DocPool,
  PURGE_INTERVAL_MS,
  ProjectNotFoundError,
  RECORD_REFRESH_MS,
  RELEASE_GRACE_MS,
  SaveTracker,
  TRASH_RETENTION_MS,
  WorkspaceEvents,
  byRecent,
  cloneStructure,
  collectDocIds,
  coverToneFor,
  isLocalOrigin,
  loadDetachedDoc,
  loadDocUpdate,
  recordFrom,
  reportBackgroundError,
  splitDocName,
  writeNewDoc,
  type LiveEntry,
  type SaveState,
  type SyncPersistOptions,
  type WritingPreferences,
  type WritingToday,
} from '../local';
import * as writing from '../local';
import type { OrganisationFactory, OrganisationRuntime } from '../organisation';
import { searchRelevance, type DocLease } from '../search';
import { SyncActions, SyncNotices, WebSyncController, createDocHost, summaryDiff, type RecordChange, type SyncController, type SyncControllerClient, type TabEnv } from '../sync';

export interface OpenProject {
  id: string;
  structure: ProjectStructure;
  release(): Promise<void>;
}

export interface OpenText {
  docId: string;
  doc: Y.Doc;
  release(): Promise<void>;
}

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

/** A workspace's collaborators, as far as discarding a document's local changes needs them. */
export interface DiscardDeps {
  storage: StorageAdapter;
  evict(docName: string): Promise<void>;
  emitReset(): void;
}

/**
 * Gives up a document's unsent local changes (a role lowered, a push refused):
 * the document falls back to the last state known on the server, or is read
 * again from the server when there is none.
 */
export async function discardLocalDoc(deps: DiscardDeps, projectId: string, docName: string): Promise<void> {
  const { kind } = splitDocName(docName);
  if (kind !== 'project' && kind !== 'doc' && kind !== 'comments') throw new Error(`Document inconnu : ${docName}`);
  // The forced close writes what it holds, with outbox rows: those go below with the rest.
  await deps.evict(docName);
  const { storage } = deps;
  await storage.dropOutbox(projectId, docName);
  const base = await storage.getBase(docName);
  await storage.deleteDocs([docName]);
  if (base) {
    await storage.appendUpdate(docName, base, { outbox: false, projectId });
    // Deleting the document deleted its base too: without it the next divergence would merge unsettled.
    await storage.setBase(docName, base);
  } else {
    await storage.setCursor(projectId, { seq: 0, etag: null });
  }
  deps.emitReset();
}

interface OpenStructure {
  id: string;
  structure: ProjectStructure;
  dirty: boolean;
  changedAt: number;
  timer: ReturnType<typeof setTimeout> | undefined;
  unobserve: () => void;
  /** A change made here since the last record, neither received nor read back. */
  localDirty: boolean;
}

type Origin = 'local' | 'remote';

/** The project list read at a workspace's start, and its answer once there. */
interface FirstList {
  read: Promise<ProjectRecord[]>;
  value?: ProjectRecord[];
}

async function settleAll(work: readonly Promise<unknown>[]): Promise<void> {
  const failure = (await Promise.allSettled(work)).find((result) => result.status === 'rejected');
  if (failure) throw (failure as PromiseRejectedResult).reason;
}

export function createWorkspace(userId: string, storage: StorageAdapter, options: WorkspaceOptions = {}): Workspace {
  const now = options.now ?? Date.now;
  const onError = options.onError ?? reportBackgroundError;
  const grace = options.releaseGraceMs ?? RELEASE_GRACE_MS;
  const syncing = options.sync !== undefined;
  const events = new WorkspaceEvents();
  const notices = new SyncNotices();
  const records = serialQueue();
  const settings = serialQueue();
  let lastRecordWrite: Promise<unknown> = Promise.resolve();
  let purgeTimer: ReturnType<typeof setTimeout> | undefined;
  let purging: Promise<void> = Promise.resolve();
  let closing: Promise<void> | null = null;

  const strategies = new Map<string, ConflictStrategy | null>();
  const roles = new Map<string, CollabRole>();
  let rolesLoaded = !syncing;
  const docProjects = new Map<string, string>();
  // Deleted on another device: nothing of them is written again until a server summary brings them back.
  const removed = new Set<string>();
  let organisation: OrganisationRuntime | null = null;
  let collab: CollabService | null = null;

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
  const recordsChanging = () => {
    firstList = null;
  };
  events.subscribe('projects', recordsChanging);
  const readRecords = () => firstList?.read ?? readSorted();

  // Built below; the functions handed out here run only after construction.
  let controller: WebSyncController;
  const actions = new SyncActions(storage, now, syncing ? () => controller.kick() : undefined);

  // ---- Records ----

  /** `revive`: the server's own summary of the project, the one writer that may bring a removed project back. */
  function mutateRecord(id: string, change: RecordChange, origin: Origin = 'local', revive = false): Promise<ProjectRecord | undefined> {
    recordsChanging();
    const run = records(async () => {
      if (removed.has(id) && !revive) return undefined;
      const previous = await storage.getProject(id);
      const next = await change(previous);
      if (!next) return undefined;
      removed.delete(id);
      await storage.putProject(next);
      strategies.set(id, next.conflictStrategy ?? null);
      roles.set(id, next.role ?? 'owner');
      if (previous && (previous.role ?? 'owner') !== (next.role ?? 'owner')) collab?.roleChanged(id);
      if (syncing && origin === 'local') {
        const diff = summaryDiff(previous, next);
        if (diff) await actions.putProject(diff).catch(onError);
      }
      return next;
    });
    lastRecordWrite = run.catch(() => undefined);
    return run;
  }

  async function requireRecord(id: string, change: (previous: ProjectRecord) => ProjectRecord): Promise<void> {
    await mutateRecord(id, (previous) => {
      if (!previous) throw new ProjectNotFoundError(id);
      return change(previous);
    });
    events.emit('projects');
  }

  async function refreshRecord(open: OpenStructure): Promise<void> {
    clearTimeout(open.timer);
    open.timer = undefined;
    if (!open.dirty) return;
    open.dirty = false;
    const origin: Origin = open.localDirty ? 'local' : 'remote';
    open.localDirty = false;
    await mutateRecord(open.id, (previous) => recordFrom(open.id, open.structure, previous, open.changedAt), origin);
    events.emit('projects');
  }

  // ---- Pools ----

  async function persistOptionsFor(projectId: string | undefined): Promise<SyncPersistOptions | undefined> {
    if (!syncing) return undefined;
    await controller.ready;
    const persist: SyncPersistOptions = { remoteOrigins: [REMOTE_ORIGIN] };
    if (projectId !== undefined) persist.projectId = projectId;
    const hlc = controller.hlc;
    if (hlc) persist.hlc = hlc;
    return persist;
  }

  async function localWrite(projectId: string): Promise<Pick<AppendOptions, 'projectId' | 'hlc'>> {
    if (!syncing) return {};
    await controller.ready;
    const write: Pick<AppendOptions, 'projectId' | 'hlc'> = { projectId };
    if (controller.hlc) write.hlc = controller.tick();
    return write;
  }

  const poolHooks = {
    onWriteError: (error: unknown) => {
      tracker.failed(error);
      onError(error);
    },
    onError,
    onChange: () => tracker.changed(),
  };

  const structures = new DocPool<OpenStructure>(
    storage,
    projectDocName,
    {
      ...poolHooks,
      setup(id, doc) {
        if (doc.getMap('meta').size === 0) throw new ProjectNotFoundError(id);
        const structure = new ProjectStructure(doc);
        const open: OpenStructure = { id, structure, dirty: false, changedAt: now(), timer: undefined, unobserve: () => undefined, localDirty: false };
        const onUpdate = (_update: Uint8Array, origin: unknown) => {
          if (!isLocalOrigin(origin)) return;
          open.localDirty = true;
          collab?.localEdit(id, projectDocName(id));
        };
        const onTransaction = (transaction: Y.Transaction, changed: Y.Doc) => {
          if (!organisation) return;
          const relevance = searchRelevance(transaction, changed);
          if (relevance.project || relevance.global) organisation.structureChanged(id, relevance.global);
        };
        doc.on('update', onUpdate);
        doc.on('afterTransaction', onTransaction);
        const stop = structure.observe(() => {
          open.dirty = true;
          open.changedAt = now();
          // Armed by the first change of a burst, not pushed back: at most one record write a second.
          open.timer ??= setTimeout(() => refreshRecord(open).catch(onError), RECORD_REFRESH_MS);
        });
        open.unobserve = () => {
          doc.off('update', onUpdate);
          doc.off('afterTransaction', onTransaction);
          stop();
        };
        return open;
      },
      idle: (_id, open) => refreshRecord(open),
      async teardown(_id, open) {
        open.unobserve();
        try {
          await refreshRecord(open);
        } finally {
          open.structure.dispose();
        }
      },
      persistOptions: (id) => persistOptionsFor(id),
    },
    grace,
  );
  function watchText(docId: string, doc: Y.Doc): Y.Doc {
    doc.on('update', (update: Uint8Array, origin: unknown) => {
      const projectId = docProjects.get(docId);
      if (projectId === undefined) return;
      organisation?.textChanged(projectId, docId);
      if (!isLocalOrigin(origin)) return;
      collab?.localEdit(projectId, textDocName(docId));
      collab?.localText(projectId, update);
    });
    return doc;
  }

  function watchComments(docId: string, doc: Y.Doc): CommentsDoc {
    const model = new CommentsDoc(doc);
    const name = commentsDocName(docId);
    const projectId = docProjects.get(docId);
    if (projectId !== undefined) collab?.commentsChanged(projectId, name, model);
    doc.on('update', (_update: Uint8Array, origin: unknown) => {
      const project = docProjects.get(docId);
      if (project === undefined) return;
      const local = isLocalOrigin(origin);
      collab?.commentsChanged(project, name, model, local);
      if (local) collab?.localEdit(project, name);
    });
    return model;
  }

  const texts = new DocPool<Y.Doc>(storage, textDocName, { ...poolHooks, setup: watchText, persistOptions: (id) => persistOptionsFor(docProjects.get(id)) }, grace);
  const comments = new DocPool<CommentsDoc>(
    storage,
    commentsDocName,
    {
      ...poolHooks,
      setup: watchComments,
      teardown: (id, model) => {
        collab?.commentsClosed(commentsDocName(id));
        model.dispose();
      },
      persistOptions: (id) => persistOptionsFor(docProjects.get(id)),
    },
    grace,
  );
  const pools = [structures, texts, comments] as const;
  const flushDocs = () => settleAll(pools.map((pool) => pool.flush()));
  const tracker = new SaveTracker(
    () => pools.reduce((sum, pool) => sum + pool.pending(), 0),
    () => events.emit('save'),
    flushDocs,
    now,
  );

  function live(docName: string): LiveEntry | undefined {
    const { kind, key } = splitDocName(docName);
    if (kind === 'project') return structures.liveDoc(key);
    if (kind === 'doc') return texts.liveDoc(key);
    if (kind === 'comments') return comments.liveDoc(key);
    return undefined;
  }

  function poolOf(kind: string): DocPool<unknown> | null {
    const pool = kind === 'project' ? structures : kind === 'doc' ? texts : kind === 'comments' ? comments : null;
    return pool as DocPool<unknown> | null;
  }

  async function withDoc(projectId: string, docName: string, change: (doc: Y.Doc) => void): Promise<void> {
    const { kind, key } = splitDocName(docName);
    const pool = poolOf(kind);
    if (!pool) throw new Error(`Document inconnu : ${docName}`);
    if (removed.has(projectId)) throw new ProjectNotFoundError(projectId);
    if (kind !== 'project') docProjects.set(key, projectId);
    const handle = await pool.acquire(key);
    try {
      change(handle.doc);
    } finally {
      await handle.release();
    }
  }

  // ---- Project data ----

  /** Deletes a project's documents, files and search index. */
  async function deleteProjectData(projectId: string, docIds: readonly string[]): Promise<void> {
    await storage.deleteDocs([projectDocName(projectId), ...docIds.map(textDocName), ...docIds.map(commentsDocName)]);
    for (const asset of await storage.listAssets({ projectId })) await storage.deleteAsset(asset.id);
    await organisation?.forgetProject(projectId);
    await storage.deleteSearchIndex(projectId);
  }

  async function storedDocIds(projectId: string): Promise<string[]> {
    const structure = await loadDetachedDoc(storage, projectDocName(projectId));
    if (!structure) return [];
    try {
      return collectDocIds(structure);
    } finally {
      structure.destroy();
    }
  }

  async function purgeProject(projectId: string): Promise<void> {
    const docIds = await storedDocIds(projectId);
    const closed = await Promise.all([
      structures.closeIfIdle(projectId),
      ...docIds.map((docId) => texts.closeIfIdle(docId)),
      ...docIds.map((docId) => comments.closeIfIdle(docId)),
    ]);
    // Held somewhere: the next run takes it.
    if (closed.includes(false)) return;
    const record = await records(async () => {
      const current = await storage.getProject(projectId);
      if (!current || current.trashedAt === null || current.trashedAt > now() - TRASH_RETENTION_MS) return undefined;
      // Data before the record: an interrupted purge leaves a record to purge again, never data nothing refers to.
      await deleteProjectData(projectId, docIds);
      recordsChanging();
      await storage.deleteProject(projectId);
      return current;
    });
    if (!record) return;
    strategies.delete(projectId);
    roles.delete(projectId);
    events.emit('projects');
    if (syncing) {
      const remote = record.syncedAt !== undefined && record.syncedAt !== null;
      await actions.deleteProject(projectId, { remote, trashedAt: record.trashedAt ?? undefined }).catch(onError);
    }
  }

  async function purgeExpired(): Promise<void> {
    const limit = now() - TRASH_RETENTION_MS;
    for (const record of await readRecords()) {
      if (record.trashedAt === null || record.trashedAt > limit) continue;
      await purgeProject(record.id).catch(onError);
    }
  }

  function schedulePurge(delay: number): void {
    purgeTimer = setTimeout(() => {
      purging = purgeExpired()
        .catch(onError)
        .finally(() => {
          if (closing === null) schedulePurge(PURGE_INTERVAL_MS);
        });
    }, delay);
  }

  // ---- Sync wiring ----

  async function remoteStructureChanged(projectId: string): Promise<void> {
    const doc = await loadDetachedDoc(storage, projectDocName(projectId));
    if (!doc) return;
    try {
      if (doc.getMap('meta').size === 0) return;
      const structure = new ProjectStructure(doc);
      const time = now();
      await mutateRecord(
        projectId,
        (previous) => {
          const next = recordFrom(projectId, structure, previous, previous?.updatedAt ?? time);
          if (!previous) next.syncedAt = time;
          return next;
        },
        'remote',
      );
      structure.dispose();
      syncedProjects();
    } finally {
      doc.destroy();
    }
  }

  /**
   * A project deleted on another device. A screen may still hold it: its
   * documents close whatever their holders, and the id is marked first, so
   * neither a last record refresh nor a keystroke sends it back to the server.
   */
  async function removeRemoteProject(projectId: string): Promise<void> {
    removed.add(projectId);
    const docIds = new Set(await storedDocIds(projectId));
    for (const [docId, owner] of docProjects) if (owner === projectId) docIds.add(docId);
    await settleAll([structures.evict(projectId), ...[...docIds].flatMap((docId) => [texts.evict(docId), comments.evict(docId)])]);
    recordsChanging();
    await records(() => storage.deleteProject(projectId));
    strategies.delete(projectId);
    roles.delete(projectId);
    // After the evictions: what the forced closes wrote leaves with the rest.
    if (syncing) await actions.deleteProject(projectId, { remote: false });
    await deleteProjectData(projectId, [...docIds]);
    for (const docId of docIds) docProjects.delete(docId);
    syncedProjects();
    events.emit('reset');
  }

  async function readStructure(projectId: string): Promise<DocLease | null> {
    const entry = structures.liveDoc(projectId);
    if (entry) {
      await entry.ready;
      return { doc: entry.doc, release: () => undefined };
    }
    const doc = await loadDetachedDoc(storage, projectDocName(projectId));
    return doc ? { doc, release: () => doc.destroy() } : null;
  }

  /** Includes a keystroke the store does not have yet. */
  async function readText(docId: string): Promise<Uint8Array | null> {
    const entry = texts.liveDoc(docId);
    if (entry) await entry.ready;
    const stored = await loadDocUpdate(storage, textDocName(docId));
    if (!entry) return stored;
    const open = Y.encodeStateAsUpdate(entry.doc);
    return stored ? Y.mergeUpdates([stored, open]) : open;
  }

  function remoteIndexed(projectId: string, docName: string): void {
    const { kind, key } = splitDocName(docName);
    if (kind === 'doc') organisation?.textChanged(projectId, key);
    else if (kind === 'project') organisation?.structureChanged(projectId);
  }

  const discardDeps: DiscardDeps = {
    storage,
    evict: (docName) => {
      const { kind, key } = splitDocName(docName);
      return poolOf(kind)?.evict(key) ?? Promise.resolve();
    },
    emitReset: () => events.emit('reset'),
  };

  function syncedProjects(): void {
    events.emit('projects');
    controller.broadcastProjects();
  }

  async function reloadFromStorage(docNames: readonly string[]): Promise<void> {
    for (const docName of docNames) {
      const entry = live(docName);
      if (!entry) continue;
      await entry.ready;
      const update = await loadDocUpdate(storage, docName);
      if (update) Y.applyUpdate(entry.doc, update, PERSIST_ORIGIN);
    }
  }

  async function loadRecords(): Promise<void> {
    try {
      for (const record of await readRecords()) {
        strategies.set(record.id, record.conflictStrategy ?? null);
        roles.set(record.id, record.role ?? 'owner');
      }
    } finally {
      rolesLoaded = true;
    }
  }

  organisation =
    options.organisation?.({
      storage,
      api: options.sync?.api ?? null,
      now,
      onError,
      writingChanged: () => {
        events.emit('writing');
        controller.broadcastWriting();
      },
      readStructure,
      readText,
      async openComments(projectId, docId) {
        docProjects.set(docId, projectId);
        const handle = await comments.acquire(docId);
        return { comments: handle.value, release: handle.release };
      },
      withStructure: (projectId, change) => withDoc(projectId, projectDocName(projectId), change),
      listProjects: () => workspace.listProjects(),
      preferences: () => workspace.preferences(),
      roleOf: (projectId) => roles.get(projectId) ?? 'owner',
    }) ?? null;

  const host = createDocHost({
    storage,
    actions,
    now,
    onError,
    tick: () => controller.tick(),
    live,
    mutateRecord: (id, change) => mutateRecord(id, change, 'remote', true),
    structureChanged: remoteStructureChanged,
    removeProject: removeRemoteProject,
    emitProjects: syncedProjects,
    remoteWritten: (projectId, docName) => {
      remoteIndexed(projectId, docName);
      collab?.contentChanged(projectId, docName);
      controller.broadcastDocs([docName]);
    },
    selfId: userId,
    authorFindings: (projectId, findings) => collab?.recordFindings(projectId, findings),
  });

  controller = new WebSyncController({
    userId,
    storage,
    api: options.sync?.api ?? null,
    actions,
    host,
    now,
    onError,
    projectStrategy: (projectId) => strategies.get(projectId) ?? null,
    setProjectStrategy: (projectId, strategy) => requireRecord(projectId, (record) => ({ ...record, conflictStrategy: strategy })),
    withDoc,
    onEvent(event) {
      if (event.type === 'project-added' || event.type === 'project-removed' || event.type === 'project-orphaned') events.emit('projects');
      if (event.type === 'error' && event.code === 'forbidden' && event.docName !== undefined) collab?.setRefused(event.projectId, event.docName);
    },
    canPush: (projectId, docName) => rolesLoaded && canPushDoc(roles.get(projectId) ?? 'owner', docName),
    onHeld: (projectId, docNames) => {
      if (rolesLoaded) collab?.setHeld(projectId, docNames);
    },
    onUnread: (count) => collab?.setUnread(count),
    onUnauthenticated: options.sync?.onUnauthenticated,
    onRemoteDocs: (docNames) => reloadFromStorage(docNames).catch(onError),
    onRemoteProjects: () => {
      // Written elsewhere (another tab): the list read at the start is out of date.
      recordsChanging();
      loadRecords()
        .catch(onError)
        .then(() => events.emit('projects'));
    },
    onRemoteWriting: () => events.emit('writing'),
    onCycleDone: () => organisation?.cycleDone(),
    tabs: options.sync?.tabs,
    notices,
  });
  if (syncing) loadRecords().catch(onError);

  collab =
    options.collab?.({
      userId,
      storage,
      api: options.sync?.api ?? null,
      sync: controller,
      now,
      onError,
      roleOf: (projectId) => roles.get(projectId) ?? 'owner',
      readStructure,
      readText,
      discardLocal: (projectId, docName) => discardLocalDoc(discardDeps, projectId, docName),
    }) ?? null;

  // ---- Flush and close ----

  // What a closing window waits for: the writes not yet stored, nothing else
  // (a purge of the bin under way is finished by the workspace's own close, or
  // done again at the next start).
  async function flushAll(): Promise<void> {
    for (const open of structures.openValues()) await refreshRecord(open);
    await flushDocs();
    tracker.settled();
    await lastRecordWrite;
  }

  const writingDeps: writing.WritingDeps = { storage, now, emit: (topic) => events.emit(topic), settings };

  const workspace: Workspace = {
    userId,
    storage,
    listProjects: readRecords,
    knownProjects: () => firstList?.value,

    async createProject(input) {
      const doc = new Y.Doc();
      try {
        const time = now();
        const structure = ProjectStructure.create(doc, input, time);
        const id = structure.meta().id;
        if (!input.coverTone) doc.transact(() => doc.getMap('meta').set('coverTone', coverToneFor(id)), LOCAL_ORIGIN);
        await writeNewDoc(storage, projectDocName(id), doc, await localWrite(id));
        await mutateRecord(id, () => ({ ...recordFrom(id, structure, undefined, time), createdAt: time, updatedAt: time }));
        structure.dispose();
        events.emit('projects');
        return id;
      } finally {
        doc.destroy();
      }
    },

    setArchived: (projectId, archived) => requireRecord(projectId, (record) => ({ ...record, archived })),
    trashProject: (projectId) => requireRecord(projectId, (record) => ({ ...record, trashedAt: now() })),
    restoreProject: (projectId) => requireRecord(projectId, (record) => ({ ...record, trashedAt: null })),

    async duplicateProject(projectId, patch) {
      await workspace.flush();
      const source = await loadDetachedDoc(storage, projectDocName(projectId));
      if (!source) throw new ProjectNotFoundError(projectId);
      try {
        const time = now();
        const id = newId(time);
        const { doc, docIds } = cloneStructure(source, id, time);
        if (patch) {
          doc.transact(() => {
            for (const [field, value] of Object.entries(patch)) if (value !== undefined) doc.getMap('meta').set(field, value);
          }, LOCAL_ORIGIN);
        }
        // Texts first: an interrupted copy leaves at most a structure no record shows.
        for (const [from, to] of docIds) {
          const update = await loadDocUpdate(storage, textDocName(from));
          if (update) await storage.appendUpdate(textDocName(to), update, await localWrite(id));
        }
        await writeNewDoc(storage, projectDocName(id), doc, await localWrite(id));
        const sourceRecord = await storage.getProject(projectId);
        const structure = new ProjectStructure(doc);
        await mutateRecord(id, () => {
          const record = recordFrom(id, structure, undefined, time);
          return { ...record, createdAt: time, updatedAt: time, lastNodeId: sourceRecord?.lastNodeId ?? record.lastNodeId };
        });
        structure.dispose();
        doc.destroy();
        events.emit('projects');
        return id;
      } finally {
        source.destroy();
      }
    },

    async openProject(projectId) {
      if (removed.has(projectId)) throw new ProjectNotFoundError(projectId);
      const handle = await structures.acquire(projectId);
      try {
        const time = now();
        await mutateRecord(projectId, (previous) => ({
          ...recordFrom(projectId, handle.value.structure, previous, previous?.updatedAt ?? time),
          openedAt: time,
        }));
      } catch (error) {
        handle.release().catch(onError);
        throw error;
      }
      events.emit('projects');
      return { id: projectId, structure: handle.value.structure, release: handle.release };
    },

    async openText(projectId, docId) {
      if (removed.has(projectId)) throw new ProjectNotFoundError(projectId);
      docProjects.set(docId, projectId);
      const handle = await texts.acquire(docId);
      return { docId, doc: handle.doc, release: handle.release };
    },

    async touchProject(projectId, nodeId) {
      const open = await structures.get(projectId)?.catch(() => undefined);
      if (open) {
        open.dirty = true;
        open.changedAt = Math.max(open.changedAt, now());
        await refreshRecord(open);
      }
      await requireRecord(projectId, (record) => ({ ...record, lastNodeId: nodeId ?? record.lastNodeId, openedAt: now() }));
    },

    recordWriting: (projectId, wordsAdded, seconds) => writing.recordWriting(writingDeps, projectId, wordsAdded, seconds),
    // The library's figure and the statistics page count the same days: this
    // device's and, once exchanged, the account's other devices'.
    today: async () => (organisation ? writing.todayOf(await organisation.writingStats()) : writing.today(writingDeps)),
    preferences: () => writing.preferences(writingDeps),
    setPreferences: (patch) => writing.setPreferences(writingDeps, patch),
    saveState: () => tracker.state(),
    sync: controller,
    events,
    notices,
    organisation,
    collab,
    flush: flushAll,

    close() {
      if (closing) return closing;
      closing = (async () => {
        clearTimeout(purgeTimer);
        let failure: { error: unknown } | undefined;
        try {
          await collab?.close();
          // Nothing more arrives from the server while documents close.
          await controller.close();
          await organisation?.close();
          await flushAll();
          await purging;
          await actions.settled();
          await settleAll([comments.closeAll(), texts.closeAll(), structures.closeAll()]);
          await lastRecordWrite;
        } catch (error) {
          failure = { error };
        } finally {
          tracker.dispose();
          storage.close();
        }
        if (failure) throw failure.error;
      })();
      return closing;
    },
  };

  if (organisation) {
    const service = organisation;
    events.subscribe('projects', () => service.projectsChanged());
  }
  schedulePurge(0);
  return workspace;
}

/** Deletes a node of the project's trash for good, with its texts and comment threads. */
export async function deleteNodeForever(workspace: Pick<Workspace, 'storage'>, structure: ProjectStructure, nodeId: string): Promise<void> {
  const docIds = structure.deleteForever(nodeId);
  if (docIds.length > 0) await workspace.storage.deleteDocs([...docIds.map(textDocName), ...docIds.map(commentsDocName)]);
}
