import { autoUpdate, computePosition, flip, offset, shift, type Placement, type ReferenceElement, type Strategy } from '@floating-ui/dom';
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';

export type { Placement as FloatingPlacement } from '@floating-ui/dom';

/** Something a box floats against: an element, or a bare box on the screen (the caret's line). */
export type FloatingAnchor = ReferenceElement;

export interface FloatingOptions {
  /** The anchor's side, then the edge the box lines up with. */
  placement?: Placement;
  /** Between the anchor and the box, and the least margin kept from the window's edges. */
  gap?: number;
  /** `fixed` for a box at the screen's top level; `absolute` for one beside its anchor in the flow. */
  strategy?: Strategy;
}

export interface Floating<T extends HTMLElement> {
  /** For the floating box itself: the element measured and placed. */
  ref: (element: T | null) => void;
  style: CSSProperties;
}

/**
 * Keeps a box against its anchor while `open`: on the placement's side, on
 * the other side when there is no room there, and moved along to stay whole
 * in the window; placed again as the page scrolls, the window or either box
 * changes size, and at each drawing of the caller (a filtered list changes
 * its height). The placement is computed asynchronously, so until the first
 * one the box is transparent: never drawn at a wrong place, yet already
 * focusable, so that an opening menu can take the keyboard at once.
 */
export function useFloating<T extends HTMLElement>(
  anchor: RefObject<FloatingAnchor | null>,
  open: boolean,
  { placement = 'bottom-start', gap = 4, strategy = 'fixed' }: FloatingOptions = {},
): Floating<T> {
  const [box, setBox] = useState<T | null>(null);
  const [place, setPlace] = useState<{ x: number; y: number } | null>(null);
  const update = useRef<(() => void) | null>(null);

  useLayoutEffect(() => {
    const reference = anchor.current;
    if (!open || reference === null || box === null) return undefined;
    let alive = true;
    const middleware = [offset(gap), flip({ padding: gap }), shift({ padding: gap })];
    const place = () => {
      void computePosition(reference, box, { placement, strategy, middleware }).then(({ x, y }) => {
        if (alive) setPlace((was) => (was !== null && was.x === x && was.y === y ? was : { x, y }));
      });
    };
    update.current = place;
    const stop = autoUpdate(reference, box, place);
    return () => {
      alive = false;
      update.current = null;
      stop();
      setPlace(null);
    };
  }, [anchor, open, box, placement, gap, strategy]);

  // Each drawing may have changed what the box holds, or where a bare anchor is.
  useLayoutEffect(() => update.current?.());

  const placed = open && place !== null;
  return {
    ref: setBox,
    style: placed ? { position: strategy, top: place.y, left: place.x } : { position: strategy, top: 0, left: 0, opacity: 0 },
  };
}

/**
 * Puts what floats over the page (menus, dialogs) at the root of the screen
 * that `anchor` lies in: a scroller that contains its own layout would
 * otherwise hold fixed elements inside its box and clip them.
 */
export function FloatingLayer({ anchor, children }: { anchor: RefObject<Element | null>; children: ReactNode }) {
  const [layer, setLayer] = useState<Element | null>(null);
  const resolve = () => {
    if (anchor.current !== null) setLayer(anchor.current.closest('.om-root') ?? document.body);
  };
  useLayoutEffect(resolve, [anchor]);
  // An anchor that wraps the layer gets its element only after the layer's
  // layout effects have run; by the passive effects it is there.
  useEffect(resolve, [anchor]);
  return layer ? createPortal(children, layer) : null;
}
