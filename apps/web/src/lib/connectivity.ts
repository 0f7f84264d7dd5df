import { isApiError } from '@ombrail/api-client';
import { useSyncExternalStore } from 'react';

/** True unless the browser says it is offline (and where there is no browser). */
export function isOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

function subscribe(listener: () => void): () => void {
  window.addEventListener('online', listener);
  window.addEventListener('offline', listener);
  return () => {
    window.removeEventListener('online', listener);
    window.removeEventListener('offline', listener);
  };
}

export function useOnline(): boolean {
  return useSyncExternalStore(subscribe, isOnline, () => true);
}

/** A server call that got no HTTP answer at all. */
export function isNetworkError(error: unknown): boolean {
  return isApiError(error) && error.status === 0;
}
