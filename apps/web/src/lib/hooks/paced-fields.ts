// Text fields bound to a replicated document (a title, a synopsis, a sheet's
// summary): each write changes the project's structure, and every screen
// reading it renders again, far more than a key is worth. The fields show
// what is typed at once and write it paced, and whatever waits is written
// when the field goes, the page hides or the window closes; leaving the page
// asks first while it waits.
import { useCallback, useEffect, useRef, useState } from 'react';
import { askBeforeLeaving } from '../browser';
import { usePlatform } from '../platform';

/** Longest time a typed change waits before it is written. */
export const FIELD_WRITE_MS = 500;

type Patch = Record<string, unknown>;

/**
 * `current`: the owner's values of the fields; `write`: writes a patch of
 * them. Answers the values to show (the owner's, with what was typed over
 * them until the owner shows it) and the change handler. A value the owner
 * gives that was never typed here (a change from elsewhere) shows at once.
 */
export function usePacedFields<P extends Patch>(current: P, write: (patch: Partial<P>) => void, paceMs = FIELD_WRITE_MS): [P, (patch: Partial<P>) => void] {
  const [typed, setTyped] = useState<Partial<P>>({});
  const unwritten = useRef<Partial<P> | null>(null);
  // Per field, the owner's value when typing began and each value written since: the owner lagging behind.
  const trails = useRef(new Map<string, unknown[]>());
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const writer = useRef(write);
  writer.current = write;
  const owner = useRef(current);
  owner.current = current;

  // Whatever waits is written when the field goes, the page hides or the window closes.
  const setWaiting = useUnwrittenGuard(() => flush());
  const flush = useCallback(() => {
    clearTimeout(timer.current);
    timer.current = undefined;
    const patch = unwritten.current;
    if (patch === null) return;
    unwritten.current = null;
    setWaiting(false);
    for (const [key, value] of Object.entries(patch)) trails.current.get(key)?.push(value);
    writer.current(patch);
  }, [setWaiting]);

  const change = useCallback(
    (patch: Partial<P>) => {
      for (const key of Object.keys(patch)) if (!trails.current.has(key)) trails.current.set(key, [owner.current[key]]);
      unwritten.current = { ...unwritten.current, ...patch };
      setWaiting(true);
      setTyped((before) => ({ ...before, ...patch }));
      timer.current ??= setTimeout(flush, paceMs);
    },
    [flush, paceMs, setWaiting],
  );

  const shown = { ...current };
  for (const [key, value] of Object.entries(typed)) {
    const waiting = unwritten.current !== null && key in unwritten.current;
    const trail = trails.current.get(key) ?? [];
    // Behind: the owner still shows a value from before or during the typing.
    const behind = current[key] !== value && trail.includes(current[key]);
    if (waiting || behind) (shown as Patch)[key] = value;
    else if (!waiting) trails.current.delete(key);
  }
  return [shown, change];
}

/**
 * For a field that holds what is typed before writing it: answers the switch
 * to turn on while something waits and off once it is written. While on,
 * leaving the page asks first (a write made as the page goes would not reach
 * the store); `flush`, which writes what waits, runs when the page hides, the
 * window closes and the field unmounts.
 */
export function useUnwrittenGuard(flush: () => void): (waiting: boolean) => void {
  const latest = useRef(flush);
  latest.current = flush;
  const stopAsking = useRef<(() => void) | null>(null);
  const setWaiting = useCallback((on: boolean) => {
    if (on) stopAsking.current ??= askBeforeLeaving();
    else {
      stopAsking.current?.();
      stopAsking.current = null;
    }
  }, []);

  const platform = usePlatform();
  useEffect(() => {
    const write = () => latest.current();
    window.addEventListener('pagehide', write);
    const unregister = platform.onCloseRequested?.(async () => write());
    return () => {
      window.removeEventListener('pagehide', write);
      unregister?.();
      write();
      setWaiting(false);
    };
  }, [platform, setWaiting]);
  return setWaiting;
}
