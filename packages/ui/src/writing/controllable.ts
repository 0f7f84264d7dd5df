import { useState } from 'react';

/**
 * The writing and review components' value: the caller's whenever it gives
 * one (even without a change callback, so a screen can freeze a value), else
 * an own state that starts at `initial`. The setter always updates the own
 * state, then reports the new value.
 */
export function useControllable<T>(value: T | undefined, initial: T, onChange?: (next: T) => void): [T, (next: T) => void] {
  const [own, setOwn] = useState<T>(initial);
  const set = (next: T) => {
    setOwn(next);
    onChange?.(next);
  };
  return [value !== undefined ? value : own, set];
}
