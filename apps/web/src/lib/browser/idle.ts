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

/** How long background work holds the page thread before it lets keys and frames through. */
export const SLICE_MS = 8;

/**
 * A pacer for a long piece of background work: call the answer between two
 * small steps and await it. Once `budgetMs` are spent since the last pause
 * it waits for the page's next idle moment (keys, frames and the opening of
 * a scene go first), otherwise it answers at once.
 */
export function slicer(budgetMs: number = SLICE_MS): () => Promise<void> {
  let since = performance.now();
  return async () => {
    if (performance.now() - since < budgetMs) return;
    await whenIdle();
    since = performance.now();
  };
}
