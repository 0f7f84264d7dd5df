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

/** A project's outbox read page by page: the documents held back so far, and whether it began at the start. */
interface Walk {
  held: Set<string>;
  fromStart: boolean;
}

export function guardStore(store: StorageAdapter | SyncStore, options: GuardOptions): SyncStore {
  const holding = new Set<string>();
  const walks = new Map<string, Walk>();
  const reported = new Map<string, Set<string>>();
  const allowed = (entry: OutboxItem) => entry.projectId === '' || options.canPush(entry.projectId, entry.docName);

  /** Reports a complete account as it is, and a partial one only when it finds more held documents. */
  function report(projectId: string, walk: Walk, complete: boolean): void {
    const before = reported.get(projectId) ?? new Set<string>();
    let held: Set<string>;
    if (complete && walk.fromStart) held = walk.held;
    else if ([...walk.held].some((docName) => !before.has(docName))) held = new Set([...before, ...walk.held]);
    else return;
    reported.set(projectId, held);
    options.onHeld?.(projectId, [...held]);
  }

  return {
    async outboxEntries(query: OutboxQuery = {}) {
      const bounded = query.limit !== undefined || query.maxBytes !== undefined;
      const project = query.projectId !== undefined && query.projectId !== '' ? query.projectId : null;
      let walk: Walk = { held: new Set(), fromStart: query.after === undefined };
      if (project !== null) {
        if (query.after === undefined || !walks.has(project)) walks.set(project, walk);
        walk = walks.get(project)!;
      }
      const kept: OutboxItem[] = [];
      let after = query.after;
      let complete = !bounded;
      // Filtering must not empty a page while entries behind the held ones wait.
      for (;;) {
        const page = await store.outboxEntries({ ...query, after });
        for (const entry of page) {
          if (allowed(entry)) kept.push(entry);
          else walk.held.add(entry.docName);
        }
        if (page.length === 0) complete = true;
        if (complete || kept.length > 0) break;
        after = page.at(-1)!.id;
      }
      if (project !== null) {
        report(project, walk, complete);
        if (walk.held.size > 0) holding.add(project);
        else if (complete && walk.fromStart) holding.delete(project);
      }
      return kept;
    },
    async outboxSize(projectId?: string) {
      const total = await store.outboxSize(projectId);
      // The unattached entries are never held.
      if (total === 0 || holding.size === 0 || projectId === '') return total;
      let held = 0;
      for (const holder of [...holding]) {
        if (projectId !== undefined && holder !== projectId) continue;
        const refused = (await store.outboxEntries({ projectId: holder })).filter((entry) => !allowed(entry)).length;
        if (refused === 0) holding.delete(holder);
        held += refused;
      }
      return Math.max(0, total - held);
    },
    ackOutbox: (ids) => store.ackOutbox(ids),
    // A held document's entries are never read, so never part of a run.
    ackOutboxRun: (run) => store.ackOutboxRun(run),
    getCursor: (projectId) => store.getCursor(projectId),
    setCursor: (projectId, cursor) => store.setCursor(projectId, cursor),
    getBase: (docName) => store.getBase(docName),
    setBase: (docName, state) => store.setBase(docName, state),
    ...(store.appendBase && { appendBase: (docName: string, update: Uint8Array) => store.appendBase!(docName, update) }),
    listActions: () => store.listActions(),
    addAction: (action) => store.addAction(action),
    removeAction: (id) => store.removeAction(id),
    listConflicts: (projectId) => store.listConflicts(projectId),
    putConflict: (conflict) => store.putConflict(conflict),
  };
}
