import { useOnline } from '../../lib/browser';
import { useSyncState } from '../../lib/sync/hooks';
import { useSaveState } from '../../lib/local/hooks';
import { displaySync, type DisplaySync } from './sync-model';

export function useDisplaySync(): DisplaySync {
  const state = useSyncState();
  const online = useOnline();
  const saveFailed = useSaveState().error != null;
  return {
    state,
    display: displaySync(state, online, saveFailed),
    offline: !online || state.status === 'offline',
    saveFailed,
  };
}
