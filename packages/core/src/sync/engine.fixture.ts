// An engine over a scripted server, a store in memory and documents in
// memory, for the engine's own tests.
import { vi } from 'vitest';
import * as Y from 'yjs';
import { REMOTE_ORIGIN } from '../ids/origins';
import { CodedError } from '../shared/errors';
import type {
  DocHost,
  OutboxQuery,
  OutboxRun,
  ProjectSummary,
  PullPage,
  PushDoc,
  PushResult,
  ServerStatus,
  SyncCursor,
  SyncEngineOptions,
  SyncEvent,
  SyncStore,
  SyncTransport,
} from './contract';
import { SyncEngine } from './engine';
import type { OutboxItem, StoredConflict, SyncAction } from './types';

export class MemoryStore implements SyncStore {
  outbox: OutboxItem[] = [];
  cursors = new Map<string, SyncCursor>();
  bases = new Map<string, Uint8Array>();
  actions: SyncAction[] = [];
  conflicts = new Map<string, StoredConflict>();
  private next = 1;

  add(item: Omit<OutboxItem, 'id' | 'createdAt' | 'seq'>): OutboxItem {
    const seq = this.next++;
    const entry = { ...item, id: String(seq), createdAt: 0, seq };
    this.outbox.push(entry);
    return entry;
  }

  async outboxEntries(options: OutboxQuery = {}) {
    const start = options.after === undefined ? 0 : this.outbox.findIndex((item) => item.id === options.after) + 1;
    if (start === 0 && options.after !== undefined) return [];
    let items = this.outbox.slice(start).filter((item) => options.projectId === undefined || item.projectId === options.projectId);
    if (options.limit !== undefined) items = items.slice(0, options.limit);
    return items.map((item) => ({ ...item }));
  }
  async ackOutbox(ids: readonly string[]) {
    this.outbox = this.outbox.filter((item) => !ids.includes(item.id));
  }
  async ackOutboxRun(run: OutboxRun) {
    const inRun = (item: OutboxItem) =>
      item.projectId === run.projectId && item.docName === run.docName && item.seq >= run.first && item.seq <= run.last;
    this.outbox = this.outbox.filter((item) => !inRun(item));
  }
  async outboxSize(projectId?: string) {
    return this.outbox.filter((item) => projectId === undefined || item.projectId === projectId).length;
  }
  async getCursor(projectId: string) {
    return { ...(this.cursors.get(projectId) ?? { seq: 0, etag: null }) };
  }
  async setCursor(projectId: string, cursor: SyncCursor) {
    this.cursors.set(projectId, { ...cursor });
  }
  async getBase(docName: string) {
    return this.bases.get(docName) ?? null;
  }
  async setBase(docName: string, state: Uint8Array) {
    this.bases.set(docName, state);
  }
  /** Kept merged: what `getBase` answers is all a test reads. */
  async appendBase(docName: string, update: Uint8Array) {
    const base = this.bases.get(docName);
    if (!base) return false;
    this.bases.set(docName, Y.mergeUpdates([base, update]));
    return true;
  }
  async listActions() {
    return this.actions.map((action) => ({ ...action }));
  }
  async addAction(action: SyncAction) {
    this.actions = [...this.actions.filter((a) => a.id !== action.id), action];
  }
  async removeAction(id: string) {
    this.actions = this.actions.filter((a) => a.id !== id);
  }
  async listConflicts() {
    return [...this.conflicts.values()];
  }
  async putConflict(conflict: StoredConflict) {
    this.conflicts.set(conflict.id, conflict);
  }
}

export class MemoryHost implements DocHost {
  docs = new Map<string, Y.Doc>();
  summaries = new Map<string, ProjectSummary>();
  local: { id: string }[] = [];
  removed: string[] = [];
  failWrites = false;

  constructor(
    private readonly store: MemoryStore,
    private readonly clientID: number,
  ) {}

  doc(docName: string): Y.Doc {
    let doc = this.docs.get(docName);
    if (!doc) {
      doc = new Y.Doc();
      doc.clientID = this.clientID;
      this.docs.set(docName, doc);
    }
    return doc;
  }

