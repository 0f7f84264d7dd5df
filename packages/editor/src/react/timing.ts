/** Counts wait at most this long for an idle moment of the page. */
export const IDLE_WAIT = 1000;
export const COUNTS_INTERVAL = 300;
export const MENTIONS_INTERVAL = 2000;
export const LOCAL_EDIT_INTERVAL = 250;

export interface Throttle {
  /** Asks for a run; absorbed while one is pending. */
  schedule(): void;
  /** Performs a pending run at once. */
  flush(): void;
  /** Drops a pending run. */
  cancel(): void;
}

type IdleWindow = { requestIdleCallback?: (cb: () => void, options?: { timeout: number }) => number; cancelIdleCallback?: (id: number) => void };

/**
 * Runs `run` at most once per `interval` (counted between the starts of two
 * runs), each time at an idle moment of the page. WebKitGTK has no idle
 * callback: there a zero timeout stands in for it.
 */
export function createThrottle(run: () => void, interval: number, idleWait = IDLE_WAIT): Throttle {
  let lastStart = -Infinity;
  let pending = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let idle: number | undefined;
  const host = globalThis as IdleWindow;

  const clear = () => {
    if (timer !== undefined) clearTimeout(timer);
    if (idle !== undefined) host.cancelIdleCallback?.(idle);
    timer = undefined;
    idle = undefined;
  };
  const perform = () => {
    clear();
    pending = false;
    lastStart = Date.now();
    run();
  };
  const whenIdle = () => {
    timer = undefined;
    if (typeof host.requestIdleCallback === 'function') idle = host.requestIdleCallback(perform, { timeout: idleWait });
    else timer = setTimeout(perform, 0);
  };

  return {
    schedule() {
      if (pending) return;
      pending = true;
      timer = setTimeout(whenIdle, Math.max(0, lastStart + interval - Date.now()));
    },
    flush() {
      if (pending) perform();
    },
    cancel() {
      clear();
      pending = false;
    },
  };
}

export interface ModeFlag {
  isEnabled(): boolean;
  set(on: boolean): void;
}

/** A switch read by an extension at each transaction, so changing it never rebuilds the editor. */
export function createModeFlag(initial = false): ModeFlag {
  let on = initial;
  return {
    isEnabled: () => on,
    set: (next) => {
      on = next;
    },
  };
}
