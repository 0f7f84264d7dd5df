import { CodedError } from '@ombrail/core';
import { call } from './ipc';
import type { BackupConfig, BackupEntry, LocalBackup, SetAsideFile } from './types';

const DEFAULT_EVERY_HOURS = 24;
const DEFAULT_KEEP = 10;

function clampRounded(value: unknown, min: number, max: number, fallback: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(min, Math.round(value)));
}

/** A settings record as the native settings file keeps it, whatever came in. */
export function normalizeConfig(config: Partial<Record<keyof BackupConfig, unknown>> | null | undefined): BackupConfig {
  const folder = config?.folder;
  return {
    folder: typeof folder === 'string' && /\S/.test(folder) ? folder : null,
    everyHours: clampRounded(config?.everyHours, 1, 168, DEFAULT_EVERY_HOURS),
    keep: clampRounded(config?.keep, 1, 100, DEFAULT_KEEP),
  };
}

const unexpected = () => new CodedError('unexpected_answer', 'Sauvegarde : réponse inattendue');

function toEntry(value: unknown): BackupEntry {
  if (typeof value !== 'object' || value === null) throw unexpected();
  const { path, name, size, createdAt } = value as Record<string, unknown>;
  if (typeof path !== 'string' || typeof name !== 'string' || typeof size !== 'number' || typeof createdAt !== 'number') {
    throw unexpected();
  }
  return { path, name, size, createdAt };
}

/**
 * The desktop's local backups of the account database that the platform
 * opened last (`currentDatabase`); with none, the operations that need one
 * are refused.
 */
export function createLocalBackup(currentDatabase: () => string | null): LocalBackup {
  const database = (): string => {
    const name = currentDatabase();
    if (name === null) throw new CodedError('no_database', 'Aucune base ouverte sur cet appareil');
    return name;
  };
  const list = async (): Promise<BackupEntry[]> => {
    const answer = await call('backup_list', { name: database() });
    if (!Array.isArray(answer)) throw unexpected();
    return answer.map(toEntry).sort((a, b) => b.createdAt - a.createdAt);
  };
  return {
    async getConfig() {
      return normalizeConfig((await call('backup_config_get')) as Partial<BackupConfig> | null);
    },
    async setConfig(config) {
      await call('backup_config_set', { config: normalizeConfig(config) });
    },
    async chooseFolder() {
      const chosen = await call('plugin:dialog|open', { options: { directory: true, multiple: false } });
      return typeof chosen === 'string' ? chosen : null;
    },
    async runNow() {
      return toEntry(await call('backup_run', { name: database() }));
    },
    list,
    async restore(path, beforeRestore) {
      // Only a backup the native side lists now can be restored.
      const known = await list();
      if (!known.some((entry) => entry.path === path)) throw new CodedError('unknown_backup', 'Sauvegarde inconnue');
      const name = database();
      await beforeRestore?.();
      await call('backup_restore', { name, path });
    },
    async setAside(): Promise<SetAsideFile> {
      const kept = (await call('db_set_aside', { name: database() })) as Partial<Record<keyof SetAsideFile, unknown>> | null;
      if (typeof kept?.path !== 'string' || typeof kept.name !== 'string') throw unexpected();
      return { path: kept.path, name: kept.name };
    },
    async lastRun() {
      try {
        return (await list())[0]?.createdAt ?? null;
      } catch {
        // No list to read (no database open yet): no backup has run here.
        return null;
      }
    },
  };
}
