import { mergeUpdates } from 'yjs';
import { ownBytes } from './shared';

/** The stored snapshot merged with a new one (stored first), or a copy of the new one. */
export function mergeSnapshot(existing: Uint8Array | null | undefined, snapshot: Uint8Array): Uint8Array {
  return existing ? mergeUpdates([existing, snapshot]) : ownBytes(snapshot);
}

/** A common base's state with the changes appended to it since, in order; a copy of the state when there is none. */
export function mergeBase(state: Uint8Array, appended: readonly Uint8Array[]): Uint8Array {
  return appended.length > 0 ? mergeUpdates([state, ...appended]) : ownBytes(state);
}
