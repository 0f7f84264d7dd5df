// What a start decides before its first render, and what follows from it
// until the workspace has opened: the screen drawn first (the workspace's
// code waits for it), the account's store opened ahead of the workspace,
// what has been asked of the browser, and the library's shelves read ahead.
// One plan per page load, built by the start and handed down (the router's
// context, the React tree): no module keeps any of it.
import type { StorageAdapter } from '@ombrail/storage';
import type { Platform } from '../platform';
import { createEarlyShelves, type EarlyShelves } from './shelves';

/** What the page asks of the browser at most once: the answer may hold for the whole origin. */
export type BrowserQuestion = 'persistent-storage';

export interface StartPlan {
  /**
   * Runs `load` once the start's first screen is drawn: code of no use
   * before the workspace opens (the workspace's own, a page that needs it)
   * waits for that screen. At once when the start draws none without it.
   */
  afterFirstScreen<T>(load: () => Promise<T>): Promise<T>;
  /**
   * The start's first screen is drawn once `drawn` settles (a second at
   * most): then comes the start's largest code, parsed and run on the page's
   * one thread. Set by the start before anything loads.
   */
  setFirstScreen(drawn: Promise<unknown>): void;
  /** Starts opening an account's local store while the page builds its first frame; one opened for another account is closed. */
  openStoreAhead(platform: Platform, userId: string): void;
  /**
   * The store opened ahead for this account, for reads ahead of the
   * workspace, while no workspace has opened yet; else null. From then on
   * the workspace is the one place to read: an answer read ahead may be out
   * of date.
   */
  storeAhead(userId: string): Promise<StorageAdapter> | null;
  /** The store opened ahead for this account, else a new one, for the workspace; one opened for another account is closed. */
  takeStore(platform: Platform, userId: string): Promise<StorageAdapter>;
  /** The workspace has opened: nothing is read ahead any more. */
  workspaceOpened(): void;
  /** True the first time `question` is to be asked in this page, false after. */
  askOnce(question: BrowserQuestion): boolean;
  /** The library's shelves read ahead from the store opened ahead. */
  readonly shelves: EarlyShelves;
}

/** The longest the workspace's code waits for a first screen drawn without it. */
const FIRST_SCREEN_WAIT_MS = 1000;

interface Opened {
  platform: Platform;
  userId: string;
  storage: Promise<StorageAdapter>;
}

const closeLater = (opened: Opened | null) => {
  // A store nobody took: closing it is all there is to do, a failure included.
  opened?.storage.then((storage) => storage.close(), () => undefined);
};

/** A plan with nothing decided yet: no first screen to wait for, nothing opened ahead. */
export function createStartPlan(): StartPlan {
  let firstScreen: Promise<unknown> = Promise.resolve();
  /** A local store opened before the first frame, until the workspace takes it. */
  let early: Opened | null = null;
  /** The same store, for reads ahead, until the workspace has opened. */
  let ahead: Opened | null = null;
  const asked = new Set<BrowserQuestion>();

  const storeAhead = (userId: string) => (ahead?.userId === userId ? ahead.storage : null);

  return {
    afterFirstScreen: (load) => firstScreen.then(load),
    setFirstScreen(drawn) {
      // A first screen that failed to draw still lets the workspace load.
      firstScreen = Promise.race([drawn.catch(() => undefined), new Promise((resolve) => setTimeout(resolve, FIRST_SCREEN_WAIT_MS))]);
    },
    openStoreAhead(platform, userId) {
      if (early?.platform === platform && early.userId === userId) return;
      closeLater(early);
      early = { platform, userId, storage: platform.openStorage(userId) };
      // Opened ahead: whoever takes the store hears its failure.
      early.storage.catch(() => undefined);
      ahead = early;
    },
    storeAhead,
    takeStore(platform, userId) {
      const taken = early;
      early = null;
      if (taken && taken.platform === platform && taken.userId === userId) return taken.storage;
      closeLater(taken);
      return platform.openStorage(userId);
    },
    workspaceOpened() {
      ahead = null;
    },
    askOnce(question) {
      if (asked.has(question)) return false;
      asked.add(question);
      return true;
    },
    shelves: createEarlyShelves(storeAhead),
  };
}
