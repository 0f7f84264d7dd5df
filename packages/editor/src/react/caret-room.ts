import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { scrollingAncestor } from './typewriter';

type Side = 'top' | 'right' | 'bottom' | 'left';
type Sides = Record<Side, number>;
const SIDES: readonly Side[] = ['top', 'right', 'bottom', 'left'];
/** What the editor keeps between the caret and a bare edge when it brings the caret into view. */
const EDGE_GAP = 5;

/** The scroll padding of the text's scroller, in pixels per side (0 for `auto` or without a scroller). */
function scrollPadding(view: EditorView): Sides {
  const scroller = scrollingAncestor(view.dom);
  const style = scroller ? getComputedStyle(scroller) : null;
  const padding = { top: 0, right: 0, bottom: 0, left: 0 };
  for (const side of SIDES) {
    const value = style ? Number.parseFloat(style.getPropertyValue(`scroll-padding-${side}`)) : Number.NaN;
    if (Number.isFinite(value) && value > 0) padding[side] = value;
  }
  return padding;
}

/**
 * Brings the caret into view clear of what floats over the scroller's edges
 * (the focus bar). The scroller's scroll padding marks it, and the browser
 * keeps to it for the moves it scrolls itself (arrows, typed text); the
 * editor's own scrolling (focus, Enter, commands) measures the caret against
 * the edges with a threshold and a margin, refreshed here from that padding
 * just before each such scroll. Without padding they are the editor's defaults.
 */
export const CaretRoom = Extension.create({
  name: 'ombrailCaretRoom',

  addProseMirrorPlugins() {
    // The editor reads these objects' sides each time it scrolls to the caret.
    const threshold: Sides = { top: 0, right: 0, bottom: 0, left: 0 };
    const margin: Sides = { top: EDGE_GAP, right: EDGE_GAP, bottom: EDGE_GAP, left: EDGE_GAP };
    return [
      new Plugin({
        key: new PluginKey('ombrailCaretRoom'),
        props: {
          scrollThreshold: threshold,
          scrollMargin: margin,
          handleScrollToSelection(view) {
            const padding = scrollPadding(view);
            for (const side of SIDES) {
              threshold[side] = padding[side];
              margin[side] = padding[side] + EDGE_GAP;
            }
            // Measured only: the editor scrolls on.
            return false;
          },
        },
      }),
    ];
  },
});
