import type { BackupEntry } from '../../lib/platform';

/** The backup settings as the native settings file holds them. */
export const BACKUP_CONFIG_KEY = ['desktop', 'backup-config'] as const;

/** The backups of one account: the list and its last backup follow the signed-in account. */
export const backupsKey = (accountId: string) => ['desktop', 'backups', accountId] as const;

/** Offered backup frequencies, in hours. */
export const EVERY_HOURS: readonly number[] = [1, 6, 12, 24, 48, 168];

/** Offered numbers of backups kept. */
export const KEEP: readonly number[] = [3, 5, 10, 20, 50];

/** The offered values with the current one among them, ascending: a hand-edited value still shows. */
export function choicesWith(offered: readonly number[], current: number): number[] {
  return offered.includes(current) ? [...offered] : [...offered, current].sort((a, b) => a - b);
}

/**
 * The listing right after a backup ran, from its answer: the new backup and,
 * newest first, as many of the others as `keep` leaves beside it, which is
 * how the native side has just rotated the folder. The list is read again
 * afterwards all the same.
 */
export function listedAfterRun(listed: readonly BackupEntry[], made: BackupEntry, keep: number): BackupEntry[] {
  const others = listed.filter((entry) => entry.path !== made.path).slice(0, Math.max(0, keep - 1));
  // Stable: the new backup stays ahead of one stamped in the same second.
  return [made, ...others].sort((a, b) => b.createdAt - a.createdAt);
}
