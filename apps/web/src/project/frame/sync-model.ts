// One displayed synchronisation state for the indicator, the top bar and the
// status bar, the readable byte sizes, and the way back from a text
// document's name to its binder node.
import type { ProjectStructure, SyncState as EngineSyncState } from '@ombrail/core';
import type { SyncState } from '@ombrail/ui';

export type { SyncState };

export interface DisplaySync {
  state: EngineSyncState;
  display: SyncState;
  /** No network, or the engine is offline: the offline banner is due. */
  offline: boolean;
  saveFailed: boolean;
}

/** What a project's pages show of it. */
export interface ProjectSync {
  display: SyncState;
  offline: boolean;
  saveFailed: boolean;
  /** Why the last cycle failed, in the writer's words, while the failure is the engine's own. */
  detail?: string;
}

/**
 * First rule that applies wins: a failed local save outweighs everything, even
 * being offline. `unsent`: some of the project's changes will not leave this
 * device (held back for the role, or refused by the server). `typed`: the
 * writer's latest changes have not yet been carried by a cycle.
 */
export function displaySync(
  state: EngineSyncState,
  online: boolean,
  saveFailed: boolean,
  { unsent = false, typed = false }: { unsent?: boolean; typed?: boolean } = {},
): SyncState {
  if (saveFailed) return 'error';
  if (!online || state.status === 'offline') return 'offline';
  // Nothing ever left this device, or some of it never will: "synced" would
  // claim a copy that does not exist.
  if (state.status === 'synced') {
    if (state.lastSyncAt === null || unsent) return 'local';
    // The last cycle ended before the latest words: they are on their way.
    return typed ? 'syncing' : 'synced';
  }
  return state.status;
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

/**
 * The node whose text is `docName` ("doc:<docId>"), first met in a depth-first
 * walk of the manuscript, research and trash roots; null when none.
 */
export function nodeIdOfDoc(structure: ProjectStructure, docName: string): string | null {
  if (!docName.startsWith('doc:')) return null;
  const docId = docName.slice('doc:'.length);
  const index = structure.treeIndex();
  let found: string | null = null;
  let best = Infinity;
  for (const [id, node] of index.nodes) {
    if (node.docId !== docId) continue;
    const rank = index.rank.get(id);
    if (rank !== undefined && rank < best) {
      best = rank;
      found = id;
    }
  }
  return found;
}
