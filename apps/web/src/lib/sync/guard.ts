// The engine's view of the store with the documents the account's role may
// not push hidden from the outbox: nothing is sent only to be refused, and
// the held changes stay on the device until the role allows them.
import type { OutboxItem, OutboxQuery, SyncStore } from '@ombrail/core';
import type { StorageAdapter } from '@ombrail/storage';

export interface GuardOptions {
  canPush: (projectId: string, docName: string) => boolean;
  /** The documents held back at a read of one project's outbox (possibly none). */
  onHeld?: (projectId: string, docNames: string[]) => void;
}

export function guardStore(store: StorageAdapter | SyncStore, options: GuardOptions): SyncStore {
  const holding = new Set<string>();
  const allowed = (entry: OutboxItem) => entry.projectId === '' || options.canPush(entry.projectId, entry.docName);

  return {
    async outboxEntries(query?: OutboxQuery) {
      const bounded = query?.limit !== undefined || query?.maxBytes !== undefined;
      const named = query?.projectId !== undefined;
      // Filtering must not empty a page while entries behind the held ones wait.
      const entries = await store.outboxEntries(bounded && named ? { projectId: query.projectId } : query);
      const kept: OutboxItem[] = [];
      const held: string[] = [];
      for (const entry of entries) {
        if (allowed(entry)) kept.push(entry);
        else if (!held.includes(entry.docName)) held.push(entry.docName);
      }
      if (named && query.projectId !== '') {
        options.onHeld?.(query.projectId!, held);
        if (held.length > 0) holding.add(query.projectId!);
        else holding.delete(query.projectId!);
      }
      return bounded && named && query.limit !== undefined ? kept.slice(0, query.limit) : kept;
    },
    async outboxSize() {
      const total = await store.outboxSize();
      if (total === 0 || holding.size === 0) return total;
      let held = 0;
      for (const projectId of [...holding]) {
        const refused = (await store.outboxEntries({ projectId })).filter((entry) => !allowed(entry)).length;
        if (refused === 0) holding.delete(projectId);
        held += refused;
      }
      return Math.max(0, total - held);
    },
    ackOutbox: (ids) => store.ackOutbox(ids),
    getCursor: (projectId) => store.getCursor(projectId),
    setCursor: (projectId, cursor) => store.setCursor(projectId, cursor),
    getBase: (docName) => store.getBase(docName),
    setBase: (docName, state) => store.setBase(docName, state),
    listActions: () => store.listActions(),
    addAction: (action) => store.addAction(action),
    removeAction: (id) => store.removeAction(id),
    listConflicts: (projectId) => store.listConflicts(projectId),
    putConflict: (conflict) => store.putConflict(conflict),
  };
}
