import { CodedError, type OutboxItem, type OutboxRun, type StoredConflict, type SyncAction } from '@ombrail/core';
import {
  byUpdatedAtDesc,
  compareAssets,
  compareConflicts,
  compareWritingDays,
  outboxId,
  outboxPage,
  ownBytes,
  takeBounded,
  textLength,
  toAssetRecord,
} from '../shared';
import { mergeBase, mergeSnapshot } from '../merge-snapshot';
import type {
  AppendOptions,
  AssetRecord,
  CompactOptions,
  ListAssetsOptions,
  OutboxOptions,
  ProjectRecord,
  StorageAdapter,
  StorageErrorCode,
  StoredDoc,
  SyncCursor,
  WritingDayRecord,
} from '../types';

interface UpdateRow {
  seq: number;
  docName: string;
  update: Uint8Array;
}

/**
 * The store held in memory, for a page without persistent storage. Every
 * value is copied on the way in and on the way out, so callers never share
 * what the store holds.
 */
export class MemoryStorage implements StorageAdapter {
  private seq = 0;
  private readonly snapshots = new Map<string, Uint8Array>();
  private updates: UpdateRow[] = [];
  // Insertion order is the write order.
  private readonly outbox = new Map<string, OutboxItem>();
  private readonly projects = new Map<string, ProjectRecord>();
  private readonly days = new Map<string, WritingDayRecord>();
  private readonly settings = new Map<string, unknown>();
  private readonly cursors = new Map<string, SyncCursor>();
  private readonly bases = new Map<string, Uint8Array>();
  /** Changes appended to a base since its state was written, in order. */
  private readonly baseTails = new Map<string, Uint8Array[]>();
  // Insertion order is the queue order.
  private readonly actions = new Map<string, SyncAction>();
  private readonly conflicts = new Map<string, StoredConflict>();
  private readonly assets = new Map<string, AssetRecord>();
  private readonly assetData = new Map<string, Uint8Array>();
  private readonly searchIndexes = new Map<string, readonly string[]>();
  private closed = false;

  /** Runs an operation, or rejects once the store is closed. */
  private async op<T>(work: () => T): Promise<T> {
    if (this.closed) throw new CodedError<StorageErrorCode>('store_closed', 'MemoryStorage fermé');
    return work();
  }

  loadDoc(docName: string): Promise<StoredDoc> {
    return this.op(() => {
      const rows = this.updates.filter((row) => row.docName === docName);
      const snapshot = this.snapshots.get(docName);
      return {
        snapshot: snapshot ? ownBytes(snapshot) : null,
        updates: rows.map((row) => ownBytes(row.update)),
        seq: rows[rows.length - 1]?.seq ?? 0,
      };
    });
  }

  appendUpdate(docName: string, update: Uint8Array, options: AppendOptions = {}): Promise<void> {
    return this.op(() => {
      this.seq += 1;
      this.updates.push({ seq: this.seq, docName, update: ownBytes(update) });
      if (options.outbox === false) return;
      const id = outboxId();
      this.outbox.set(id, {
        id,
        docName,
        projectId: options.projectId ?? '',
        update: ownBytes(update),
        hlc: options.hlc ?? '',
        createdAt: Date.now(),
        seq: this.seq,
      });
    });
  }

  compactDoc(docName: string, snapshot: Uint8Array, options: CompactOptions = {}): Promise<void> {
    return this.op(() => {
      const { upToSeq } = options;
      const merged = mergeSnapshot(this.snapshots.get(docName), snapshot);
      this.updates = this.updates.filter(
        (row) => row.docName !== docName || (upToSeq !== undefined && row.seq > upToSeq),
      );
      this.snapshots.set(docName, merged);
    });
  }

  docStats(docName: string): Promise<{ updates: number; bytes: number }> {
    return this.op(() => {
      let updates = 0;
      let bytes = 0;
      for (const row of this.updates) {
        if (row.docName !== docName) continue;
        updates += 1;
        bytes += row.update.byteLength;
      }
      return { updates, bytes };
    });
  }

  deleteDocs(docNames: readonly string[]): Promise<void> {
    return this.op(() => {
      if (docNames.length === 0) return;
      const names = new Set(docNames);
      for (const name of names) {
        this.snapshots.delete(name);
        this.bases.delete(name);
        this.baseTails.delete(name);
      }
      this.updates = this.updates.filter((row) => !names.has(row.docName));
      for (const [id, entry] of this.outbox) if (names.has(entry.docName)) this.outbox.delete(id);
    });
  }

