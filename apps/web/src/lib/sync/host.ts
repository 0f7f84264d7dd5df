// The engine's open documents over the workspace: received updates go to the
// open document when there is one, else straight into the store, never into
// the outbox; corrections made here enter as local edits; a project's server
// summary updates the device's record of it.
import {
  LOCAL_ORIGIN,
  REMOTE_ORIGIN,
  applyAllWithAuthorCheck,
  checkUpdates,
  vectorOf,
  vectorOfState,
  type AuthorFinding,
  type DocHost,
  type ProjectSummary,
} from '@ombrail/core';
import type { ProjectRecord, StorageAdapter } from '@ombrail/storage';
import * as Y from 'yjs';
import { loadDocUpdate, type LiveEntry } from '../local';
import type { SyncActions } from './actions';
import { clearOrphaned } from './orphans';
import { collabOf, mergeSummary, recordFromSummary, sameCollab, summaryChanged, summaryInputOf } from './summary';
import { authorOf } from './transport';

/** Received updates of a closed document are merged and written this many at a time. */
export const MERGE_BATCH = 100;

export type RecordChange = (previous: ProjectRecord | undefined) => ProjectRecord | undefined | Promise<ProjectRecord | undefined>;

export interface DocHostDeps {
  storage: StorageAdapter;
  actions: SyncActions;
  now: () => number;
  tick: () => string;
  live: (docName: string) => LiveEntry | undefined;
  /** Runs the change in the workspace's queue of records and writes what it answers, as coming from the server. */
  mutateRecord: (id: string, change: RecordChange) => Promise<ProjectRecord | undefined>;
  structureChanged: (projectId: string) => void | Promise<void>;
  removeProject: (projectId: string) => Promise<void>;
  emitProjects: () => void;
  remoteWritten?: (projectId: string, docName: string) => void;
  selfId?: string;
  authorFindings?: (projectId: string, findings: AuthorFinding[]) => void;
  onError?: (error: unknown) => void;
}

const isStructure = (docName: string) => docName.startsWith('project:');

