// The sync controller's state, conflicts and versions as values screens
// re-render from. Light on purpose: neither the engine nor the replicated
// documents are needed here.
import type { StoredConflict, SyncState } from '@ombrail/core';
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { reportBackgroundError } from '../local';
import type { SyncController, SyncNotice, VersionEntry } from '../sync';
import { useWorkspace } from '../workspace';

export function useSyncState(): SyncState {
  const { sync } = useWorkspace();
  const subscribe = useCallback((changed: () => void) => sync.subscribe(changed), [sync]);
  return useSyncExternalStore(subscribe, () => sync.state());
}

/**
 * One primitive read from the account's sync state: a screen re-renders when
 * it changes only, not at each change the engine counts (its pending count
 * moves with every key typed while online).
 */
export function useSyncStateValue<T extends string | number | boolean | null>(read: (state: SyncState) => T): T {
  const { sync } = useWorkspace();
  const subscribe = useCallback((changed: () => void) => sync.subscribe(changed), [sync]);
  return useSyncExternalStore(subscribe, () => read(sync.state()));
}

/**
 * A value read from the controller under a key: only the newest read is kept,
 * it shows only while key and controller are the current ones, and a failed
 * read is reported while the previous value stays.
 */
function useSyncValue<T>(
  key: string | null,
  read: (sync: SyncController) => Promise<T>,
  reloadsOn: (notice: SyncNotice) => boolean,
): [T | undefined, () => void] {
  const { sync, notices } = useWorkspace();
  const [loaded, setLoaded] = useState<{ sync: SyncController; key: string; value: T } | null>(null);
  const ticket = useRef(0);
  const reader = useRef(read);
  reader.current = read;
  const filter = useRef(reloadsOn);
  filter.current = reloadsOn;

  const load = useCallback(() => {
    if (key === null) return;
    const mine = ++ticket.current;
    reader.current(sync).then(
      (value) => {
        if (ticket.current === mine) setLoaded({ sync, key, value });
      },
      (error: unknown) => reportBackgroundError(error),
    );
  }, [sync, key]);

  useEffect(() => {
    if (key === null) return undefined;
    load();
    const stop = notices.subscribe((notice) => {
      if (filter.current(notice)) load();
    });
    return () => {
      stop();
      ticket.current += 1;
    };
  }, [sync, notices, key, load]);

  const current = loaded && loaded.sync === sync && loaded.key === key ? loaded.value : undefined;
  return [current, load];
}

/** The open conflicts of one project, or of every project without an id. */
export function useConflicts(projectId?: string): StoredConflict[] | undefined {
  // The count alone: the editor page holds this hook, and the whole state changes at each cycle's steps.
  const count = useSyncStateValue((state) => state.conflicts);
  const [conflicts, reload] = useSyncValue(
    `conflicts:${projectId ?? '*'}`,
    (sync) => sync.conflicts(projectId),
    (notice) => (notice.type === 'conflict' || notice.type === 'conflicts-changed') && (projectId === undefined || notice.projectId === projectId),
  );
  const seen = useRef(count);
  useEffect(() => {
    if (seen.current === count) return;
    seen.current = count;
    reload();
  }, [count, reload]);
  return conflicts;
}

export interface VersionsState {
  versions: VersionEntry[] | undefined;
  reload(): void;
}

const NO_VERSIONS: VersionEntry[] = [];

export function useVersions(projectId: string, docName: string | null): VersionsState {
  const lastSyncAt = useSyncStateValue((state) => state.lastSyncAt);
  const [versions, reload] = useSyncValue(
    docName === null ? null : `versions:${projectId}:${docName}`,
    (sync) => sync.listVersions(projectId, docName!),
    (notice) => (notice.type === 'versions-changed' || notice.type === 'lww') && notice.projectId === projectId && notice.docName === docName,
  );
  // A version queued offline shows as sent after the next successful cycle.
  const seen = useRef(lastSyncAt);
  useEffect(() => {
    if (seen.current === lastSyncAt) return;
    seen.current = lastSyncAt;
    reload();
  }, [lastSyncAt, reload]);
  return { versions: docName === null ? NO_VERSIONS : versions, reload };
}
