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
