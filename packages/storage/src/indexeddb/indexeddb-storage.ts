import { CodedError, type OutboxItem, type OutboxRun, type StoredConflict, type SyncAction } from '@ombrail/core';
import { Dexie, type EntityTable, type Table } from 'dexie';
import {
  byUpdatedAtDesc,
  compareAssets,
  compareConflicts,
  compareWritingDays,
  outboxId,
  outboxPage,
  outboxStop,
  ownBytes,
  textLength,
  toAssetRecord,
} from '../shared';
import { mergeBase, mergeSnapshot } from '../merge-snapshot';
import type {
  AppendOptions,
  AssetKind,
  AssetRecord,
  CompactOptions,
  ListAssetsOptions,
  OutboxEntry,
  OutboxOptions,
  ProjectRecord,
  StorageAdapter,
  StorageErrorCode,
  StoredDoc,
  SyncCursor,
  WritingDayRecord,
} from '../types';
import { SCHEMA_V1, SCHEMA_V2, SCHEMA_V3, SCHEMA_V4, upgradeOutboxV2 } from './schema';

interface DocRow {
  docName: string;
  snapshot: Uint8Array;
}
interface UpdateRow {
  seq?: number;
  docName: string;
  update: Uint8Array;
}
interface CursorRow extends SyncCursor {
  projectId: string;
}
interface BaseRow {
  docName: string;
  state: Uint8Array;
}
interface BaseUpdateRow {
  seq?: number;
  docName: string;
  data: Uint8Array;
}
interface ActionRow {
  order?: number;
  id: string;
  action: SyncAction;
}
interface SettingRow {
  key: string;
  value: unknown;
}
/** IndexedDB cannot index booleans: `uploaded` is 1 or 0. */
interface AssetRow {
  id: string;
  projectId: string;
  kind: AssetKind;
  name: string;
  mime: string;
  size: number;
  uploaded: 0 | 1;
  createdAt: number;
}
interface AssetDataRow {
  id: string;
  data: Uint8Array;
}
/** `json` is an index stored as one text by an earlier version; `pieces` the current form. */
interface SearchIndexRow {
  projectId: string;
  json?: string;
  pieces?: string[];
}

const piecesOf = (row: SearchIndexRow | undefined): string[] | undefined =>
  row?.pieces ?? (typeof row?.json === 'string' ? [row.json] : undefined);

export type OmbrailDb = Dexie & {
  docs: EntityTable<DocRow, 'docName'>;
  updates: Table<UpdateRow, number>;
  outbox: EntityTable<OutboxEntry, 'id'>;
  cursors: EntityTable<CursorRow, 'projectId'>;
  syncBases: EntityTable<BaseRow, 'docName'>;
  syncBaseUpdates: Table<BaseUpdateRow, number>;
  actions: Table<ActionRow, number>;
  conflicts: EntityTable<StoredConflict, 'id'>;
  projects: EntityTable<ProjectRecord, 'id'>;
  writingDays: Table<WritingDayRecord, [string, string]>;
  settings: EntityTable<SettingRow, 'key'>;
  assets: EntityTable<AssetRow, 'id'>;
  assetData: EntityTable<AssetDataRow, 'id'>;
  searchIndexes: EntityTable<SearchIndexRow, 'projectId'>;
};

function fromAssetRow(row: AssetRow, data: Uint8Array | null): AssetRecord {
  return {
    id: row.id,
    projectId: row.projectId,
    kind: row.kind,
    name: row.name,
    mime: row.mime,
    size: row.size,
    data,
    uploaded: row.uploaded === 1,
    createdAt: row.createdAt,
  };
}

/**
 * The account's store in the browser's IndexedDB. Dexie reads what it is given
 * only when its transaction runs (after the database opens, at first use), so
 * every value is copied at the call: a caller may reuse it at once.
 */
export class IndexedDbStorage implements StorageAdapter {
  private readonly db: OmbrailDb;
  private destruction: Promise<void> | undefined;
  private closed = false;

  constructor(readonly dbName: string) {
    this.db = new Dexie(dbName) as OmbrailDb;
    this.db.version(1).stores(SCHEMA_V1);
    this.db.version(2).stores(SCHEMA_V2).upgrade(upgradeOutboxV2);
    this.db.version(3).stores(SCHEMA_V3);
    this.db.version(4).stores(SCHEMA_V4);
  }

  /** The database while the store is open: a closed store refuses every operation. */
  private get live(): OmbrailDb {
    if (this.closed) throw new CodedError<StorageErrorCode>('store_closed', 'IndexedDbStorage fermé');
    return this.db;
  }

