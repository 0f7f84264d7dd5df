import { useT } from '@ombrail/i18n/react';
import { useOnline } from '../../lib/browser';
import { useUnsentChanges, useSyncState, useSyncStateValue, useSaveFailed } from '../../lib/hooks';
import { useMemo } from 'react';
import { isPassingFailure, syncReason } from '../../lib/sync';
import { displaySync, type DisplaySync, type ProjectSync, type SyncState } from './sync-model';

/**
 * The sync state shown on a project's pages: never "synced" while some of the
 * project's changes will not leave. The page re-renders when what it shows
 * changes, never at each change queued or sent.
 */
export function useDisplaySync(projectId: string): ProjectSync {
  const online = useOnline();
  const saveFailed = useSaveFailed();
  const unsent = useUnsentChanges(projectId).docNames.length > 0;
  const t = useT();
  const shown = useSyncStateValue((state) => {
    const offline = !online || state.status === 'offline';
    const display = displaySync(state, online, saveFailed, unsent);
    // A failed local save is told by its own notice; the engine's code would name another fault.
    const code = display === 'error' && !saveFailed && state.status === 'error' ? state.error : null;
    return JSON.stringify([display, offline, code]);
  });
  return useMemo(() => {
    const [display, offline, code] = JSON.parse(shown) as [SyncState, boolean, string | null];
    const detail = code !== null && !isPassingFailure(code) ? t(`session.toasts.${syncReason(code)}`) : undefined;
    return { display, offline, saveFailed, ...(detail !== undefined ? { detail } : {}) };
  }, [shown, saveFailed, t]);
}

/** The account's sync state, for the screens outside any project (the settings' devices and forced sync). */
export function useAccountDisplaySync(): DisplaySync {
  const state = useSyncState();
  const online = useOnline();
  const saveFailed = useSaveFailed();
  return { state, display: displaySync(state, online, saveFailed), offline: !online || state.status === 'offline', saveFailed };
}
