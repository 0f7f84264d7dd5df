import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';

/** The anchor's side, then the edge the box lines up with (centred when none). */
export type FloatingPlacement = 'top' | 'bottom-start' | 'bottom-end';

/** A box on the screen, in the window's coordinates. */
export interface ScreenBox {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

/**
 * Something a box floats against: an element, or a bare box on the screen
 * (the caret's line, a chart's point) read at each placement, with the
 * element it moves with when that element changes size.
 */
export type FloatingAnchor = Element | { getBoundingClientRect(): ScreenBox; contextElement?: Element };

export interface FloatingOptions {
  placement?: FloatingPlacement;
  /** Between the anchor and the box, and the least margin kept from the window's edges. */
  gap?: number;
  /** `fixed` for a box at the screen's top level; `absolute` for one beside its anchor in the flow. */
  strategy?: 'fixed' | 'absolute';
}

export interface Floating<T extends HTMLElement> {
  /** For the floating box itself: the element measured and placed. */
  ref: (element: T | null) => void;
  style: CSSProperties;
}

/** `value` within `low` and `high`; `low` wins when they cross, so a box too large keeps its top and start edges. */
const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high));

/**
 * Where a box of `size` sits against `anchor`, in the window's coordinates:
 * `gap` off the placement's side, or off the other side when only that one
 * has room, then moved along to stay whole in a window of `area` with `gap`
 * as margin. When neither side has room it goes to the roomier one and is
 * moved into the window over the anchor; a box larger than the window keeps
 * its top and start edges in view.
 */
export function floatingPlace(
  anchor: ScreenBox,
  size: { width: number; height: number },
  area: { width: number; height: number },
  placement: FloatingPlacement = 'bottom-start',
  gap = 4,
): { top: number; left: number } {
  const [side, align] = placement.split('-') as ['top' | 'bottom', 'start' | 'end' | undefined];
  const room = { bottom: area.height - anchor.bottom - 2 * gap, top: anchor.top - 2 * gap };
  const other = side === 'bottom' ? 'top' : 'bottom';
  const fits = (at: 'top' | 'bottom') => size.height <= room[at];
  const at = fits(side) ? side : fits(other) ? other : room[side] >= room[other] ? side : other;
  const top = at === 'bottom' ? anchor.bottom + gap : anchor.top - gap - size.height;
  const wanted = align === 'start' ? anchor.left : align === 'end' ? anchor.right - size.width : (anchor.left + anchor.right - size.width) / 2;
  return {
    // Against the anchor whenever a side has room, even one scrolled out of the window, so the box goes with it.
    top: fits(at) ? top : clamp(top, gap, area.height - gap - size.height),
    left: clamp(wanted, gap, area.width - gap - size.width),
  };
}

/**
 * The box's size, and where its `top: 0; left: 0` puts it on the screen: the
 * corner of what holds it, be it its offset parent in the flow, the screen, or
 * a contained ancestor that holds fixed boxes too. Measured there rather than
 * at its place, so that neither depends on the last placement.
 */
function measure(box: HTMLElement): { top: number; left: number; width: number; height: number } {
  const { top, left } = box.style;
  box.style.top = '0px';
  box.style.left = '0px';
  const at = box.getBoundingClientRect();
  box.style.top = top;
  box.style.left = left;
  return { top: at.top, left: at.left, width: at.width, height: at.height };
}

/**
 * Keeps a box against its anchor while `open`, as `floatingPlace` says:
 * placed in the commit that first draws it, before any frame, and again as the
 * page scrolls, the window or either box changes size, and at each drawing of
 * the caller (a filtered list changes its height). Until placed (no box or no
 * anchor yet) it is transparent, yet focusable, so that an opening menu can
 * take the keyboard at once.
 */
export function useFloating<T extends HTMLElement>(
  anchor: RefObject<FloatingAnchor | null>,
  open: boolean,
  { placement = 'bottom-start', gap = 4, strategy = 'fixed' }: FloatingOptions = {},
): Floating<T> {
  const [box, setBox] = useState<T | null>(null);
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);
  const update = useRef<(() => void) | null>(null);

  useLayoutEffect(() => {
    const reference = anchor.current;
    if (!open || reference === null || box === null) return undefined;
    const place = () => {
      const own = measure(box);
      const { clientWidth, clientHeight } = document.documentElement;
      const at = floatingPlace(reference.getBoundingClientRect(), own, { width: clientWidth, height: clientHeight }, placement, gap);
      const top = at.top - own.top;
      const left = at.left - own.left;
      setPlace((was) => (was !== null && was.top === top && was.left === left ? was : { top, left }));
    };
    update.current = place;
    place();
    const sizes = new ResizeObserver(place);
    sizes.observe(box);
    const watched = reference instanceof Element ? reference : reference.contextElement;
    if (watched !== undefined) sizes.observe(watched);
    const onMove = { capture: true, passive: true };
    window.addEventListener('scroll', place, onMove);
    window.addEventListener('resize', place);
    return () => {
      update.current = null;
      sizes.disconnect();
      window.removeEventListener('scroll', place, onMove);
      window.removeEventListener('resize', place);
      setPlace(null);
    };
  }, [anchor, open, box, placement, gap, strategy]);

  // Each drawing may have changed what the box holds, or where a bare anchor is.
  useLayoutEffect(() => update.current?.());

  const placed = open && place !== null;
  return {
    ref: setBox,
    style: placed ? { position: strategy, top: place.top, left: place.left } : { position: strategy, top: 0, left: 0, opacity: 0 },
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
