import { useOnline } from '../../lib/browser';
import { useUnsentChanges } from '../../lib/collab/hooks';
import { useSyncState } from '../../lib/sync/hooks';
import { useSaveFailed } from '../../lib/local/hooks';
import { displaySync, type DisplaySync } from './sync-model';

/** The sync state shown on a project's pages: never "synced" while some of the project's changes will not leave. */
export function useDisplaySync(projectId: string): DisplaySync {
  const state = useSyncState();
  const online = useOnline();
  const saveFailed = useSaveFailed();
  const unsent = useUnsentChanges(projectId).docNames.length > 0;
  return {
    state,
    display: displaySync(state, online, saveFailed, unsent),
    offline: !online || state.status === 'offline',
    saveFailed,
  };
}

/** The account's sync state, for the screens outside any project (the settings' devices and forced sync). */
export function useAccountDisplaySync(): DisplaySync {
  const state = useSyncState();
  const online = useOnline();
  const saveFailed = useSaveFailed();
  return { state, display: displaySync(state, online, saveFailed), offline: !online || state.status === 'offline', saveFailed };
}
