// The sync runtime around the engine: transport, document host, action
// queue, outbox guard, pace, orphan marks and the notice channel.
export { SyncActions, type NewSyncAction } from './actions';
export { guardStore, type GuardOptions } from './guard';
export { MERGE_BATCH, createDocHost, type DocHostDeps, type RecordChange } from './host';
export { attachLegacyOutbox } from './legacy-outbox';
export { SyncNotices, type SyncNotice } from './notices';
export { ORPHANS_KEY, clearOrphaned, markOrphaned, orphanedProjects } from './orphans';
export { CollabPace, IDLE_POLL_MS, type CollabPaceDeps, type PacedEngine } from './pace';
// The summary's own `collabOf` (a record's members) stays inside sync: screens mean the workspace's service by that name.
export { SUMMARY_FIELDS, mergeSummary, recordFromSummary, sameCollab, summaryChanged, summaryDiff, summaryInputOf } from './summary';
export * from './transport';
export { TabCoordinator, browserTabEnv, syncLockName, type TabChannel, type TabEnv, type TabLockManager, type TabMessage } from './tabs';
export {
  AUTO_VERSION_SECONDS,
  DEVICE_REPORT_MS,
  LEADER_REPLY_MS,
  PEER_VISIBLE_MS,
  PEER_VISIBLE_PING_MS,
  WebSyncController,
  type SyncClient as SyncControllerClient,
  type SyncController,
  type SyncControllerDeps,
  type VersionEntry,
  type VersionPreview,
} from './controller';
export { isPassingFailure, syncReason, type SyncReason } from './reasons';