  dropOutbox(projectId: string, docName?: string): Promise<void> {
    return this.op(() => {
      for (const [id, entry] of this.outbox) {
        if (entry.projectId === projectId && (docName === undefined || entry.docName === docName)) this.outbox.delete(id);
      }
    });
  }

  listProjects(): Promise<ProjectRecord[]> {
    return this.op(() => [...this.projects.values()].map((record) => structuredClone(record)).sort(byUpdatedAtDesc));
  }

  getProject(id: string): Promise<ProjectRecord | undefined> {
    return this.op(() => {
      const record = this.projects.get(id);
      return record ? structuredClone(record) : undefined;
    });
  }

  putProject(record: ProjectRecord): Promise<void> {
    return this.op(() => {
      this.projects.set(record.id, structuredClone(record));
    });
  }

  deleteProject(id: string): Promise<void> {
    return this.op(() => {
      this.projects.delete(id);
    });
  }

  addWritingDay(entry: WritingDayRecord): Promise<void> {
    return this.op(() => {
      const key = `${entry.day}|${entry.projectId}`;
      const existing = this.days.get(key);
      this.days.set(key, {
        day: entry.day,
        projectId: entry.projectId,
        words: (existing?.words ?? 0) + entry.words,
        seconds: (existing?.seconds ?? 0) + entry.seconds,
      });
    });
  }

  writingDays(from: string, to: string, projectId?: string): Promise<WritingDayRecord[]> {
    return this.op(() =>
      [...this.days.values()]
        .filter((row) => row.day >= from && row.day <= to && (projectId === undefined || row.projectId === projectId))
        .map((row) => ({ ...row }))
        .sort(compareWritingDays),
    );
  }

  getSetting<T = unknown>(key: string): Promise<T | undefined> {
    return this.op(() => structuredClone(this.settings.get(key)) as T | undefined);
  }

  setSetting(key: string, value: unknown): Promise<void> {
    return this.op(() => {
      this.settings.set(key, structuredClone(value));
    });
  }

  outboxSize(projectId?: string): Promise<number> {
    return this.op(() => {
      if (projectId === undefined) return this.outbox.size;
      let count = 0;
      for (const entry of this.outbox.values()) if (entry.projectId === projectId) count += 1;
      return count;
    });
  }

  outboxEntries(options: OutboxOptions = {}): Promise<OutboxItem[]> {
    return this.op(() => {
      const { projectId, after } = options;
      if (after !== undefined && !this.outbox.has(after)) return [];
      // "" is a project of its own: the entries attached to none.
      return outboxPage(takeBounded(this.outboxFrom(after, projectId), options));
    });
  }

  /** The entries written after `after` (from the first without it), lazily: a page reads only what it takes. */
  private *outboxFrom(after: string | undefined, projectId: string | undefined): Generator<OutboxItem> {
    let started = after === undefined;
    for (const entry of this.outbox.values()) {
      if (!started) {
        started = entry.id === after;
        continue;
      }
      if (projectId === undefined || entry.projectId === projectId) yield entry;
    }
  }

  ackOutbox(ids: readonly string[]): Promise<void> {
    return this.op(() => {
      for (const id of ids) this.outbox.delete(id);
    });
  }

  ackOutboxRun({ projectId, docName, first, last }: OutboxRun): Promise<void> {
    return this.op(() => {
      // Kept in write order: nothing past `last` belongs to the run.
      for (const [id, entry] of this.outbox) {
        if (entry.seq > last) break;
        if (entry.seq >= first && entry.projectId === projectId && entry.docName === docName) this.outbox.delete(id);
      }
    });
  }

  getCursor(projectId: string): Promise<SyncCursor> {
    return this.op(() => {
      const cursor = this.cursors.get(projectId);
      return cursor ? { seq: cursor.seq, etag: cursor.etag } : { seq: 0, etag: null };
    });
  }

  setCursor(projectId: string, cursor: SyncCursor): Promise<void> {
    return this.op(() => {
      this.cursors.set(projectId, { seq: cursor.seq, etag: cursor.etag });
    });
  }

  getBase(docName: string): Promise<Uint8Array | null> {
    return this.op(() => {
      const state = this.bases.get(docName);
      return state ? mergeBase(state, this.baseTails.get(docName) ?? []) : null;
    });
  }