  async loadDoc(docName: string): Promise<StoredDoc> {
    const { docs, updates } = this.live;
    return this.live.transaction('r', docs, updates, async () => {
      const doc = await docs.get(docName);
      const rows = await updates
        .where('[docName+seq]')
        .between([docName, Dexie.minKey], [docName, Dexie.maxKey], true, true)
        .toArray();
      return {
        snapshot: doc ? doc.snapshot : null,
        updates: rows.map((row) => row.update),
        seq: rows[rows.length - 1]?.seq ?? 0,
      };
    });
  }

  async appendUpdate(docName: string, update: Uint8Array, options: AppendOptions = {}): Promise<void> {
    // A view on a larger buffer would be cloned whole.
    const bytes = ownBytes(update);
    const { updates, outbox } = this.live;
    if (options.outbox === false) {
      await updates.add({ docName, update: bytes });
      return;
    }
    await this.live.transaction('rw', updates, outbox, async () => {
      const seq = await updates.add({ docName, update: bytes });
      await outbox.add({
        id: outboxId(),
        docName,
        projectId: options.projectId ?? '',
        update: bytes,
        hlc: options.hlc ?? '',
        createdAt: Date.now(),
        seq,
      });
    });
  }

  async compactDoc(docName: string, snapshot: Uint8Array, options: CompactOptions = {}): Promise<void> {
    const own = ownBytes(snapshot);
    const { docs, updates } = this.live;
    const upper = options.upToSeq ?? Dexie.maxKey;
    return this.live.transaction('rw', docs, updates, async () => {
      const stored = await docs.get(docName);
      const keys = await updates
        .where('[docName+seq]')
        .between([docName, Dexie.minKey], [docName, upper], true, true)
        .primaryKeys();
      await this.deleteCovered(keys.map((key) => key as unknown as number));
      await docs.put({ docName, snapshot: mergeSnapshot(stored?.snapshot, own) });
    });
  }

  /**
   * Deletes updates by primary key (increasing). When no other document's
   * update lies between the first and the last, the usual case of one
   * document typed at a time, one range deletion replaces thousands of
   * single ones.
   */
  private async deleteCovered(keys: number[]): Promise<void> {
    const first = keys[0];
    const last = keys[keys.length - 1];
    if (first === undefined || last === undefined) return;
    const range = this.db.updates.where(':id').between(first, last, true, true);
    if ((await range.count()) === keys.length) await range.delete();
    else await this.db.updates.bulkDelete(keys);
  }

  async docStats(docName: string): Promise<{ updates: number; bytes: number }> {
    return this.live.transaction('r', this.live.updates, async () => {
      let updates = 0;
      let bytes = 0;
      await this.live.updates
        .where('[docName+seq]')
        .between([docName, Dexie.minKey], [docName, Dexie.maxKey], true, true)
        .each((row) => {
          updates += 1;
          bytes += row.update.byteLength;
        });
      return { updates, bytes };
    });
  }

  async deleteDocs(docNames: readonly string[]): Promise<void> {
    if (docNames.length === 0) return;
    const names = [...docNames];
    const { docs, updates, outbox, syncBases, syncBaseUpdates } = this.live;
    await this.live.transaction('rw', [docs, updates, outbox, syncBases, syncBaseUpdates], async () => {
      await docs.bulkDelete(names);
      await updates.where('docName').anyOf(names).delete();
      await outbox.where('docName').anyOf(names).delete();
      await syncBases.bulkDelete(names);
      await syncBaseUpdates.where('docName').anyOf(names).delete();
    });
  }

  async dropOutbox(projectId: string, docName?: string): Promise<void> {
    const entries = this.live.outbox.where('[projectId+seq]').between([projectId, Dexie.minKey], [projectId, Dexie.maxKey], true, true);
    await (docName === undefined ? entries : entries.filter((entry) => entry.docName === docName)).delete();
  }

  async listProjects(): Promise<ProjectRecord[]> {
    return (await this.live.projects.toArray()).sort(byUpdatedAtDesc);
  }

  async getProject(id: string): Promise<ProjectRecord | undefined> {
    return this.live.projects.get(id);
  }

  async putProject(record: ProjectRecord): Promise<void> {
    await this.live.projects.put(structuredClone(record));
  }

  async deleteProject(id: string): Promise<void> {
    return this.live.projects.delete(id);
  }

