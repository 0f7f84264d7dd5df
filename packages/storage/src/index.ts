export type {
  AppendOptions,
  AssetKind,
  AssetRecord,
  CompactOptions,
  ListAssetsOptions,
  OutboxBounds,
  OutboxEntry,
  OutboxOptions,
  ProjectRecord,
  StorageAdapter,
  StorageErrorCode,
  StoredDoc,
  SyncCursor,
  WritingDayRecord,
} from './types';
export { ASSET_KINDS } from './types';
export {
  byUpdatedAtDesc,
  compareAssets,
  compareConflicts,
  compareWritingDays,
  outboxId,
  outboxPage,
  outboxStop,
  ownBytes,
  toAssetRecord,
  toOutboxItem,
} from './shared';
export { mergeSnapshot } from './merge-snapshot';
export type { SelectOptions, SqlDriver, SqlRow, SqlStatement, SqlValue } from './sqlite/driver';
export { MIGRATIONS, SQLITE_SCHEMA_VERSION, migrate, schemaVersion } from './sqlite/schema';
export { storageFailureKind, type StorageFailureKind } from './sqlite/failure';
export { SerialDb } from './sqlite/serial-db';
export { COMPACT_ATTEMPTS, SqliteStorage } from './sqlite/sqlite-storage';
export { IndexedDbStorage, type OmbrailDb } from './indexeddb/indexeddb-storage';
export { SCHEMA_V1, SCHEMA_V2, SCHEMA_V3 } from './indexeddb/schema';
export { MemoryStorage } from './memory/memory-storage';
export { requestPersistentStorage } from './persistent';
export { COMPACT_AFTER, MAX_BATCH, RETRY_DELAYS_MS, persistDoc } from './persistence/persist-doc';
export type { DocPersistence, PersistOptions, PersistStore } from './persistence/persist-doc';
