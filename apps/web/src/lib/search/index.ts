// Search inside a project, on the device, kept up to date in the background.
export { BODY_SUFFIX, readProjectEntries, stamp, textEntry, type TextNode } from './entries';
export {
  INDEX_FORMAT,
  PROJECT_SEARCH_LIMIT,
  SEARCH_DEBOUNCE_MS,
  SEARCH_PERSIST_MS,
  SearchManager,
  readStoredIndex,
  type DocLease,
  type ProjectIndex,
  type ProjectSearchHandle,
  type SearchDeps,
} from './manager';
export { searchRelevance } from './relevance';
export { GLOBAL_REBUILD_MS, GLOBAL_SEARCH_LIMIT, GlobalSearch, type GlobalSearchDeps, type GlobalSearchHandle, type GlobalSearchHit } from './global';