  async addWritingDay(given: WritingDayRecord): Promise<void> {
    const entry = { ...given };
    const { writingDays } = this.live;
    return this.live.transaction('rw', writingDays, async () => {
      const existing = await writingDays.get([entry.day, entry.projectId]);
      await writingDays.put({
        day: entry.day,
        projectId: entry.projectId,
        words: (existing?.words ?? 0) + entry.words,
        seconds: (existing?.seconds ?? 0) + entry.seconds,
      });
    });
  }

  async writingDays(from: string, to: string, projectId?: string): Promise<WritingDayRecord[]> {
    if (from > to) return [];
    let rows = this.live.writingDays.where('day').between(from, to, true, true);
    if (projectId !== undefined) rows = rows.filter((row) => row.projectId === projectId);
    return (await rows.toArray()).sort(compareWritingDays);
  }

  async getSetting<T = unknown>(key: string): Promise<T | undefined> {
    return (await this.live.settings.get(key))?.value as T | undefined;
  }

  async setSetting(key: string, value: unknown): Promise<void> {
    await this.live.settings.put({ key, value: structuredClone(value) });
  }

  async outboxSize(projectId?: string): Promise<number> {
    const { outbox } = this.live;
    if (projectId === undefined) return outbox.count();
    return outbox.where('[projectId+seq]').between([projectId, Dexie.minKey], [projectId, Dexie.maxKey], true, true).count();
  }

  async outboxEntries(options: OutboxOptions = {}): Promise<OutboxItem[]> {
    const { outbox } = this.live;
    const { projectId, after } = options;
    const entries = await this.live.transaction('r', outbox, async () => {
      let from: number | null = null;
      if (after !== undefined) {
        const last = await outbox.get(after);
        if (!last) return [];
        from = last.seq;
      }
      // "" is a project of its own: the entries attached to none.
      const inOrder =
        projectId === undefined
          ? from === null
            ? outbox.orderBy('seq')
            : outbox.where('seq').above(from)
          : outbox.where('[projectId+seq]').between([projectId, from ?? Dexie.minKey], [projectId, Dexie.maxKey], from === null, true);
      // Walk the cursor and stop at the bounds: a large outbox is never loaded whole.
      return inOrder.until(outboxStop(options)).toArray();
    });
    return outboxPage(entries);
  }

  async ackOutbox(ids: readonly string[]): Promise<void> {
    if (ids.length === 0) return;
    await this.live.outbox.bulkDelete([...ids]);
  }

  async ackOutboxRun({ projectId, docName, first, last }: OutboxRun): Promise<void> {
    if (first > last) return;
    await this.live.outbox
      .where('[projectId+seq]')
      .between([projectId, first], [projectId, last], true, true)
      .filter((entry) => entry.docName === docName)
      .delete();
  }

  async getCursor(projectId: string): Promise<SyncCursor> {
    const row = await this.live.cursors.get(projectId);
    return row ? { seq: row.seq, etag: row.etag } : { seq: 0, etag: null };
  }

  async setCursor(projectId: string, cursor: SyncCursor): Promise<void> {
    await this.live.cursors.put({ projectId, seq: cursor.seq, etag: cursor.etag });
  }

  async getBase(docName: string): Promise<Uint8Array | null> {
    const { syncBases, syncBaseUpdates } = this.live;
    const [row, appended] = await this.live.transaction('r', syncBases, syncBaseUpdates, () =>
      Promise.all([syncBases.get(docName), syncBaseUpdates.where('docName').equals(docName).sortBy('seq')]),
    );
    if (!row) return null;
    return appended.length === 0 ? row.state : mergeBase(row.state, appended.map((update) => update.data));
  }

  async setBase(docName: string, state: Uint8Array): Promise<void> {
    const row = { docName, state: ownBytes(state) };
    const { syncBases, syncBaseUpdates } = this.live;
    await this.live.transaction('rw', syncBases, syncBaseUpdates, async () => {
      await syncBases.put(row);
      await syncBaseUpdates.where('docName').equals(docName).delete();
    });
  }

  /** Stores a change of a common base as it comes, instead of the whole base again: only onto a stored base. */
  async appendBase(docName: string, update: Uint8Array): Promise<boolean> {
    const row = { docName, data: ownBytes(update) };
    const { syncBases, syncBaseUpdates } = this.live;
    return this.live.transaction('rw', syncBases, syncBaseUpdates, async () => {
      if ((await syncBases.where('docName').equals(docName).count()) === 0) return false;
      await syncBaseUpdates.add(row);
      return true;
    });
  }