export function createDocHost(deps: DocHostDeps): DocHost {
  function applyAll(doc: Y.Doc, updates: readonly Uint8Array[]): void {
    doc.transact(() => {
      for (const update of updates) Y.applyUpdate(doc, update);
    }, REMOTE_ORIGIN);
  }

  /** Applies the updates, one transaction per run of one author; a check never refuses an update. */
  function applyChecked(projectId: string, doc: Y.Doc, updates: readonly Uint8Array[]): void {
    let findings: AuthorFinding[];
    try {
      findings = applyAllWithAuthorCheck(doc, updates.map((update) => ({ update, actualUserId: authorOf(update) })), REMOTE_ORIGIN);
    } catch (error) {
      deps.onError?.(error);
      // An update applied twice has no effect.
      applyAll(doc, updates);
      return;
    }
    // The account moving another member's thread from one of its other devices is no finding.
    const reported = findings.filter((finding) => !(finding.check === 'mismatch' && finding.actualId === deps.selfId));
    if (reported.length > 0) deps.authorFindings!(projectId, reported);
  }

  function checked(docName: string, updates: readonly Uint8Array[]): boolean {
    return (
      deps.authorFindings !== undefined &&
      (docName.startsWith('doc:') || docName.startsWith('comments:')) &&
      updates.some((update) => authorOf(update) !== null)
    );
  }

  async function writeClosed(projectId: string, docName: string, updates: readonly Uint8Array[]): Promise<void> {
    for (let start = 0; start < updates.length; start += MERGE_BATCH) {
      const batch = updates.slice(start, start + MERGE_BATCH);
      const update = batch.length === 1 ? batch[0]! : Y.mergeUpdates(batch);
      await deps.storage.appendUpdate(docName, update, { outbox: false, projectId });
    }
  }

  return {
    async applyRemote(projectId, docName, updates) {
      if (updates.length === 0) return;
      const withCheck = checked(docName, updates);
      const live = deps.live(docName);
      if (live) {
        await live.ready;
        // Read in full first: an update that does not read, or that waits
        // for changes this document lacks, is refused before any of it lands.
        checkUpdates(vectorOf(live.doc), updates);
        if (withCheck) applyChecked(projectId, live.doc, updates);
        else applyAll(live.doc, updates);
        // Its persistence stores remote-origin updates without outbox rows.
        await live.flush();
      } else {
        const stored = await loadDocUpdate(deps.storage, docName);
        checkUpdates(vectorOfState(stored), updates);
        if (withCheck) {
          const scratch = new Y.Doc();
          try {
            if (stored) Y.applyUpdate(scratch, stored);
            applyChecked(projectId, scratch, updates);
          } finally {
            scratch.destroy();
          }
        }
        await writeClosed(projectId, docName, updates);
        // A document that opened meanwhile may have read the store before
        // these updates landed: it receives them too (applying twice changes nothing).
        const opened = deps.live(docName);
        if (opened) {
          await opened.ready;
          applyAll(opened.doc, updates);
          await opened.flush();
        }
        if (isStructure(docName)) await deps.structureChanged(projectId);
      }
      deps.remoteWritten?.(projectId, docName);
    },

    async applyLocal(projectId, docName, update) {
      const live = deps.live(docName);
      if (live) {
        await live.ready;
        Y.applyUpdate(live.doc, update, LOCAL_ORIGIN);
        return;
      }
      await deps.storage.appendUpdate(docName, update, { outbox: true, projectId, hlc: deps.tick() });
      if (isStructure(docName)) await deps.structureChanged(projectId);
    },

    async openDoc(docName) {
      const live = deps.live(docName);
      if (!live) return null;
      await live.ready;
      return live.doc;
    },

    /** Never poorer than the store: the store may hold more than the open document, and it a keystroke not yet written. */
    async readState(docName) {
      const live = deps.live(docName);
      if (live) await live.ready;
      const stored = await loadDocUpdate(deps.storage, docName);
      if (!live) return stored ?? Y.encodeStateAsUpdate(new Y.Doc());
      if (!stored) return Y.encodeStateAsUpdate(live.doc);
      const scratch = new Y.Doc();
      try {
        Y.applyUpdate(scratch, stored);
        Y.applyUpdate(scratch, Y.encodeStateAsUpdate(live.doc));
        return Y.encodeStateAsUpdate(scratch);
      } finally {
        scratch.destroy();
      }
    },

    async applyProjectSummary(summary: ProjectSummary) {
      const now = deps.now();
      let outcome: 'added' | 'updated' | 'unchanged' = 'unchanged';
      await deps.mutateRecord(summary.id, async (record) => {
        // A pending local put is newer than what the server says.
        const pending = await deps.actions.hasPendingPut(summary.id);
        let next: ProjectRecord;
        if (!record) {
          outcome = 'added';
          return recordFromSummary(summary, now);
        }
        if (pending) {
          const server = collabOf(recordFromSummary(summary, now));
          next = { ...record, role: server.role, syncedAt: now };
          if (server.members !== undefined) next.members = server.members;
          if (server.membersCount !== undefined) next.membersCount = server.membersCount;
        } else {
          next = mergeSummary(record, summary, now);
        }
        outcome = summaryChanged(record, next) || !sameCollab(record, next) ? 'updated' : 'unchanged';
        if (outcome === 'unchanged' && record.syncedAt !== undefined && record.syncedAt !== null) return undefined;
        return next;
      });
      await clearOrphaned(deps.storage, summary.id);
      if (outcome !== 'unchanged') deps.emitProjects();
      return outcome;
    },

    removeProject: (projectId) => deps.removeProject(projectId),

    async knownProjects() {
      return (await deps.storage.listProjects()).filter((record) => record.syncedAt !== undefined && record.syncedAt !== null).map((record) => record.id);
    },

    async revokeProject(projectId) {
      // Counted on the store itself: the engine's view hides what the role may not send.
      const unsent =
        (await deps.storage.outboxSize(projectId)) > 0 || (await deps.storage.listActions()).some((action) => action.projectId === projectId);
      if (!unsent) {
        await deps.removeProject(projectId);
        return 'removed';
      }
      // The copy stays to be read and exported; as a reader's, nothing more is written into it.
      await deps.mutateRecord(projectId, async (record) => (record ? { ...record, role: 'viewer' } : undefined));
      deps.emitProjects();
      return 'kept';
    },

    async localProjects() {
      const inputs = [];
      for (const record of await deps.storage.listProjects()) {
        if (record.syncedAt !== undefined && record.syncedAt !== null) continue;
        if (await deps.actions.hasPendingPut(record.id)) continue;
        inputs.push(summaryInputOf(record));
      }
      return inputs;
    },
  };
}
