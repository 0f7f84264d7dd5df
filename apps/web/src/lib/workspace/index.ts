// The local workspace of one signed-in account: pooled documents, save
// state, change topics, writing days and preferences.
export * from './constants';
export * from './events';
export { DocPool, type LiveEntry, type PoolHandle, type PoolHooks, type SyncPersistOptions } from './pool';
export { SAVED, SaveTracker, type SaveState } from './save-tracker';
export { cloneStructure, collectDocIds, loadDetachedDoc, loadDocUpdate, writeNewDoc } from './stored-docs';
export { serialQueue } from './queue';
export * from './writing';
export { byRecent, isLocalOrigin, recordFrom, splitDocName } from './records';
export { createWorkspace, deleteNodeForever, discardLocalDoc, type DiscardDeps, type OpenProject, type OpenText, type Workspace, type WorkspaceOptions, type WorkspaceSyncOptions } from './workspace';
export * from './services';
export { WorkspaceProvider, useOptionalWorkspace, useReleaseWorkspace, useWorkspace, type ReleaseWorkspace, type WorkspaceProviderProps } from './provider';
export { usePreferences, useProject, useProjects, useSaveState, useText, useWritingToday, type ProjectState, type ProjectsState } from './hooks';
