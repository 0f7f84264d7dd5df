// The library's shelves read from the account's local store opened ahead,
// while the workspace's code still loads: the start's frame draws the
// writer's projects from them instead of an empty shelf, and the page's first
// render takes the same view while its own read is under way. Today's figures
// are not read ahead: the shelves would wait for them.
import type { ProjectRecord, StorageAdapter } from '@ombrail/storage';
import { byRecent } from '../local';

/** The setting holding the account's choice of grid or list. */
export const VIEW_KEY = 'library.view';

export type LibraryView = 'grid' | 'list';

export function isLibraryView(value: unknown): value is LibraryView {
  return value === 'grid' || value === 'list';
}

export interface ShelvesAhead {
  /** Most recently updated first, as the workspace lists them. */
  projects: ProjectRecord[];
  /** The stored choice of grid or list; null when none is stored. */
  view: LibraryView | null;
}

/** One read of the shelves from one store opened ahead. */
export interface ShelvesRead {
  userId: string;
  /** The store it reads: a store opened ahead again is read again. */
  storage: Promise<unknown>;
  shelves: Promise<ShelvesAhead | null>;
  /** The answer once there: null for a failed read (the frame then shows its empty shelf). */
  value?: ShelvesAhead | null;
}

/** The start's read of the library's shelves, from the frame's first drawing to the page's first mount. */
export interface EarlyShelves {
  /**
   * The shelves read ahead for this account: started on the first ask,
   * shared by later ones; null once the workspace has opened (then the
   * workspace is the one to read) or when no store was opened ahead.
   */
  read(userId: string): ShelvesRead | null;
  /** Settles once the start's frame has drawn its shelves (or found none to read ahead). */
  readonly drawn: Promise<void>;
  /** Called by the frame once its shelves are painted, or when it has none to draw. */
  markDrawn(): void;
  /**
   * What the start read ahead, for the library page's first mount: it draws
   * the stored view as the frame did until its own read answers, so that
   * arriving in the frame's place it moves nothing. Null for any later mount
   * (`pageMounted`): by then it may be out of date.
   */
  forPage(userId: string): ShelvesAhead | null;
  /** The library page has mounted once: what the start read ahead is no longer shown. */
  pageMounted(): void;
  /** Whether it has. */
  readonly pageHasMounted: boolean;
}

export function createEarlyShelves(storeAhead: (userId: string) => Promise<StorageAdapter> | null): EarlyShelves {
  let last: ShelvesRead | null = null;
  /** The shelves read ahead, kept for the page's first mount after the start. */
  let forPage: { userId: string; shelves: ShelvesAhead } | null = null;
  /** Whether the page has mounted: a read answering later is kept for no mount. */
  let pageMounted = false;
  let markDrawn: () => void = () => undefined;
  const drawn = new Promise<void>((resolve) => {
    markDrawn = resolve;
  });

  function read(userId: string): ShelvesRead | null {
    const storage = storeAhead(userId);
    if (!storage) {
      last = null;
      return null;
    }
    if (last?.userId === userId && last.storage === storage) return last;
    const shelves = storage
      .then((store) => Promise.all([store.listProjects(), store.getSetting(VIEW_KEY)]))
      .then(
        ([projects, view]): ShelvesAhead => ({ projects: projects.sort(byRecent), view: isLibraryView(view) ? view : null }),
        () => null,
      );
    const current: ShelvesRead = { userId, storage, shelves };
    last = current;
    void shelves.then((value) => {
      current.value = value;
      if (value && !pageMounted) forPage = { userId, shelves: value };
    });
    return current;
  }

  return {
    read,
    drawn,
    markDrawn: () => markDrawn(),
    forPage: (userId) => (forPage?.userId === userId ? forPage.shelves : null),
    pageMounted: () => {
      pageMounted = true;
      forPage = null;
    },
    get pageHasMounted() {
      return pageMounted;
    },
  };
}
