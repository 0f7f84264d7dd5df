// What the screens outside a project show of synchronisation: one displayed
// state for the indicators and the readable byte sizes.
import type { SyncState as EngineSyncState } from '@ombrail/core';
import type { SyncState } from '@ombrail/ui';
import { useOnline } from '../browser';
import { useSaveState } from '../local/hooks';
import { useSyncState } from './hooks';

export interface DisplaySync {
  state: EngineSyncState;
  display: SyncState;
  /** No network, or the engine is offline. */
  offline: boolean;
  saveFailed: boolean;
}

/** First rule that applies wins: a failed local save outweighs everything, even being offline. */
export function displaySync(state: EngineSyncState, online: boolean, saveFailed: boolean): SyncState {
  if (saveFailed) return 'error';
  if (!online || state.status === 'offline') return 'offline';
  // Nothing ever left this device: "synced" would claim a copy that does not exist.
  if (state.status === 'synced') return state.lastSyncAt === null ? 'local' : 'synced';
  return state.status;
}

export function useDisplaySync(): DisplaySync {
  const state = useSyncState();
  const online = useOnline();
  const saveFailed = useSaveState().error != null;
  return { state, display: displaySync(state, online, saveFailed), offline: !online || state.status === 'offline', saveFailed };
}

export type ByteUnit = 'b' | 'kb' | 'mb' | 'gb';
const UNITS: readonly ByteUnit[] = ['b', 'kb', 'mb', 'gb'];

/** The message of a size is `sync.bytes.<unit>` with `n` as a formatted number. */
export function byteSize(bytes: number): { n: number; unit: ByteUnit } {
  let n = Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
  let unit = 0;
  while (n >= 1024 && unit < UNITS.length - 1) {
    n /= 1024;
    unit += 1;
  }
  return { n: unit === 0 ? Math.round(n) : Math.round(n * 10) / 10, unit: UNITS[unit]! };
}
