// The sync controller of a workspace, and what reaches the workspace from
// the server and the other tabs through it: changed structures and texts,
// projects deleted elsewhere, refusals, held changes and the unread count.
import { ProjectStructure, canPushDoc, projectDocName } from '@ombrail/core';
import type { StorageAdapter } from '@ombrail/storage';
import { loadDetachedDoc, recordFrom, splitDocName, type WorkspaceEvents } from '../local';
import { SyncNotices, WebSyncController, createDocHost, type SyncActions, type SyncControllerClient, type TabEnv } from '../sync';
import type { Documents } from './documents';
import type { Purge } from './purge';
import type { Records } from './records';
import type { WorkspaceServices } from './services';

export interface RemoteDeps {
  userId: string;
  storage: StorageAdapter;
  events: WorkspaceEvents;
  notices: SyncNotices;
  records: Records;
  documents: Documents;
  purge: Purge;
  services: WorkspaceServices;
  actions: SyncActions;
  api: SyncControllerClient | null;
  onUnauthenticated?: () => void;
  tabs?: TabEnv;
  now: () => number;
  onError: (error: unknown) => void;
  /** Another tab recorded writing: today's figure is read again. */
  writingElsewhere: () => void;
}

export function createSyncController(deps: RemoteDeps): WebSyncController {
  const { userId, storage, events, notices, records, documents, purge, services, actions, now, onError } = deps;

  // Built below; the functions handed out here run only after construction.
  let controller: WebSyncController;

  function syncedProjects(): void {
    events.emit('projects');
    controller.broadcastProjects();
  }

  async function remoteStructureChanged(projectId: string): Promise<void> {
    const doc = await loadDetachedDoc(storage, projectDocName(projectId));
    if (!doc) return;
    try {
      if (doc.getMap('meta').size === 0) return;
      const structure = new ProjectStructure(doc);
      const time = now();
      await records.mutate(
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

  function remoteIndexed(projectId: string, docName: string): void {
    const { kind, key } = splitDocName(docName);
    if (kind === 'doc') services.organisation?.textChanged(projectId, key);
    else if (kind === 'project') services.organisation?.structureChanged(projectId);
  }

  const host = createDocHost({
    storage,
    actions,
    now,
    onError,
    tick: () => controller.tick(),
    live: documents.live,
    mutateRecord: (id, change) => records.mutate(id, change, 'remote', true),
    structureChanged: remoteStructureChanged,
    async removeProject(projectId) {
      await purge.removeRemoteProject(projectId);
      syncedProjects();
      events.emit('reset');
    },
    emitProjects: syncedProjects,
    remoteWritten: (projectId, docName) => {
      remoteIndexed(projectId, docName);
      services.collab?.contentChanged(projectId, docName);
      controller.broadcastDocs([docName]);
    },
    selfId: userId,
    authorFindings: (projectId, findings) => services.collab?.recordFindings(projectId, findings),
  });

  controller = new WebSyncController({
    userId,
    storage,
    api: deps.api,
    actions,
    host,
    now,
    onError,
    projectStrategy: records.strategyOf,
    setProjectStrategy: (projectId, strategy) => records.update(projectId, (record) => ({ ...record, conflictStrategy: strategy })),
    withDoc: documents.withDoc,
    onEvent(event) {
      if (event.type === 'project-added' || event.type === 'project-removed' || event.type === 'project-orphaned') events.emit('projects');
      if (event.type === 'error' && event.code === 'forbidden' && event.docName !== undefined) services.collab?.setRefused(event.projectId, event.docName);
    },
    canPush: (projectId, docName) => records.rolesLoaded() && canPushDoc(records.roleOf(projectId), docName),
    onHeld: (projectId, docNames) => {
      if (records.rolesLoaded()) services.collab?.setHeld(projectId, docNames);
    },
    onUnread: (count) => services.collab?.setUnread(count),
    onUnauthenticated: deps.onUnauthenticated,
    onRemoteDocs: (docNames) => documents.reloadFromStorage(docNames).catch(onError),
    onRemoteProjects: () => {
      // Written elsewhere (another tab): the list read at the start is out of date.
      records.changing();
      records
        .load()
        .catch(onError)
        .then(() => events.emit('projects'));
    },
    onRemoteWriting: () => deps.writingElsewhere(),
    onCycleDone: () => services.organisation?.cycleDone(),
    savesPending: () => documents.tracker.state().pending > 0,
    tabs: deps.tabs,
    notices,
  });
  return controller;
}
