// The application's router, as the route table registers it: this floor knows its routes, not the module that builds them.
import type { RegisteredRouter as AppRouter } from '@tanstack/react-router';
import type { BackupConfig, DeepLink, MenuCommand } from '../lib/platform';
import { locate, openCommandPalette } from './palette';

export const BACKUP_START_MS = 30_000;
export const BACKUP_TICK_MS = 600_000;
const HOUR_MS = 3_600_000;
export const UPDATE_CHECK_KEY = 'ombrail.updateCheckedAt';
export const UPDATE_EVERY_MS = 86_400_000;

export function backupDue(config: BackupConfig, lastBackup: number | null, now: number): boolean {
  if (!config.folder) return false;
  if (lastBackup === null) return true;
  return now - lastBackup >= config.everyHours * HOUR_MS;
}

type KeyStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** Due when never checked, checked in the future (a clock set back), or 24 h ago; any doubt makes it due. */
export function updateCheckDue(storage: KeyStorage | null | undefined, now: number): boolean {
  try {
    const stored = Number(storage?.getItem(UPDATE_CHECK_KEY) ?? '');
    if (!Number.isFinite(stored) || stored <= 0 || stored > now) return true;
    return now - stored >= UPDATE_EVERY_MS;
  } catch {
    // Storage out of reach: checking again is the safe side.
    return true;
  }
}

export function markUpdateChecked(storage: KeyStorage | null | undefined, now: number): void {
  try {
    storage?.setItem(UPDATE_CHECK_KEY, String(now));
  } catch {
    // The check simply runs again at the next start.
  }
}

/** A signed-out visitor is sent through sign-in by the route guard and comes back. */
export function followDeepLink(router: AppRouter, link: DeepLink): void {
  if (link.kind === 'magic') void router.navigate({ to: '/auth/magic', search: { token: link.token } });
  else if (link.kind === 'invite') void router.navigate({ to: '/invite', search: { token: link.token } });
  else if (link.nodeId !== undefined) {
    void router.navigate({ to: '/p/$projectId/n/$nodeId', params: { projectId: link.projectId, nodeId: link.nodeId } });
  } else void router.navigate({ to: '/p/$projectId', params: { projectId: link.projectId } });
}

export interface CommandHandlers {
  backupNow: () => void;
  checkUpdates: () => void;
  help: () => void;
}

export function runMenuCommand(router: AppRouter, command: MenuCommand, handlers: CommandHandlers): void {
  const { projectId, nodeId } = locate(router, router.state.location);
  const go = (to: string, params?: Record<string, string>) => void router.navigate({ to, params });
  switch (command) {
    case 'new-project':
      return go('/projects/new');
    case 'open-library':
      return go('/');
    case 'open-settings':
      return go('/settings/account');
    case 'search':
      if (projectId !== undefined) return go('/p/$projectId/search', { projectId });
      return openCommandPalette();
    case 'focus-mode':
      if (projectId !== undefined && nodeId !== undefined) return go('/p/$projectId/n/$nodeId/focus', { projectId, nodeId });
      return;
    case 'new-scene':
    case 'command-palette':
      return openCommandPalette();
    case 'backup-now':
      return handlers.backupNow();
    case 'check-updates':
      return handlers.checkUpdates();
    case 'help':
      return handlers.help();
    case 'sync-now':
    case 'export':
      return;
  }
}
