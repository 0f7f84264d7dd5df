import type { PresenceEntry, PresenceSession } from '@ombrail/core';
export interface PresenceSnapshot {
  others: PresenceEntry[];
  active: boolean;
  session: PresenceSession | null;
}

export const EMPTY_PRESENCE: PresenceSnapshot = Object.freeze({ others: [], active: false, session: null }) as PresenceSnapshot;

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
