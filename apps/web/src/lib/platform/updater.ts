import { CodedError } from '@ombrail/core';
import type { UpdateHandle, UpdaterProgressPayload } from '../../../../desktop/bridge/bridge';
import { call, listen } from './ipc';
import type { UpdateInfo, Updater } from './types';

// Freeing a handle the shell has already dropped changes nothing.
const release = (update: UpdateHandle) => call('plugin:resources|close', { rid: update.rid }).catch(() => undefined);

function asUpdate(answer: unknown): UpdateHandle | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const { rid, version } = answer as Record<string, unknown>;
  return typeof rid === 'number' && typeof version === 'string' ? (answer as UpdateHandle) : null;
}

const textOrNull = (value: unknown) => (typeof value === 'string' ? value : null);

/**
 * The desktop's updater. `check` keeps the update it found for `install`;
 * `install` downloads and verifies it natively, reports progress, then
 * restarts the program.
 */
export function createUpdater(): Updater {
  let kept: UpdateHandle | null = null;

  const checkOrThrow = async (): Promise<UpdateHandle | null> => {
    const found = asUpdate(await call('plugin:updater|check'));
    if (kept && kept.rid !== found?.rid) void release(kept);
    kept = found;
    return found;
  };

  return {
    async check(options): Promise<UpdateInfo | null> {
      let found: UpdateHandle | null;
      try {
        found = await checkOrThrow();
      } catch (error) {
        if (options?.reportFailure) throw error;
        return null;
      }
      if (!found) return null;
      return { version: found.version, notes: textOrNull(found.notes), date: textOrNull(found.date) };
    },
    async install(onProgress) {
      const update = kept ?? (await checkOrThrow());
      if (!update) throw new CodedError('no_update', 'Aucune mise à jour disponible');
      let downloaded = 0;
      let total: number | null = null;
      const stop = await listen<UpdaterProgressPayload>('updater-progress', (event) => {
        if (event.rid !== update.rid) return;
        if (event.event === 'Started') total = typeof event.data.contentLength === 'number' ? event.data.contentLength : null;
        else if (event.event === 'Progress') downloaded += event.data.chunkLength;
        else if (event.event === 'Finished' && total !== null) downloaded = total;
        onProgress?.(downloaded, total);
      });
      try {
        await call('plugin:updater|download_and_install', { rid: update.rid });
      } finally {
        // Only the progress listener goes; the install’s own outcome is what the caller hears.
        await stop().catch(() => undefined);
      }
      kept = null;
      await call('plugin:process|restart');
    },
  };
}
