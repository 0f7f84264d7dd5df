// The documents screens and services open: one pool per kind (project
// structures, texts, comment threads), what each tells the services of its
// changes, and the save state they add up to.
import { CodedError, CommentsDoc, PERSIST_ORIGIN, ProjectStructure, REMOTE_ORIGIN, commentsDocName, projectDocName, textDocName } from '@ombrail/core';
import type { AppendOptions, StorageAdapter } from '@ombrail/storage';
import * as Y from 'yjs';
import {
  DocPool,
  ProjectNotFoundError,
  RECORD_REFRESH_MS,
  SaveTracker,
  isLocalOrigin,
  loadDetachedDoc,
  loadDocUpdate,
  recordFrom,
  splitDocName,
  type LiveEntry,
  type SyncPersistOptions,
  type WorkspaceEvents,
} from '../local';
import { searchRelevance, type DocLease } from '../search';
import type { Origin, Records } from './records';
import { settleAll, type WorkspaceServices } from './services';

/** What the documents need of the sync controller's clock; null without sync. */
export interface SyncClock {
  readonly ready: Promise<void>;
  readonly hlc: (() => string) | undefined;
  tick(): string;
}

export interface DocumentsDeps {
  storage: StorageAdapter;
  events: WorkspaceEvents;
  records: Records;
  services: WorkspaceServices;
  /** The controller, once built; null without sync. */
  clock: () => SyncClock | null;
  now: () => number;
  onError: (error: unknown) => void;
  releaseGraceMs: number;
}

export interface OpenStructure {
  id: string;
  structure: ProjectStructure;
  dirty: boolean;
  changedAt: number;
  timer: ReturnType<typeof setTimeout> | undefined;
  unobserve: () => void;
  /** A change made here since the last record, neither received nor read back. */
  localDirty: boolean;
}

export type Documents = ReturnType<typeof createDocuments>;

export function createDocuments({ storage, events, records, services, clock, now, onError, releaseGraceMs: grace }: DocumentsDeps) {
  /** The project of each text and comment thread opened. */
  const docProjects = new Map<string, string>();

  async function refreshRecord(open: OpenStructure): Promise<void> {
    clearTimeout(open.timer);
    open.timer = undefined;
    if (!open.dirty) return;
    open.dirty = false;
    const origin: Origin = open.localDirty ? 'local' : 'remote';
    open.localDirty = false;
    await records.mutate(open.id, (previous) => recordFrom(open.id, open.structure, previous, open.changedAt), origin);
    events.emit('projects');
  }

  async function persistOptionsFor(projectId: string | undefined): Promise<SyncPersistOptions | undefined> {
    const controller = clock();
    if (!controller) return undefined;
    await controller.ready;
    const persist: SyncPersistOptions = { remoteOrigins: [REMOTE_ORIGIN] };
    if (projectId !== undefined) persist.projectId = projectId;
    const hlc = controller.hlc;
    if (hlc) persist.hlc = hlc;
    return persist;
  }

  /** What a write made here carries: its project, and a tick of the sync clock. */
  async function localWrite(projectId: string): Promise<Pick<AppendOptions, 'projectId' | 'hlc'>> {
    const controller = clock();
    if (!controller) return {};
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

  function watchStructure(id: string, doc: Y.Doc): OpenStructure {
    if (doc.getMap('meta').size === 0) throw new ProjectNotFoundError(id);
    const structure = new ProjectStructure(doc);
    const open: OpenStructure = { id, structure, dirty: false, changedAt: now(), timer: undefined, unobserve: () => undefined, localDirty: false };
    const onUpdate = (_update: Uint8Array, origin: unknown) => {
      if (!isLocalOrigin(origin)) return;
      open.localDirty = true;
      services.collab?.localEdit(id, projectDocName(id));
    };
    const onTransaction = (transaction: Y.Transaction, changed: Y.Doc) => {
      const { organisation } = services;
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
  }

  function watchText(docId: string, doc: Y.Doc): Y.Doc {
    doc.on('update', (update: Uint8Array, origin: unknown) => {
      const projectId = docProjects.get(docId);
      if (projectId === undefined) return;
      services.organisation?.textChanged(projectId, docId);
      if (!isLocalOrigin(origin)) return;
      services.collab?.localEdit(projectId, textDocName(docId));
      services.collab?.localText(projectId, update);
    });
    return doc;
  }

  function watchComments(docId: string, doc: Y.Doc): CommentsDoc {
    const model = new CommentsDoc(doc);
    const name = commentsDocName(docId);
    const projectId = docProjects.get(docId);
    if (projectId !== undefined) services.collab?.commentsChanged(projectId, name, model);
    doc.on('update', (_update: Uint8Array, origin: unknown) => {
      const project = docProjects.get(docId);
      if (project === undefined) return;
      const local = isLocalOrigin(origin);
      services.collab?.commentsChanged(project, name, model, local);
      if (local) services.collab?.localEdit(project, name);
    });
    return model;
  }

  const structures = new DocPool<OpenStructure>(
    storage,
    projectDocName,
    {
      ...poolHooks,
      setup: watchStructure,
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
  const texts = new DocPool<Y.Doc>(storage, textDocName, { ...poolHooks, setup: watchText, persistOptions: (id) => persistOptionsFor(docProjects.get(id)) }, grace);
  const comments = new DocPool<CommentsDoc>(
    storage,
    commentsDocName,
    {
      ...poolHooks,
      setup: watchComments,
      teardown: (id, model) => {
        services.collab?.commentsClosed(commentsDocName(id));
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
    if (!pool) throw new CodedError('unknown_document', `Document inconnu : ${docName}`);
    if (records.isRemoved(projectId)) throw new ProjectNotFoundError(projectId);
    if (kind !== 'project') docProjects.set(key, projectId);
    const handle = await pool.acquire(key);
    try {
      change(handle.doc);
    } finally {
      await handle.release();
    }
  }

  async function readStructure(projectId: string): Promise<DocLease | null> {
    const entry = structures.liveDoc(projectId);
    if (entry) {
      await entry.ready;
      // The open project's model, whose tree follows each change: a reading does not build it whole again.
      const open = await structures.get(projectId)?.catch(() => undefined);
      return { doc: entry.doc, structure: open?.structure, release: () => undefined };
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

  async function reloadFromStorage(docNames: readonly string[]): Promise<void> {
    for (const docName of docNames) {
      const entry = live(docName);
      if (!entry) continue;
      await entry.ready;
      const update = await loadDocUpdate(storage, docName);
      if (update) Y.applyUpdate(entry.doc, update, PERSIST_ORIGIN);
    }
  }

  /** Opens a project's comment thread for a service. */
  async function openComments(projectId: string, docId: string) {
    docProjects.set(docId, projectId);
    const handle = await comments.acquire(docId);
    return { comments: handle.value, release: handle.release };
  }

  /** What a closing window waits for: the writes not yet stored, the records they change included. */
  async function flush(): Promise<void> {
    for (const open of structures.openValues()) await refreshRecord(open);
    await flushDocs();
    tracker.settled();
    await records.settled();
  }

  return {
    structures,
    texts,
    comments,
    /** The project of each text and comment thread opened. */
    docProjects,
    tracker,
    refreshRecord,
    localWrite,
    live,
    poolOf,
    withDoc,
    readStructure,
    readText,
    reloadFromStorage,
    openComments,
    flush,
    closeAll: () => settleAll([comments.closeAll(), texts.closeAll(), structures.closeAll()]),
  };
}
