// What screens read of the open workspace, as values they re-render from:
// its projects and texts, its services' models and lists, its sync state.
export { usePreferences, useProject, useProjects, useSaveFailed, useSaveState, useText, useWritingToday, type ProjectState, type ProjectsState } from './workspace';
export {
  useAsset,
  useAssets,
  useCollections,
  useComments,
  useGlobalSearch,
  useProjectSearch,
  useResearch,
  useWorld,
  useWritingStats,
  type AssetStatus,
  type AssetView,
  type AssetsController,
} from './organisation';
export {
  useAcceptInvitation,
  useActivity,
  useAuthors,
  useInvitationPreview,
  useInvitations,
  useMembers,
  useNotificationPrefs,
  useNotifications,
  useNotifyMentions,
  usePresence,
  usePublicComments,
  usePublicRead,
  useReadLinks,
  useRole,
  useUnreadCount,
  useUnsentChanges,
} from './collab';
export { useCanEditStructure } from './rights';
export { useConflicts, useSyncState, useSyncStateValue, useVersions, type VersionsState } from './sync';
export { FIELD_WRITE_MS, usePacedFields, useUnwrittenGuard } from './paced-fields';
