// While the writer types, the document carries the class `om-typing`, and
// the sync indicators' turn waits (the style sheet pauses it). A cycle that
// lasts shows "syncing" with its icon still: without a GPU the window
// repaints each frame of a turn, and three turning icons cost the page as
// much as the keys themselves.
import { useCallback, useEffect, useRef } from 'react';

export const TYPING_CLASS = 'om-typing';
/** Without a key for this long, the writer is no longer typing. */
export const TYPING_QUIET_MS = 1500;

/**
 * A stable callback to call at each of the writer's own changes. A burst
 * touches the page's root once (setting its class again, even unchanged, is
 * a change of the page the engine looks into) and keeps one timer: a change
 * only notes its moment, and the timer waits again for what is left of the
 * quiet when it fires.
 */
export function useTypingMark(): () => void {
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const last = useRef(0);
  const end = useCallback(() => {
    clearTimeout(timer.current);
    timer.current = undefined;
    document.documentElement.classList.remove(TYPING_CLASS);
  }, []);
  useEffect(() => end, [end]);
  return useCallback(() => {
    last.current = Date.now();
    if (timer.current !== undefined) return;
    document.documentElement.classList.add(TYPING_CLASS);
    const wait = (ms: number) => {
      timer.current = setTimeout(() => {
        const left = last.current + TYPING_QUIET_MS - Date.now();
        if (left > 0) wait(left);
        else end();
      }, ms);
    };
    wait(TYPING_QUIET_MS);
  }, [end]);
}
