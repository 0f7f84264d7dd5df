export { COMPACT_AFTER, MAX_BATCH, RETRY_DELAYS_MS, persistDoc } from './persistence/persist-doc';
export type { AppendMeta, DocPersistence, PersistOptions, PersistStore, StoredDocState } from './persistence/persist-doc';
