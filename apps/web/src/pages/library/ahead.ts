// The library's shelves read from the account's local store opened ahead,
// while the workspace's code still loads: the start's frame draws the
// writer's projects from them instead of an empty shelf.
import type { ProjectRecord } from '@ombrail/storage';
import { storeAhead } from '../../lib/local/provider';
import { byRecent } from '../../lib/local/records';
import type { LibraryView } from './model';

/** The setting holding the account's choice of grid or list. */
export const VIEW_KEY = 'library.view';

export interface ShelvesAhead {
  /** Most recently updated first, as the workspace lists them. */
  projects: ProjectRecord[];
  /** The stored choice of grid or list; null when none is stored. */
  view: LibraryView | null;
}

export function isLibraryView(value: unknown): value is LibraryView {
  return value === 'grid' || value === 'list';
}

interface Read {
  userId: string;
  shelves: Promise<ShelvesAhead | null>;
  /** The answer once there: null for a failed read (the frame then shows its empty shelf). */
  value?: ShelvesAhead | null;
}

let read: Read | null = null;
/** The last view read ahead, by account: the page's first guess, before its own read. */
const views = new Map<string, LibraryView>();

/**
 * The shelves read ahead for this account: started on the first ask, shared
 * by later ones; null once the workspace has opened (then the workspace is
 * the one to read) or when no store was opened ahead.
 */
export function shelvesAhead(userId: string): Read | null {
  const storage = storeAhead(userId);
  if (!storage) {
    read = null;
    return null;
  }
  if (read?.userId === userId) return read;
  const shelves = storage
    .then((store) => Promise.all([store.listProjects(), store.getSetting(VIEW_KEY)]))
    .then(
      ([projects, view]): ShelvesAhead => ({ projects: projects.sort(byRecent), view: isLibraryView(view) ? view : null }),
      () => null,
    );
  const current: Read = { userId, shelves };
  read = current;
  void shelves.then((value) => {
    current.value = value;
    if (value?.view) views.set(userId, value.view);
  });
  return current;
}

let drawn: () => void = () => undefined;
/** Settles once the start's frame has drawn its shelves (or found none to read ahead). */
export const shelvesDrawn = new Promise<void>((resolve) => {
  drawn = resolve;
});

/** Called by the frame once its shelves are painted, or when it has none to draw. */
export function markShelvesDrawn(): void {
  drawn();
}

/** The view the account was last seen to have chosen on this start, if it was read ahead. */
export function viewReadAhead(userId: string): LibraryView | undefined {
  return views.get(userId);
}
