import type { PresenceEntry, PresenceSession } from '@ombrail/core';
import { syncUnavailable } from '../local/errors';

export { syncUnavailable };

export interface PresenceSnapshot {
  others: PresenceEntry[];
  active: boolean;
  session: PresenceSession | null;
}

export const EMPTY_PRESENCE: PresenceSnapshot = Object.freeze({ others: [], active: false, session: null }) as PresenceSnapshot;
