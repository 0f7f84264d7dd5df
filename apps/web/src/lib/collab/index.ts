export { CollabService, EMPTY_PRESENCE, EDITION_AUTO_MS, AUTHORS_KEY, EDITION_KEY, EDITION_LOCK, syncUnavailable, type CollabClient, type CollabServiceDeps, type PresenceSnapshot } from './service';
export { PresenceRuntime, presenceLockName, type PresenceApi, type PresenceRuntimeDeps } from './runtime';
export { typingNames, type TypingEntry } from './values';
export { briefOf, heartbeatToWire, memberFromWire, onePerMember, presenceFromWire, type Member } from './wire';
export { collabOf, registerCollab } from './registry';
export { collabClientOf, createCollabService } from './factory';
export * from './contract';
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
} from './hooks';
export { useCanEditStructure } from './rights';
