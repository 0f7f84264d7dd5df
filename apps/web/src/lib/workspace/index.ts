// The local workspace of one signed-in account, as the screens hold it: what
// it is, and the provider that opens it for them. The code that builds one
// (replicated documents, sync, the services) is loaded on demand, by the
// provider through `open`, never with the first bundle.
export type { OpenProject, OpenText, Workspace, WorkspaceOptions, WorkspaceSyncOptions } from './workspace';
export {
  WorkspaceProvider,
  preloadWorkspace,
  preopenWorkspace,
  useOptionalWorkspace,
  useReleaseWorkspace,
  useWorkspace,
  type ReleaseWorkspace,
  type WorkspaceProviderProps,
} from './provider';
