// The library's shelves read from the account's local store opened ahead,
// while the workspace's code still loads: the start's frame draws the
// writer's projects from them instead of an empty shelf, and the page's first
// render takes the same view while its own read is under way. Today's figures
// are not read ahead: the shelves would wait for them.
import type { ProjectRecord } from '@ombrail/storage';
import { storeAhead } from '../../lib/workspace';
import { byRecent } from '../../lib/local';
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
  /** The store it reads: a store opened ahead again is read again. */
  storage: Promise<unknown>;
  shelves: Promise<ShelvesAhead | null>;
  /** The answer once there: null for a failed read (the frame then shows its empty shelf). */
  value?: ShelvesAhead | null;
}

let read: Read | null = null;
/** The shelves read ahead, kept for the page's first mount after the start (see `aheadForPage`). */
let forPage: { userId: string; shelves: ShelvesAhead } | null = null;
/** Whether the page has mounted: a read answering later is kept for no mount. */
let pageMounted = false;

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
  if (read?.userId === userId && read.storage === storage) return read;
  const shelves = storage
    .then((store) => Promise.all([store.listProjects(), store.getSetting(VIEW_KEY)]))
    .then(
      ([projects, view]): ShelvesAhead => ({ projects: projects.sort(byRecent), view: isLibraryView(view) ? view : null }),
      () => null,
    );
  const current: Read = { userId, storage, shelves };
  read = current;
  void shelves.then((value) => {
    current.value = value;
    if (value && !pageMounted) forPage = { userId, shelves: value };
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

/**
 * What the start read ahead, for the library page's first mount: it draws
 * the stored view as the frame did until its own read answers, so that
 * arriving in the frame's place it moves nothing. Null for any later mount
 * (`pageTookAhead`): by then it may be out of date.
 */
export function aheadForPage(userId: string): ShelvesAhead | null {
  return forPage?.userId === userId ? forPage.shelves : null;
}

/** The library page has mounted once: what the start read ahead is no longer shown. */
export function pageTookAhead(): void {
  pageMounted = true;
  forPage = null;
}
