import type { Transaction } from 'dexie';

// Published versions never change; a change of layout adds a version.

export const SCHEMA_V1 = {
  docs: 'docName',
  updates: '++seq, docName, [docName+seq]',
  outbox: 'id, docName, createdAt',
  syncCursors: 'docName',
  projects: 'id, updatedAt',
  writingDays: '[day+projectId], day, projectId',
  settings: 'key',
} as const;

export const SCHEMA_V2 = {
  ...SCHEMA_V1,
  outbox: 'id, docName, createdAt, seq, [projectId+seq]',
  // A primary key cannot change, and nothing was ever written there.
  syncCursors: null,
  cursors: 'projectId',
  syncBases: 'docName',
  actions: '++order, &id',
  conflicts: 'id, projectId',
} as const;

const { syncCursors: _dropped, ...V2_STORES } = SCHEMA_V2;

export const SCHEMA_V3 = {
  ...V2_STORES,
  assets: 'id, projectId, uploaded, [projectId+uploaded]',
  assetData: 'id',
  searchIndexes: 'projectId',
} as const;

/** Changes appended to a common base since it was last written whole. */
export const SCHEMA_V4 = {
  ...SCHEMA_V3,
  syncBaseUpdates: '++seq, docName',
} as const;

interface LegacyOutboxEntry {
  id: string;
  createdAt: number;
  projectId?: string;
  hlc?: string;
  seq?: number;
}

/**
 * Entries of the first layout have no write number: number them by date
 * (equal dates by id) from minus their count up to -1, so they come before
 * every later write, in the order they were made.
 */
export async function upgradeOutboxV2(tx: Transaction): Promise<void> {
  const table = tx.table<LegacyOutboxEntry, string>('outbox');
  const entries = await table.toArray();
  entries.sort((a, b) => a.createdAt - b.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const count = entries.length;
  const migrated = entries.map((entry, index) => ({
    ...entry,
    projectId: entry.projectId ?? '',
    hlc: entry.hlc ?? '',
    seq: index - count,
  }));
  await table.bulkPut(migrated);
}
