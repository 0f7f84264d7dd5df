// Giving up a document's unsent changes on this device.
import { CodedError } from '@ombrail/core';
import type { StorageAdapter } from '@ombrail/storage';
import { splitDocName } from '../local';

/** A workspace's collaborators, as far as discarding a document's local changes needs them. */
export interface DiscardDeps {
  storage: StorageAdapter;
  evict(docName: string): Promise<void>;
  /** The sync engine reads the document's common base from the store again. */
  forgetBase(docName: string): void;
  emitReset(): void;
}

/**
 * Gives up a document's unsent local changes (a role lowered, a push refused):
 * the document falls back to the last state known on the server, or is read
 * again from the server when there is none.
 */
export async function discardLocalDoc(deps: DiscardDeps, projectId: string, docName: string): Promise<void> {
  const { kind } = splitDocName(docName);
  if (kind !== 'project' && kind !== 'doc' && kind !== 'comments') throw new CodedError('unknown_document', `Document inconnu : ${docName}`);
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
  deps.forgetBase(docName);
  deps.emitReset();
}
