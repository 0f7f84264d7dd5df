// The collaboration service: presence, editions, read links and the
// members' rights, built by the workspace through its factory.
export { CollabService, EMPTY_PRESENCE, EDITION_AUTO_MS, AUTHORS_KEY, EDITION_KEY, EDITION_LOCK, type CollabClient, type CollabServiceDeps, type PresenceSnapshot } from './service';
export { PresenceRuntime, presenceLockName, type PresenceApi, type PresenceRuntimeDeps } from './runtime';
export { typingNames, type TypingEntry } from './values';
export { briefOf, heartbeatToWire, memberFromWire, onePerMember, presenceFromWire, type Member } from './wire';
export { collabClientOf, createCollabService } from './factory';
export type { CollabDeps, CollabFactory, CollabRuntime, CollabSync } from './deps';
export * from './contract';
export * from './labels';
