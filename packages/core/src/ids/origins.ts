/** The user's own edits; persisted with an outbox entry for sync. */
export const LOCAL_ORIGIN = 'ombrail:local';
/** Updates received from the server; stored without an outbox entry. */
export const REMOTE_ORIGIN = 'ombrail:remote';
/** State loaded from the local store; never written back. */
export const PERSIST_ORIGIN = 'ombrail:storage';
/** Presence updates from other members. */
export const PRESENCE_REMOTE_ORIGIN = 'ombrail-presence-remote';
