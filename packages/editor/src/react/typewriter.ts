import { Extension } from '@tiptap/core';
import { NodeSelection, Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';

export const typewriterKey = new PluginKey<DecorationSet>('ombrailTypewriter');
export const CURRENT_CLASS = 'om-ms-current';
/** A caret this close to the middle of the writing area stays where it is. */
export const TYPEWRITER_TOLERANCE = 8;

export interface TypewriterOptions {
  isEnabled: () => boolean;
}

/** The top-level block holding the selection's head, marked as the current one. */
function currentBlock(state: EditorState, enabled: boolean): DecorationSet {
  if (!enabled || state.doc.childCount === 0) return DecorationSet.empty;
  const { selection } = state;
  let from: number;
  if (selection instanceof NodeSelection && selection.$from.depth === 0) {
    from = selection.from;
  } else {
    const $head = selection.$head;
    if ($head.depth >= 1) from = $head.before(1);
    else {
      const index = Math.min($head.index(0), state.doc.childCount - 1);
      from = 0;
      for (let i = 0; i < index; i++) from += state.doc.child(i).nodeSize;
    }
  }
  const node = state.doc.nodeAt(from);
  if (!node) return DecorationSet.empty;
  return DecorationSet.create(state.doc, [Decoration.node(from, from + node.nodeSize, { class: CURRENT_CLASS })]);
}

/** The nearest ancestor that scrolls vertically: the text's scroller. */
export function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return null;
}

/**
 * The text's scroller, found once and again only once it no longer holds the
 * text: looking for it reads the style of each ancestor, which a key need not
 * pay for.
 */
export function scrollerFinder(): (text: HTMLElement) => HTMLElement | null {
  let scroller: HTMLElement | null = null;
  return (text) => {
    if (!scroller?.contains(text)) scroller = scrollingAncestor(text);
    return scroller;
  };
}

/**
 * Scrolls so that the caret line sits in the middle of the writing area
 * (`area`, else the window): smoothly when the caret was moved, at once when
 * the text changed under it (or the writer prefers reduced motion). A smooth
 * scroll redraws the whole writing area at each of its frames, and a line
 * typed at speed would have the keys that follow wait for all of them.
 */
export function centreCaret(view: EditorView, area: HTMLElement | null, textChanged = false): void {
  let caret: { top: number; bottom: number; left: number };
  try {
    caret = view.coordsAtPos(view.state.selection.head);
  } catch {
    // No position to read (the view is not laid out): nothing to centre.
    return;
  }
  // No layout (hidden or off-screen rendering): nothing to centre.
  if (caret.top === 0 && caret.bottom === 0 && caret.left === 0) return;
  const middle = area ? area.getBoundingClientRect().top + area.clientHeight / 2 : window.innerHeight / 2;
  const offset = (caret.top + caret.bottom) / 2 - middle;
  if (Math.abs(offset) < TYPEWRITER_TOLERANCE) return;
  const reduced = typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
  (area ?? window).scrollBy({ top: offset, behavior: reduced || textChanged ? 'instant' : 'smooth' });
}

/** Typewriter mode: the current block marked, the caret line kept in the middle. */
export const Typewriter = Extension.create<TypewriterOptions>({
  name: 'ombrailTypewriter',

  addOptions() {
    return { isEnabled: () => false };
  },

  addProseMirrorPlugins() {
    const options = this.options;
    return [
      new Plugin<DecorationSet>({
        key: typewriterKey,
        state: {
          init: (_config, state) => currentBlock(state, options.isEnabled()),
          apply: (tr, set, _old, state) =>
            tr.docChanged || tr.selectionSet || tr.getMeta(typewriterKey) !== undefined ? currentBlock(state, options.isEnabled()) : set,
        },
        props: { decorations: (state) => typewriterKey.getState(state) },
        view: () => {
          let frame: number | undefined;
          // Whether the text changed since the last centring: the frame's one scroll is then at once.
          let textChanged = false;
          const scroller = scrollerFinder();
          const cancel = () => {
            if (frame !== undefined) cancelAnimationFrame(frame);
            frame = undefined;
          };
          return {
            update: (view, previous) => {
              if (previous.doc === view.state.doc && previous.selection.eq(view.state.selection)) return;
              if (!options.isEnabled() || !view.hasFocus()) return;
              textChanged ||= previous.doc !== view.state.doc;
              cancel();
              frame = requestAnimationFrame(() => {
                frame = undefined;
                const changed = textChanged;
                textChanged = false;
                if (!view.isDestroyed) centreCaret(view, scroller(view.dom), changed);
              });
            },
            destroy: cancel,
          };
        },
      }),
    ];
  },
});
