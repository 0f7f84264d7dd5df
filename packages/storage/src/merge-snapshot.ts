import { mergeUpdates } from 'yjs';
import { ownBytes } from './shared';

/** The stored snapshot merged with a new one (stored first), or a copy of the new one. */
export function mergeSnapshot(existing: Uint8Array | null | undefined, snapshot: Uint8Array): Uint8Array {
  return existing ? mergeUpdates([existing, snapshot]) : ownBytes(snapshot);
}
