// The workspace's fixed delays and keys. Nothing here is needed at run time
// beyond plain values, so the start-up bundle may hold this module.
import type { CoverTone } from '@ombrail/core';

export const TRASH_RETENTION_MS = 30 * 24 * 60 * 60 * 1000;
export const PURGE_INTERVAL_MS = 24 * 60 * 60 * 1000;
export const RECORD_REFRESH_MS = 1000;
export const PREFERENCES_KEY = 'writing.preferences';
/** A released document stays alive this long, so that moving between two screens of it reloads nothing. */
export const RELEASE_GRACE_MS = 2000;
export const SAVE_EVENT_INTERVAL_MS = 250;
/** Delays between retries after a failed write; the last one repeats. */
export const SAVE_RETRY_MS: readonly number[] = [1000, 5000, 15_000, 30_000];

const TONES: readonly CoverTone[] = ['blue', 'sage', 'plum', 'copper', 'night', 'stone'];

/** The default cover tone of a new project: the same id always gives the same tone. */
export function coverToneFor(id: string): CoverTone {
  let hash = 0;
  for (let i = 0; i < id.length; i += 1) hash = (Math.imul(hash, 31) + id.charCodeAt(i)) >>> 0;
  return TONES[hash % TONES.length]!;
}
