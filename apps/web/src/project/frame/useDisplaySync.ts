import { useT } from '@ombrail/i18n/react';
import { useOnline } from '../../lib/browser';
import { useUnsentChanges, useSyncState, useSaveFailed } from '../../lib/hooks';
import { useCallback, useMemo, useRef, useSyncExternalStore } from 'react';
import { useWorkspace } from '../../lib/workspace';
import { isPassingFailure, syncReason } from '../../lib/sync';
import type { SyncState as EngineSyncState } from '@ombrail/core';
import { displaySync, type DisplaySync, type ProjectSync, type SyncState } from './sync-model';

/**
 * How long a cycle that carries nothing of the writer's runs before the pages
 * say so. Online a cycle starts every few seconds and most end within a
 * moment: shown at once, the indicator would flip and start its spinner at
 * each poll, and every such flip redraws the page around the text.
 */
export const SYNCING_SHOWN_AFTER_MS = 2000;

/**
 * The sync state shown on a project's pages: never "synced" while some of the
 * project's changes will not leave, nor while the writer's latest changes are
 * still on their way (shown as syncing from the first key of a burst to the
 * end of the cycle that carries it). The page re-renders when what it shows
 * changes, never at each change queued or sent, and a cycle that carries
 * nothing of the writer's shows only once it has lasted
 * `SYNCING_SHOWN_AFTER_MS` (until then the quiet state before it stays).
 */
export function useDisplaySync(projectId: string): ProjectSync {
  const online = useOnline();
  const saveFailed = useSaveFailed();
  const unsent = useUnsentChanges(projectId).docNames.length > 0;
  const t = useT();
  const { sync } = useWorkspace();
  // A page opened during a cycle says so at once; `before` is what stays shown while a new cycle is young.
  const held = useRef<{ shown: boolean; before: EngineSyncState | null }>({ shown: sync.state().status === 'syncing', before: null });
  const subscribe = useCallback(
    (changed: () => void) => {
      let timer: ReturnType<typeof setTimeout> | undefined;
      const stop = sync.subscribe(() => {
        if (sync.state().status !== 'syncing') {
          clearTimeout(timer);
          timer = undefined;
          held.current.shown = false;
        } else if (!held.current.shown && timer === undefined) {
          timer = setTimeout(() => {
            timer = undefined;
            held.current.shown = true;
            changed();
          }, SYNCING_SHOWN_AFTER_MS);
        }
        changed();
      });
      return () => {
        clearTimeout(timer);
        stop();
      };
    },
    [sync],
  );
  const shown = useSyncExternalStore(subscribe, () => {
    const now = sync.state();
    if (now.status !== 'syncing') held.current.before = now;
    // Only a quiet state is held: a page back online or retrying after a failure says so at once.
    const before = held.current.before;
    const quiet = before !== null && (before.status === 'synced' || before.status === 'conflict');
    const state = now.status === 'syncing' && !held.current.shown && quiet ? before : now;
    const offline = !online || state.status === 'offline';
    const display = displaySync(state, online, saveFailed, { unsent, typed: sync.unsentEdits() });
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
  const { sync } = useWorkspace();
  return { state, display: displaySync(state, online, saveFailed, { typed: sync.unsentEdits() }), offline: !online || state.status === 'offline', saveFailed };
}
