import { Extension } from '@tiptap/core';
import { NodeSelection, Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { scrollerFinder } from './typewriter';

type Side = 'top' | 'right' | 'bottom' | 'left';
type Sides = Record<Side, number>;
type Box = Sides;
const SIDES: readonly Side[] = ['top', 'right', 'bottom', 'left'];
/** What the editor keeps between the caret and a bare edge when it brings the caret into view. */
const EDGE_GAP = 5;

/** The scroll padding of `scroller`, in pixels per side (0 for `auto`). */
function scrollPadding(scroller: HTMLElement): Sides {
  const style = getComputedStyle(scroller);
  const padding = { top: 0, right: 0, bottom: 0, left: 0 };
  for (const side of SIDES) {
    const value = Number.parseFloat(style.getPropertyValue(`scroll-padding-${side}`));
    if (Number.isFinite(value) && value > 0) padding[side] = value;
  }
  return padding;
}

/** The selection's box on screen, as the editor itself measures it; null without layout. */
function selectionBox(view: EditorView): Box | null {
  const { selection } = view.state;
  if (selection instanceof NodeSelection) {
    const target = view.nodeDOM(selection.from);
    return target instanceof HTMLElement ? target.getBoundingClientRect() : null;
  }
  const box = view.coordsAtPos(selection.head, 1);
  // No layout (hidden or off-screen rendering): nothing to bring into view.
  return box.top === 0 && box.bottom === 0 && box.left === 0 ? null : box;
}

/** How far `scroller` must move for `box` to sit clear of its padding, as the editor computes it. */
function moveInto(box: Box, scroller: HTMLElement, padding: Sides): { x: number; y: number; view: Box } {
  const outer = scroller.getBoundingClientRect();
  // The scroller's inner box, without its scroll bars.
  const view = { top: outer.top, left: outer.left, bottom: outer.top + scroller.clientHeight, right: outer.left + scroller.clientWidth };
  let y = 0;
  let x = 0;
  if (box.top < view.top + padding.top) y = -(view.top - box.top + padding.top + EDGE_GAP);
  else if (box.bottom > view.bottom - padding.bottom)
    y = box.bottom - box.top > view.bottom - view.top ? box.top + padding.top + EDGE_GAP - view.top : box.bottom - view.bottom + padding.bottom + EDGE_GAP;
  if (box.left < view.left + padding.left) x = -(view.left - box.left + padding.left + EDGE_GAP);
  else if (box.right > view.right - padding.right) x = box.right - view.right + padding.right + EDGE_GAP;
  return { x, y, view };
}

/**
 * Brings the caret into view clear of what floats over the scroller's edges
 * (the offline notice, the focus bar). The scroller's scroll padding marks
 * it, and the browser keeps to it for the moves it scrolls itself (arrows,
 * typed text). The editor's own scrolling (each key, focus, Enter, commands)
 * is done here within the text's own scroller: the editor's walk measures
 * and reads the style of every ancestor up to the page at each key, where
 * the page around the scroller does not scroll. The walk stays for a
 * scroller that lies partly out of the window, and without a scroller.
 */
export const CaretRoom = Extension.create({
  name: 'ombrailCaretRoom',

  addProseMirrorPlugins() {
    // The editor's walk reads these objects' sides each time it runs.
    const threshold: Sides = { top: 0, right: 0, bottom: 0, left: 0 };
    const margin: Sides = { top: EDGE_GAP, right: EDGE_GAP, bottom: EDGE_GAP, left: EDGE_GAP };
    const scrollerOf = scrollerFinder();
    return [
      new Plugin({
        key: new PluginKey('ombrailCaretRoom'),
        props: {
          scrollThreshold: threshold,
          scrollMargin: margin,
          handleScrollToSelection(view) {
            const scroller = scrollerOf(view.dom);
            if (!scroller) return false;
            const padding = scrollPadding(scroller);
            for (const side of SIDES) {
              threshold[side] = padding[side];
              margin[side] = padding[side] + EDGE_GAP;
            }
            const box = selectionBox(view);
            if (!box) return true;
            const move = moveInto(box, scroller, padding);
            if (move.y) scroller.scrollTop += move.y;
            if (move.x) scroller.scrollLeft += move.x;
            // A scroller wholly in the window is all there is to scroll; else the editor walks on.
            const { view: area } = move;
            return area.top >= 0 && area.left >= 0 && area.bottom <= window.innerHeight && area.right <= window.innerWidth;
          },
        },
      }),
    ];
  },
});
