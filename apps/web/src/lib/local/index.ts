// The workspace's ground floor: pooled documents, save state and change
// topics, stored documents, writing days and preferences, and the
// workspace's own refusals. Nothing here knows sync, search, organisation or
// collaboration: those stand on this floor, and `workspace` composes them.
export * from './constants';
export * from './events';
export { PROJECT_NOT_ON_DEVICE, ProjectNotFoundError, SYNC_UNAVAILABLE, isProjectNotFound, syncUnavailable } from './errors';
export { DocPool, type LiveEntry, type PoolHandle, type PoolHooks, type SyncPersistOptions } from './pool';
export { SAVED, SaveTracker, type SaveState } from './save-tracker';
export { cloneStructure, collectDocIds, loadDetachedDoc, loadDocUpdate, writeNewDoc } from './stored-docs';
export * from './writing';
export { byRecent, isLocalOrigin, recordFrom, resumeCandidate, splitDocName } from './records';
