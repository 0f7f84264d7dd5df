import type { PresenceEntry, PresenceSession } from '@ombrail/core';
export interface PresenceSnapshot {
  others: PresenceEntry[];
  active: boolean;
  session: PresenceSession | null;
}

export const EMPTY_PRESENCE: PresenceSnapshot = Object.freeze({ others: [], active: false, session: null }) as PresenceSnapshot;

const sameBytes = (a: Uint8Array | null, b: Uint8Array | null): boolean =>
  a === b || (a !== null && b !== null && a.byteLength === b.byteLength && a.every((byte, index) => byte === b[index]));

const sameEntry = (a: PresenceEntry, b: PresenceEntry): boolean =>
  a.user.id === b.user.id &&
  a.user.name === b.user.name &&
  a.user.role === b.user.role &&
  a.user.color === b.user.color &&
  a.deviceId === b.deviceId &&
  a.docName === b.docName &&
  a.typing === b.typing &&
  a.lastSeenAt === b.lastSeenAt &&
  sameBytes(a.awareness, b.awareness);

/** Whether two snapshots show the same: a heartbeat that brings nothing new redraws nothing. */
export function samePresence(a: PresenceSnapshot, b: PresenceSnapshot): boolean {
  return (
    a.active === b.active &&
    a.session === b.session &&
    a.others.length === b.others.length &&
    a.others.every((entry, index) => sameEntry(entry, b.others[index]!))
  );
}

export type TypingEntry = Pick<PresenceEntry, 'typing' | 'docName'> & { user: Pick<PresenceEntry['user'], 'id' | 'name'> };

/**
 * The names of the present members who are typing (on `docName` when given),
 * one per member (a member may have several devices), in the order each first
 * qualifies; a later entry's name replaces the earlier one in place.
 */
export function typingNames(entries: readonly TypingEntry[], docName?: string): string[] {
  const names = new Map<string, string>();
  for (const entry of entries) {
    if (!entry.typing || (docName !== undefined && entry.docName !== docName)) continue;
    names.set(entry.user.id, entry.user.name);
  }
  return [...names.values()];
}