  async listActions(): Promise<SyncAction[]> {
    return (await this.live.actions.orderBy('order').toArray()).map((row) => row.action);
  }

  async addAction(given: SyncAction): Promise<void> {
    const action = structuredClone(given);
    const { actions } = this.live;
    return this.live.transaction('rw', actions, async () => {
      // Deleted then added: a replaced action takes a new order and moves to the end.
      await actions.where('id').equals(action.id).delete();
      await actions.add({ id: action.id, action });
    });
  }

  async removeAction(id: string): Promise<void> {
    await this.live.actions.where('id').equals(id).delete();
  }

  async listConflicts(projectId?: string): Promise<StoredConflict[]> {
    const { conflicts } = this.live;
    const rows =
      projectId === undefined ? await conflicts.toArray() : await conflicts.where('projectId').equals(projectId).toArray();
    return rows.sort(compareConflicts);
  }

  async putConflict(conflict: StoredConflict): Promise<void> {
    await this.live.conflicts.put(structuredClone(conflict));
  }

  async putAsset(record: AssetRecord): Promise<void> {
    const { data, uploaded, ...card } = toAssetRecord(record);
    const { assets, assetData } = this.live;
    return this.live.transaction('rw', assets, assetData, async () => {
      await assets.put({ ...card, uploaded: uploaded ? 1 : 0 });
      if (data) await assetData.put({ id: card.id, data });
      else await assetData.delete(card.id);
    });
  }

  async getAsset(id: string): Promise<AssetRecord | undefined> {
    const { assets, assetData } = this.live;
    return this.live.transaction('r', assets, assetData, async () => {
      const row = await assets.get(id);
      if (!row) return undefined;
      const data = await assetData.get(id);
      return fromAssetRow(row, data ? data.data : null);
    });
  }

  async listAssets(options: ListAssetsOptions = {}): Promise<AssetRecord[]> {
    const { assets } = this.live;
    const { projectId } = options;
    const flag = options.pendingUpload === undefined ? undefined : options.pendingUpload ? 0 : 1;
    let rows: AssetRow[];
    // "" is a project of its own: the files attached to none.
    if (projectId !== undefined && flag !== undefined) {
      rows = await assets.where('[projectId+uploaded]').equals([projectId, flag]).toArray();
    } else if (projectId !== undefined) {
      rows = await assets.where('projectId').equals(projectId).toArray();
    } else if (flag !== undefined) {
      rows = await assets.where('uploaded').equals(flag).toArray();
    } else {
      rows = await assets.toArray();
    }
    return rows.map((row) => fromAssetRow(row, null)).sort(compareAssets);
  }

  async markAssetUploaded(id: string): Promise<void> {
    await this.live.assets.update(id, { uploaded: 1 });
  }

  async deleteAsset(id: string): Promise<void> {
    const { assets, assetData } = this.live;
    return this.live.transaction('rw', assets, assetData, async () => {
      await assets.delete(id);
      await assetData.delete(id);
    });
  }

  async getSearchIndex(projectId: string): Promise<string[] | undefined> {
    return piecesOf(await this.live.searchIndexes.get(projectId));
  }

  async setSearchIndex(projectId: string, pieces: readonly string[]): Promise<void> {
    await this.live.searchIndexes.put({ projectId, pieces: [...pieces] });
  }

  async deleteSearchIndex(projectId: string): Promise<void> {
    return this.live.searchIndexes.delete(projectId);
  }

  async usage(): Promise<number> {
    const { docs, updates, outbox, syncBases, syncBaseUpdates, assetData, searchIndexes } = this.live;
    return this.live.transaction('r', [docs, updates, outbox, syncBases, syncBaseUpdates, assetData, searchIndexes], async () => {
      let bytes = 0;
      await docs.each((row) => (bytes += row.snapshot.byteLength));
      await updates.each((row) => (bytes += row.update.byteLength));
      await outbox.each((row) => (bytes += row.update.byteLength));
      await syncBases.each((row) => (bytes += row.state.byteLength));
      await syncBaseUpdates.each((row) => (bytes += row.data.byteLength));
      await assetData.each((row) => (bytes += row.data.byteLength));
      await searchIndexes.each((row) => {
        for (const piece of piecesOf(row) ?? []) bytes += textLength(piece);
      });
      return bytes;
    });
  }

  close(): void {
    this.closed = true;
    this.db.close();
  }

  destroy(): Promise<void> {
    this.destruction ??= (async () => {
      this.closed = true;
      this.db.close();
      await this.db.delete();
    })();
    return this.destruction;
  }
}
