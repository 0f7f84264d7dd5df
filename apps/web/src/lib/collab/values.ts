import { CodedError, type PresenceEntry, type PresenceSession } from '@ombrail/core';

export interface PresenceSnapshot {
  others: PresenceEntry[];
  active: boolean;
  session: PresenceSession | null;
}

export const EMPTY_PRESENCE: PresenceSnapshot = Object.freeze({ others: [], active: false, session: null }) as PresenceSnapshot;

export const syncUnavailable = (): CodedError => new CodedError('sync_unavailable', 'Synchronisation indisponible');
