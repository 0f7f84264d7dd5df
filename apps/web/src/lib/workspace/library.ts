// What the screens do to the account's projects: make, copy, archive, bin
// and restore them, and open their structures and texts.
import { LOCAL_ORIGIN, ProjectStructure, newId, projectDocName, textDocName, type NewProject, type ProjectMetaPatch } from '@ombrail/core';
import type { StorageAdapter } from '@ombrail/storage';
import * as Y from 'yjs';
import { ProjectNotFoundError, cloneStructure, coverToneFor, loadDetachedDoc, loadDocUpdate, recordFrom, writeNewDoc, type WorkspaceEvents } from '../local';
import type { Documents } from './documents';
import type { Records } from './records';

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

export interface LibraryDeps {
  storage: StorageAdapter;
  events: WorkspaceEvents;
  records: Records;
  documents: Documents;
  now: () => number;
  onError: (error: unknown) => void;
  /** Stores every write under way: a copy reads the store. */
  flush: () => Promise<void>;
}

export function createLibrary({ storage, events, records, documents, now, onError, flush }: LibraryDeps) {
  const { structures, texts, docProjects, localWrite, refreshRecord } = documents;

  return {
    async createProject(input: NewProject): Promise<string> {
      const doc = new Y.Doc();
      try {
        const time = now();
        const structure = ProjectStructure.create(doc, input, time);
        const id = structure.meta().id;
        if (!input.coverTone) doc.transact(() => doc.getMap('meta').set('coverTone', coverToneFor(id)), LOCAL_ORIGIN);
        await writeNewDoc(storage, projectDocName(id), doc, await localWrite(id));
        await records.mutate(id, () => ({ ...recordFrom(id, structure, undefined, time), createdAt: time, updatedAt: time }));
        structure.dispose();
        events.emit('projects');
        return id;
      } finally {
        doc.destroy();
      }
    },

    setArchived: (projectId: string, archived: boolean) => records.update(projectId, (record) => ({ ...record, archived })),
    trashProject: (projectId: string) => records.update(projectId, (record) => ({ ...record, trashedAt: now() })),
    restoreProject: (projectId: string) => records.update(projectId, (record) => ({ ...record, trashedAt: null })),

    async duplicateProject(projectId: string, patch?: ProjectMetaPatch): Promise<string> {
      await flush();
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
        await records.mutate(id, () => {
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

    async openProject(projectId: string): Promise<OpenProject> {
      if (records.isRemoved(projectId)) throw new ProjectNotFoundError(projectId);
      const handle = await structures.acquire(projectId);
      try {
        const time = now();
        await records.mutate(projectId, (previous) => ({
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

    async openText(projectId: string, docId: string): Promise<OpenText> {
      if (records.isRemoved(projectId)) throw new ProjectNotFoundError(projectId);
      docProjects.set(docId, projectId);
      const handle = await texts.acquire(docId);
      return { docId, doc: handle.doc, release: handle.release };
    },

    async touchProject(projectId: string, nodeId?: string): Promise<void> {
      // A structure that failed to open has nothing to mark; its opener heard the failure.
      const open = await structures.get(projectId)?.catch(() => undefined);
      if (open) {
        open.dirty = true;
        open.changedAt = Math.max(open.changedAt, now());
        await refreshRecord(open);
      }
      await records.update(projectId, (record) => ({ ...record, lastNodeId: nodeId ?? record.lastNodeId, openedAt: now() }));
    },
  };
}
