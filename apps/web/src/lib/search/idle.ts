// Idle moments and network failures as the background work sees them.

export const IDLE_TIMEOUT_MS = 2000;
/** Where the page has no idle callback (WebKitGTK has none). */
export const IDLE_FALLBACK_MS = 16;

/** Resolves at the page's next idle moment, or after a short delay where it cannot tell. */
export function whenIdle(): Promise<void> {
  const idle = (globalThis as { requestIdleCallback?: (callback: () => void, options?: { timeout: number }) => number })
    .requestIdleCallback;
  return new Promise<void>((resolve) => {
    if (typeof idle === 'function') idle(() => resolve(), { timeout: IDLE_TIMEOUT_MS });
    else setTimeout(resolve, IDLE_FALLBACK_MS);
  });
}

/** The error's numeric `status`, when it has one. */
export function statusOf(error: unknown): number | undefined {
  const status = (error as { status?: unknown } | null)?.status;
  return typeof status === 'number' ? status : undefined;
}

/** No answer came from the server. */
export const isNetworkError = (error: unknown): boolean => statusOf(error) === 0;

/** The browser does not say it is offline; true where there is no browser. */
export function isOnline(): boolean {
  const navigator = (globalThis as { navigator?: { onLine?: boolean } }).navigator;
  return navigator?.onLine !== false;
}
