import { useOnline } from '../../lib/browser';
import { useUnsentChanges } from '../../lib/collab/hooks';
import { useMemo } from 'react';
import { useSyncState, useSyncStateValue } from '../../lib/sync/hooks';
import { useSaveFailed } from '../../lib/local/hooks';
import { displaySync, type DisplaySync, type ProjectSync, type SyncState } from './sync-model';

/**
 * The sync state shown on a project's pages: never "synced" while some of the
 * project's changes will not leave. The page re-renders when what it shows
 * changes, never at each change sent while online: the pending count is read
 * only while offline, where the banner shows it.
 */
export function useDisplaySync(projectId: string): ProjectSync {
  const online = useOnline();
  const saveFailed = useSaveFailed();
  const unsent = useUnsentChanges(projectId).docNames.length > 0;
  const shown = useSyncStateValue((state) => {
    const offline = !online || state.status === 'offline';
    return `${displaySync(state, online, saveFailed, unsent)} ${offline} ${offline ? state.pending : 0}`;
  });
  return useMemo(() => {
    const [display, offline, pending] = shown.split(' ');
    return { display: display as SyncState, offline: offline === 'true', pending: Number(pending), saveFailed };
  }, [shown, saveFailed]);
}

/** The account's sync state, for the screens outside any project (the settings' devices and forced sync). */
export function useAccountDisplaySync(): DisplaySync {
  const state = useSyncState();
  const online = useOnline();
  const saveFailed = useSaveFailed();
  return { state, display: displaySync(state, online, saveFailed), offline: !online || state.status === 'offline', saveFailed };
}
