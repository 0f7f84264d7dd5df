export { newId } from './ids/ids';
export { LOCAL_ORIGIN, PERSIST_ORIGIN, PRESENCE_REMOTE_ORIGIN, REMOTE_ORIGIN } from './ids/origins';
export type {
  BlockContent,
  CollabRole,
  ConflictResolution,
  ConflictStrategy,
  OutboxItem,
  PmNodeJson,
  ProjectSummaryInput,
  StoredConflict,
  SyncAction,
  VersionInput,
  VersionKind,
} from './sync/types';
