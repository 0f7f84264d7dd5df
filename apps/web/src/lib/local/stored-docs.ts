// Stored documents read and written outside any live persistence: one-off
// reads, whole new documents, and the copy of a project's structure.
import { LOCAL_ORIGIN, newId } from '@ombrail/core';
import type { AppendOptions, StorageAdapter } from '@ombrail/storage';
import * as Y from 'yjs';

/** The stored state as one update (snapshot first), null when nothing is stored. */
export async function loadDocUpdate(storage: StorageAdapter, docName: string): Promise<Uint8Array | null> {
  const stored = await storage.loadDoc(docName);
  const parts = stored.snapshot ? [stored.snapshot, ...stored.updates] : stored.updates;
  if (parts.length === 0) return null;
  return parts.length === 1 ? parts[0]! : Y.mergeUpdates(parts);
}

/** A new document holding the stored state, not persisted; null when nothing is stored. */
export async function loadDetachedDoc(storage: StorageAdapter, docName: string): Promise<Y.Doc | null> {
  const update = await loadDocUpdate(storage, docName);
  if (update === null) return null;
  const doc = new Y.Doc();
  Y.applyUpdate(doc, update);
  return doc;
}

/** Writes a never-persisted document whole, outbox entry included, in one storage transaction. */
export function writeNewDoc(
  storage: StorageAdapter,
  docName: string,
  doc: Y.Doc,
  options: Pick<AppendOptions, 'projectId' | 'hlc'> = {},
): Promise<void> {
  return storage.appendUpdate(docName, Y.encodeStateAsUpdate(doc), options);
}

function docIdOf(value: unknown): string | null {
  if (!(value instanceof Y.Map)) return null;
  const docId = value.get('docId');
  return typeof docId === 'string' && docId !== '' ? docId : null;
}

/** Every text id a structure refers to: nodes (trashed and orphaned ones too), then entities. */
export function collectDocIds(structure: Y.Doc): string[] {
  const ids: string[] = [];
  for (const map of [structure.getMap('nodes'), structure.getMap('entities')]) {
    for (const value of map.values()) {
      const docId = docIdOf(value);
      if (docId !== null) ids.push(docId);
    }
  }
  return ids;
}

/**
 * A copy of a structure under a new project id, where every text gets a new
 * id: texts belong to the whole database, so a copy must never share one
 * with its source.
 */
export function cloneStructure(source: Y.Doc, projectId: string, now: number): { doc: Y.Doc; docIds: Map<string, string> } {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, Y.encodeStateAsUpdate(source));
  const docIds = new Map<string, string>();
  doc.transact(() => {
    const meta = doc.getMap('meta');
    meta.set('id', projectId);
    meta.set('createdAt', now);
    meta.set('updatedAt', now);
    for (const map of [doc.getMap('nodes'), doc.getMap('entities')]) {
      for (const value of map.values()) {
        const old = docIdOf(value);
        if (old === null) continue;
        // One text named twice stays one text in the copy.
        const fresh = docIds.get(old) ?? newId(now);
        docIds.set(old, fresh);
        (value as Y.Map<unknown>).set('docId', fresh);
      }
    }
  }, LOCAL_ORIGIN);
  return { doc, docIds };
}
