// The workspace's ground floor: pooled documents, save state, change topics
// and sync notices, stored documents, writing days and preferences, the
// service registry, and the provider and hooks the screens read through.
// Nothing here builds sync, search, organisation or collaboration: those
// stand on this floor, and `workspace` composes them on top.
export * from './constants';
export * from './events';
export { PROJECT_NOT_ON_DEVICE, SYNC_UNAVAILABLE, syncUnavailable } from './errors';
export { emitSyncNotice, subscribeSyncNotices, type SyncNotice } from './notices';
export { DocPool, type LiveEntry, type PoolHandle, type PoolHooks, type SyncPersistOptions } from './pool';
export { SAVED, SaveTracker, type SaveState } from './save-tracker';
export { cloneStructure, collectDocIds, loadDetachedDoc, loadDocUpdate, writeNewDoc } from './stored-docs';
export { serialQueue } from '@ombrail/core';
export * from './writing';
export { byRecent, isLocalOrigin, recordFrom, splitDocName } from './records';
export * from './services';
export { FIELD_WRITE_MS, usePacedFields } from './paced-fields';
export { WorkspaceProvider, preloadWorkspace, useOptionalWorkspace, useReleaseWorkspace, useWorkspace, type ReleaseWorkspace, type WorkspaceProviderProps } from './provider';
export { usePreferences, useProject, useProjects, useSaveFailed, useSaveState, useText, useWritingToday, type ProjectState, type ProjectsState } from './hooks';