  setBase(docName: string, state: Uint8Array): Promise<void> {
    return this.op(() => {
      this.bases.set(docName, ownBytes(state));
      this.baseTails.delete(docName);
    });
  }

  appendBase(docName: string, update: Uint8Array): Promise<boolean> {
    return this.op(() => {
      if (!this.bases.has(docName)) return false;
      const tail = this.baseTails.get(docName) ?? [];
      tail.push(ownBytes(update));
      this.baseTails.set(docName, tail);
      return true;
    });
  }

  listActions(): Promise<SyncAction[]> {
    return this.op(() => [...this.actions.values()].map((action) => structuredClone(action)));
  }

  addAction(action: SyncAction): Promise<void> {
    return this.op(() => {
      this.actions.delete(action.id);
      this.actions.set(action.id, structuredClone(action));
    });
  }

  removeAction(id: string): Promise<void> {
    return this.op(() => {
      this.actions.delete(id);
    });
  }

  listConflicts(projectId?: string): Promise<StoredConflict[]> {
    return this.op(() =>
      [...this.conflicts.values()]
        .filter((conflict) => projectId === undefined || conflict.projectId === projectId)
        .map((conflict) => structuredClone(conflict))
        .sort(compareConflicts),
    );
  }

  putConflict(conflict: StoredConflict): Promise<void> {
    return this.op(() => {
      this.conflicts.set(conflict.id, structuredClone(conflict));
    });
  }

  putAsset(record: AssetRecord): Promise<void> {
    return this.op(() => {
      const copy = toAssetRecord(record);
      this.assets.set(copy.id, { ...copy, data: null });
      if (copy.data) this.assetData.set(copy.id, copy.data);
      else this.assetData.delete(copy.id);
    });
  }

  getAsset(id: string): Promise<AssetRecord | undefined> {
    return this.op(() => {
      const card = this.assets.get(id);
      if (!card) return undefined;
      const data = this.assetData.get(id);
      return { ...card, data: data ? ownBytes(data) : null };
    });
  }

  listAssets(options: ListAssetsOptions = {}): Promise<AssetRecord[]> {
    return this.op(() => {
      const { projectId, pendingUpload } = options;
      return [...this.assets.values()]
        .filter((card) => projectId === undefined || card.projectId === projectId)
        .filter((card) => pendingUpload === undefined || card.uploaded !== pendingUpload)
        .map((card) => ({ ...card, data: null }))
        .sort(compareAssets);
    });
  }

  markAssetUploaded(id: string): Promise<void> {
    return this.op(() => {
      const card = this.assets.get(id);
      if (card) card.uploaded = true;
    });
  }

  deleteAsset(id: string): Promise<void> {
    return this.op(() => {
      this.assets.delete(id);
      this.assetData.delete(id);
    });
  }

  getSearchIndex(projectId: string): Promise<string[] | undefined> {
    return this.op(() => {
      const pieces = this.searchIndexes.get(projectId);
      return pieces && [...pieces];
    });
  }

  setSearchIndex(projectId: string, pieces: readonly string[]): Promise<void> {
    return this.op(() => {
      this.searchIndexes.set(projectId, [...pieces]);
    });
  }

  deleteSearchIndex(projectId: string): Promise<void> {
    return this.op(() => {
      this.searchIndexes.delete(projectId);
    });
  }

  usage(): Promise<number> {
    return this.op(() => {
      let bytes = 0;
      for (const snapshot of this.snapshots.values()) bytes += snapshot.byteLength;
      for (const row of this.updates) bytes += row.update.byteLength;
      for (const entry of this.outbox.values()) bytes += entry.update.byteLength;
      for (const state of this.bases.values()) bytes += state.byteLength;
      for (const tail of this.baseTails.values()) for (const update of tail) bytes += update.byteLength;
      for (const data of this.assetData.values()) bytes += data.byteLength;
      for (const pieces of this.searchIndexes.values()) for (const piece of pieces) bytes += textLength(piece);
      return bytes;
    });
  }

  close(): void {
    this.closed = true;
  }

  async destroy(): Promise<void> {
    this.snapshots.clear();
    this.updates = [];
    this.outbox.clear();
    this.projects.clear();
    this.days.clear();
    this.settings.clear();
    this.cursors.clear();
    this.bases.clear();
    this.baseTails.clear();
    this.actions.clear();
    this.conflicts.clear();
    this.assets.clear();
    this.assetData.clear();
    this.searchIndexes.clear();
    this.closed = true;
  }
}
