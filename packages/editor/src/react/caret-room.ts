import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { scrollingAncestor } from './typewriter';

type Sides = { top: number; right: number; bottom: number; left: number };
const SIDES = ['top', 'right', 'bottom', 'left'] as const;
/** What the editor keeps between the caret and a bare edge when it brings the caret into view. */
const EDGE_GAP = 5;

export const caretRoomKey = new PluginKey('ombrailCaretRoom');

/** The scroll padding of the text's scroller, in pixels per side (0 for `auto` or no scroller). */
export function scrollPaddingOf(view: EditorView): Sides {
  const scroller = scrollingAncestor(view.dom);
  const style = scroller ? getComputedStyle(scroller) : null;
  const side = (name: (typeof SIDES)[number]) => {
    const value = style ? Number.parseFloat(style.getPropertyValue(`scroll-padding-${name}`)) : Number.NaN;
    return Number.isFinite(value) && value > 0 ? value : 0;
  };
  return { top: side('top'), right: side('right'), bottom: side('bottom'), left: side('left') };
}

/**
 * Brings the caret into view clear of what floats over the scroller's edges
 * (the focus bar): the editor's own scrolling counts from inside the
 * scroller's scroll padding, as the browser's scrolling does for its own moves
 * (arrows, native typing). The editor measures the caret against its edges
 * with a threshold and a margin read at each scroll; both are refreshed just
 * before it scrolls. Without padding they are the editor's defaults.
 */
export const CaretRoom = Extension.create({
  name: 'ombrailCaretRoom',

  addProseMirrorPlugins() {
    // The editor reads these objects' sides each time it scrolls to the caret.
    const threshold: Sides = { top: 0, right: 0, bottom: 0, left: 0 };
    const margin: Sides = { top: EDGE_GAP, right: EDGE_GAP, bottom: EDGE_GAP, left: EDGE_GAP };
    return [
      new Plugin({
        key: caretRoomKey,
        props: {
          scrollThreshold: threshold,
          scrollMargin: margin,
          handleScrollToSelection(view) {
            const padding = scrollPaddingOf(view);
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
