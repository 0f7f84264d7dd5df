// Display state kept on this device (JSON in the page's local storage, keys
// beginning with "ombrail.").
import { useCallback, useEffect, useRef, useState } from 'react';
import { localStore } from '../../lib/browser';

function readStored<T>(key: string, fallback: T): T {
  try {
    const raw = localStore()?.getItem(key);
    return raw === null || raw === undefined ? fallback : (JSON.parse(raw) as T);
  } catch {
    // Unreadable or out of reach: the screen starts from its defaults.
    return fallback;
  }
}

interface Held<T> {
  key: string;
  value: T;
  /** Only a value set for this key is ever written under it. */
  set: boolean;
}

/**
 * A value read when the component mounts or its key changes, written as JSON
 * only once the setter has been called for that key. A failed write keeps the
 * value for the page's life. The setter never changes identity.
 */
export function useStoredState<T>(key: string, fallback: T): [T, (next: T | ((previous: T) => T)) => void] {
  const [held, setHeld] = useState<Held<T>>(() => ({ key, value: readStored(key, fallback), set: false }));
  const latest = useRef({ key, fallback });
  latest.current = { key, fallback };

  // Another key (another project): its own stored value, never the previous key's.
  let current = held;
  if (held.key !== key) {
    current = { key, value: readStored(key, fallback), set: false };
    setHeld(current);
  }

  useEffect(() => {
    if (!held.set) return;
    try {
      localStore()?.setItem(held.key, JSON.stringify(held.value));
    } catch {
      // Full or refused storage: the value lasts for this page only.
    }
  }, [held]);

  const set = useCallback((next: T | ((previous: T) => T)) => {
    setHeld((previous) => {
      const { key: nowKey, fallback: nowFallback } = latest.current;
      const base = previous.key === nowKey ? previous.value : readStored(nowKey, nowFallback);
      const value = typeof next === 'function' ? (next as (previous: T) => T)(base) : next;
      return { key: nowKey, value, set: true };
    });
  }, []);

  return [current.value, set];
}
