// Idle moments as the background work sees them. WebKitGTK has no idle
// callback: there the wait is a short timer, the desktop's real path.

export const IDLE_TIMEOUT_MS = 2000;
/** Where the page has no idle callback. */
export const IDLE_FALLBACK_MS = 16;

type IdleCallback = (run: () => void, options: { timeout: number }) => unknown;

/** Runs `run` at the page's next idle moment (at the latest after `timeoutMs`), or after `fallbackMs` where it cannot tell. */
export function idleWait(run: () => void, timeoutMs: number = IDLE_TIMEOUT_MS, fallbackMs: number = IDLE_FALLBACK_MS): void {
  const idle = (globalThis as { requestIdleCallback?: IdleCallback }).requestIdleCallback;
  if (typeof idle === 'function') idle(() => run(), { timeout: timeoutMs });
  else setTimeout(run, fallbackMs);
}

/** Resolves at the page's next idle moment, or after a short delay where it cannot tell. */
export function whenIdle(): Promise<void> {
  return new Promise<void>((resolve) => idleWait(resolve));
}
