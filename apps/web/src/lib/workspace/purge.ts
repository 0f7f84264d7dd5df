// Deleting a project's data: for good, once its time in the bin is over, and
// at once when another device deleted it.
import { commentsDocName, projectDocName, textDocName } from '@ombrail/core';
import type { StorageAdapter } from '@ombrail/storage';
import { PURGE_INTERVAL_MS, TRASH_RETENTION_MS, collectDocIds, loadDetachedDoc, type WorkspaceEvents } from '../local';
import type { SyncActions } from '../sync';
import type { Documents } from './documents';
import type { Records } from './records';
import { settleAll, type WorkspaceServices } from './services';

export interface PurgeDeps {
  storage: StorageAdapter;
  events: WorkspaceEvents;
  records: Records;
  documents: Documents;
  services: WorkspaceServices;
  actions: SyncActions;
  syncing: boolean;
  now: () => number;
  onError: (error: unknown) => void;
}

export type Purge = ReturnType<typeof createPurge>;

export function createPurge({ storage, events, records, documents, services, actions, syncing, now, onError }: PurgeDeps) {
  const { structures, texts, comments, docProjects } = documents;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let running: Promise<void> = Promise.resolve();
  let stopped = false;

  /** Deletes a project's documents, files and search index. */
  async function deleteProjectData(projectId: string, docIds: readonly string[]): Promise<void> {
    await storage.deleteDocs([projectDocName(projectId), ...docIds.map(textDocName), ...docIds.map(commentsDocName)]);
    for (const asset of await storage.listAssets({ projectId })) await storage.deleteAsset(asset.id);
    await services.organisation?.forgetProject(projectId);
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
    const record = await records.queue(async () => {
      const current = await storage.getProject(projectId);
      if (!current || current.trashedAt === null || current.trashedAt > now() - TRASH_RETENTION_MS) return undefined;
      // Data before the record: an interrupted purge leaves a record to purge again, never data nothing refers to.
      await deleteProjectData(projectId, docIds);
      records.changing();
      await storage.deleteProject(projectId);
      return current;
    });
    if (!record) return;
    records.forget(projectId);
    events.emit('projects');
    if (syncing) {
      const remote = record.syncedAt !== undefined && record.syncedAt !== null;
      await actions.deleteProject(projectId, { remote, trashedAt: record.trashedAt ?? undefined }).catch(onError);
    }
  }

  async function purgeExpired(): Promise<void> {
    const limit = now() - TRASH_RETENTION_MS;
    for (const record of await records.read()) {
      if (record.trashedAt === null || record.trashedAt > limit) continue;
      await purgeProject(record.id).catch(onError);
    }
  }

  function schedule(delay: number): void {
    timer = setTimeout(() => {
      running = purgeExpired()
        .catch(onError)
        .finally(() => {
          if (!stopped) schedule(PURGE_INTERVAL_MS);
        });
    }, delay);
  }

  /**
   * A project deleted on another device. A screen may still hold it: its
   * documents close whatever their holders, and the id is marked first, so
   * neither a last record refresh nor a keystroke sends it back to the server.
   */
  async function removeRemoteProject(projectId: string): Promise<void> {
    records.markRemoved(projectId);
    const docIds = new Set(await storedDocIds(projectId));
    for (const [docId, owner] of docProjects) if (owner === projectId) docIds.add(docId);
    await settleAll([structures.evict(projectId), ...[...docIds].flatMap((docId) => [texts.evict(docId), comments.evict(docId)])]);
    records.changing();
    await records.queue(() => storage.deleteProject(projectId));
    records.forget(projectId);
    // After the evictions: what the forced closes wrote leaves with the rest.
    if (syncing) await actions.deleteProject(projectId, { remote: false });
    await deleteProjectData(projectId, [...docIds]);
    for (const docId of docIds) docProjects.delete(docId);
  }

  return {
    /** Starts the bin's purges: the first after `delay`, then one per interval. */
    start: schedule,
    removeRemoteProject,
    /** Stops planning purges; settles once the one under way has. */
    stop(): Promise<void> {
      stopped = true;
      clearTimeout(timer);
      return running;
    },
  };
}
