import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';

/** Below this many displayed rows every row is drawn. */
export const WINDOW_FROM = 150;
/** Rows drawn beyond each edge of the view, so that a short scroll shows rows already there. */
const OVERSCAN = 30;

/** The displayed rows drawn, [from, to), the height of one row, and the list's padding (top and bottom together). */
export interface RowWindow {
  from: number;
  to: number;
  rowHeight: number;
  padding: number;
}

/**
 * The height of a list of `count` rows drawn through `rows`: the list holds it
 * itself, whichever rows and gaps are there. When rows with their icons (SVG)
 * come into a size container (the screen's root is one), WebKit lays the
 * container out in the middle of its style update, the old rows gone and the
 * new ones not yet built: a list that owed its height to its children alone
 * was short for that moment, and its scroll box went back to the top.
 */
export const windowHeight = (rows: RowWindow, count: number): number => count * rows.rowHeight + rows.padding;

/** The nearest ancestor that scrolls, or null when the page itself does. */
function scrollParent(element: Element): HTMLElement | null {
  for (let at = element.parentElement; at !== null && at !== document.body && at !== document.documentElement; at = at.parentElement) {
    const overflow = getComputedStyle(at).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return at;
  }
  return null;
}

/**
 * The rows of a long list worth drawing: those in and near the view of its
 * scrolling container. Laying out and reconciling thousands of rows on every
 * change costs more than a frame, so beyond `WINDOW_FROM` rows the list draws
 * a window and stands in for the rest with gaps of the same height. Null: draw
 * every row (a short list, or one not laid out, whose rows have no height).
 * The view is read on scrolls and resizes only, never during a commit.
 */
export function useRowWindow(list: RefObject<HTMLElement | null>, count: number): RowWindow | null {
  const [drawnRows, setDrawnRows] = useState<RowWindow | null>(null);
  const counted = useRef(count);
  counted.current = count;
  const long = count > WINDOW_FROM;

  const measure = useRef<() => void>(() => undefined);
  measure.current = () => {
    const ul = list.current;
    const total = counted.current;
    if (ul === null || total <= WINDOW_FROM) return setDrawnRows(null);
    const row = ul.querySelector<HTMLElement>('[role="treeitem"]');
    const rowHeight = row?.offsetHeight ?? 0;
    // Hidden (no height): the rows drawn stay as they are until the binder shows again.
    if (rowHeight <= 0) return;
    const scroller = scrollParent(ul);
    const view = scroller?.getBoundingClientRect() ?? { top: 0, bottom: window.innerHeight };
    const style = getComputedStyle(ul);
    const paddingTop = parseFloat(style.paddingTop) || 0;
    const padding = paddingTop + (parseFloat(style.paddingBottom) || 0);
    const rowsTop = ul.getBoundingClientRect().top + paddingTop;
    const first = Math.max(0, Math.floor((view.top - rowsTop) / rowHeight));
    const last = Math.min(total, Math.max(first, Math.ceil((view.bottom - rowsTop) / rowHeight)));
    setDrawnRows((was) =>
      was !== null && was.rowHeight === rowHeight && was.padding === padding && was.from <= first && was.to >= last
        ? was
        : { from: Math.max(0, first - OVERSCAN), to: Math.min(total, last + OVERSCAN), rowHeight, padding },
    );
  };

  // Measured once the rows are there, before the first paint.
  useLayoutEffect(() => {
    if (long) measure.current();
    else setDrawnRows(null);
  }, [long]);

  useEffect(() => {
    const ul = list.current;
    if (!long || ul === null) return;
    const scroller = scrollParent(ul);
    const update = () => measure.current();
    const target: HTMLElement | Window = scroller ?? window;
    target.addEventListener('scroll', update, { passive: true });
    window.addEventListener('resize', update);
    // A binder shown after being hidden gets its size here.
    const resize = typeof ResizeObserver === 'undefined' || scroller === null ? null : new ResizeObserver(update);
    resize?.observe(scroller!);
    return () => {
      target.removeEventListener('scroll', update);
      window.removeEventListener('resize', update);
      resize?.disconnect();
    };
  }, [list, long]);

  return drawnRows;
}