  /** A local edit, written to the outbox as document persistence does. */
  edit(projectId: string, docName: string, hlc: string, change: (doc: Y.Doc) => void): Uint8Array {
    const doc = this.doc(docName);
    let update: Uint8Array | null = null;
    const listen = (u: Uint8Array) => (update = u);
    doc.on('update', listen);
    doc.transact(() => change(doc));
    doc.off('update', listen);
    this.store.add({ docName, projectId, update: update!, hlc });
    return update!;
  }

  async applyRemote(_projectId: string, docName: string, updates: Uint8Array[]) {
    for (const update of updates) Y.decodeUpdate(update);
    if (this.failWrites) throw new Error('disk');
    const doc = this.doc(docName);
    doc.transact(() => updates.forEach((update) => Y.applyUpdate(doc, update)), REMOTE_ORIGIN);
  }
  async applyLocal(projectId: string, docName: string, update: Uint8Array) {
    Y.applyUpdate(this.doc(docName), update);
    this.store.add({ docName, projectId, update, hlc: 'zzzzzzzzz-0000-local' });
  }
  readState = vi.fn(async (docName: string) => Y.encodeStateAsUpdate(this.doc(docName)));
  /** Every document this host holds is open, as the texts a writer types into are. */
  async openDoc(docName: string) {
    return this.docs.get(docName) ?? null;
  }
  async applyProjectSummary(summary: ProjectSummary) {
    const known = this.summaries.has(summary.id);
    this.summaries.set(summary.id, summary);
    return known ? ('updated' as const) : ('added' as const);
  }
  async removeProject(projectId: string) {
    this.removed.push(projectId);
    this.summaries.delete(projectId);
  }
  async localProjects() {
    return this.local;
  }
}

export function summary(id: string, seq: number, role: ProjectSummary['role'] = 'owner'): ProjectSummary {
  return {
    id,
    title: id,
    subtitle: '',
    type: 'novel',
    language: 'fr',
    coverTone: 'blue',
    words: 0,
    wordGoal: null,
    deadline: null,
    encrypted: false,
    conflictStrategy: null,
    archived: false,
    trashedAt: null,
    seq,
    role,
    createdAt: 0,
    updatedAt: 0,
  };
}

export const emptyPage = (next: number): PullPage => ({ updates: [], snapshots: [], nextSnapshot: null, next, hasMore: false, compact: [] });

/** A server's failure as the transport throws it: a coded error when the answer named a code. */
export function httpError(status: number, extra: Record<string, unknown> = {}): Error {
  const error = typeof extra.code === 'string' ? new CodedError(extra.code) : new Error(String(status));
  return Object.assign(error, { status, ...extra });
}

/** A server whose every answer a test can script; by default one project at seq 0. */
export function scriptedTransport() {
  const transport = {
    status: vi.fn(async (_etag: string | null): Promise<ServerStatus | null> => ({ etag: 'e1', projects: [summary('p', 0)], conflictStrategy: 'crdt' })),
    putProject: vi.fn(async (input: { id: string }) => summary(input.id, 0)),
    deleteProject: vi.fn(async () => {}),
    push: vi.fn(async (_projectId: string, docs: PushDoc[]): Promise<PushResult> => {
      const accepted: Record<string, number> = {};
      let seq = 0;
      for (const doc of docs) for (const update of doc.updates) accepted[update.id] = ++seq;
      return { seq, previousSeq: -1, accepted };
    }),
    pull: vi.fn(async (_projectId: string, since: number, _snapAfter: string | null) => emptyPage(since)),
    snapshot: vi.fn(async () => true),
    createVersion: vi.fn(async () => ({}) as never),
    listVersions: vi.fn(async () => []),
    getVersion: vi.fn(async () => ({}) as never),
    createConflict: vi.fn(async () => {}),
    resolveConflict: vi.fn(async () => {}),
  } satisfies SyncTransport;
  return transport;
}

export function engineFixture(options: Partial<SyncEngineOptions> = {}) {
  const store = new MemoryStore();
  const host = new MemoryHost(store, 1);
  const transport = scriptedTransport();
  const events: SyncEvent[] = [];
  const errors: unknown[] = [];
  const engine = new SyncEngine({
    transport,
    store,
    host,
    deviceId: 'dev',
    strategyFor: () => 'crdt',
    random: () => 0,
    onEvent: (event) => events.push(event),
    onError: (error) => errors.push(error),
    ...options,
  });
  return { engine, store, host, transport, events, errors };
}
