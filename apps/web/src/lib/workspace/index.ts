// The local workspace of one signed-in account: the composition root that
// builds sync, organisation and collaboration over the ground floor in
// `local`, whose pieces are re-exported here for the screens.
export * from '../local';
export { createWorkspace, deleteNodeForever, discardLocalDoc, type DiscardDeps, type OpenProject, type OpenText, type Workspace, type WorkspaceOptions, type WorkspaceSyncOptions } from './workspace';
