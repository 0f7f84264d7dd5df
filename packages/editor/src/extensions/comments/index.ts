// Comment highlights: the passages that comment threads are anchored to,
// drawn as decorations (nothing is written into the text), and new threads
// on the selection. Threads live in their own replicated document, so a
// reader who may not change the text can still comment it.
import { base64ToBytes, bytesToBase64, type CommentAuthor, type CommentsDoc, type ThreadKind } from '@ombrail/core';
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { absolutePositionToRelativePosition, relativePositionToAbsolutePosition, ySyncPluginKey } from '@tiptap/y-tiptap';
import * as Y from 'yjs';
import type { CommentHighlightsOptions } from '../options';
import { isResolvable } from '../relative-position';

export const COMMENTS_REFRESH_DELAY = 400;
export const QUOTE_LENGTH = 200;

export const commentHighlightsKey = new PluginKey<DecorationSet>('ombrailComments');

export { bytesToBase64 as toBase64, base64ToBytes as fromBase64 };

function binding(state: EditorState) {
  const sync = ySyncPluginKey.getState(state);
  return sync?.binding && sync.type && sync.doc ? sync : null;
}

/** The anchor text of an editor position; null without the binding. */
export function encodeAnchor(state: EditorState, position: number): string | null {
  const sync = binding(state);
  if (!sync) return null;
  try {
    const relative = absolutePositionToRelativePosition(position, sync.type, sync.binding.mapping);
    return bytesToBase64(Y.encodeRelativePosition(relative));
  } catch {
    // A position outside the shared text has no anchor.
    return null;
  }
}

/** The editor position of an anchor; null when it cannot be placed in the text. */
export function decodeAnchor(state: EditorState, anchor: string): number | null {
  const sync = binding(state);
  if (!sync || typeof anchor !== 'string' || anchor === '') return null;
  try {
    const relative = Y.decodeRelativePosition(base64ToBytes(anchor));
    if (!isResolvable(sync.doc, relative)) return null;
    const position = relativePositionToAbsolutePosition(sync.doc, sync.type, relative, sync.binding.mapping);
    return position === null || position < 0 || position > state.doc.content.size ? null : position;
  } catch {
    // An anchor that no longer resolves is shown detached.
    return null;
  }
}

/** The highlights of the unresolved threads, the active one marked. */
export function buildHighlights(
  state: EditorState,
  comments: CommentsDoc | null | undefined,
  activeThreadId: string | null | undefined,
): DecorationSet {
  if (!comments) return DecorationSet.empty;
  const size = state.doc.content.size;
  const decorations: Decoration[] = [];
  for (const thread of comments.threads({ resolved: false })) {
    const start = decodeAnchor(state, thread.anchor.start);
    const end = decodeAnchor(state, thread.anchor.end);
    if (start === null || end === null) continue;
    const from = Math.max(0, Math.min(start, end));
    const to = Math.min(size, Math.max(start, end));
    if (from >= to) continue;
    const active = thread.id === activeThreadId;
    decorations.push(
      Decoration.inline(
        from,
        to,
        { nodeName: 'mark', class: active ? 'om-hl om-hl--active' : 'om-hl', 'data-thread-id': thread.id },
        { threadId: thread.id },
      ),
    );
  }
  return DecorationSet.create(state.doc, decorations);
}

/** Rebuilds the highlights from the anchors (not added to the history). */
export function refreshHighlights(view: EditorView): void {
  if (view.isDestroyed) return;
  view.dispatch(view.state.tr.setMeta(commentHighlightsKey, { refresh: true }).setMeta('addToHistory', false));
}

export interface NewThreadInput {
  kind: ThreadKind;
  text: string;
  author: CommentAuthor;
  mentions?: readonly string[];
}

/** The selected text as one line, cut to its first 200 characters. */
function quoteOf(state: EditorState): string {
  const { from, to } = state.selection;
  const text = state.doc.textBetween(from, to, ' ', ' ').replace(/\s+/g, ' ').trim();
  return Array.from(text).slice(0, QUOTE_LENGTH).join('');
}

/** Creates a thread on the selection and answers its id, or null. */
export function addThreadOnSelection(
  state: EditorState,
  comments: CommentsDoc | null | undefined,
  input: NewThreadInput,
): string | null {
  if (!comments || state.selection.empty) return null;
  const start = encodeAnchor(state, state.selection.from);
  const end = encodeAnchor(state, state.selection.to);
  if (start === null || end === null) return null;
  return comments.add({
    kind: input.kind,
    anchor: { start, end },
    quote: quoteOf(state),
    author: input.author,
    text: input.text,
    mentions: input.mentions,
  });
}

export const CommentHighlights = Extension.create<CommentHighlightsOptions>({
  name: 'ombrailComments',

  addOptions() {
    return { comments: () => null, activeThreadId: () => null, onSelect: () => {} };
  },

  addProseMirrorPlugins() {
    const options = this.options;
    return [
      new Plugin<DecorationSet>({
        key: commentHighlightsKey,
        state: {
          init: () => DecorationSet.empty,
          apply: (tr, set, _old, state) => {
            if (tr.getMeta(commentHighlightsKey)?.refresh) {
              return buildHighlights(state, options.comments(), options.activeThreadId());
            }
            return tr.docChanged ? set.map(tr.mapping, tr.doc) : set;
          },
        },
        props: {
          decorations: (state) => commentHighlightsKey.getState(state),
          handleDOMEvents: {
            click: (_view, event) => {
              if (!options.comments()) return false;
              const target = event.target instanceof Element ? event.target : null;
              const mark = target?.closest('mark.om-hl');
              options.onSelect(mark?.getAttribute('data-thread-id') ?? null);
              return false;
            },
          },
        },
        // The binding's relative positions are current only after its update:
        // while typing the mapped highlights stay, and they are rebuilt from
        // the anchors once the text has been still for a moment. A text with
        // nothing drawn and no open thread has nothing to rebuild: the rebuild
        // is a whole transaction, and each pause in the typing would pay it.
        //
        // Plug-ins installed on the open editor (collaborators' carets) make
        // every plug-in view anew, and the binding's new view redraws the whole
        // text from the replicated document before this view exists to see it:
        // the mapped highlights are gone with the old text. So a new view
        // rebuilds them too.
        view: (created) => {
          let timer: ReturnType<typeof setTimeout> | undefined;
          const rebuildSoon = (view: EditorView) => {
            const comments = options.comments();
            if (!comments) return;
            const drawn = commentHighlightsKey.getState(view.state);
            if ((drawn === undefined || drawn === DecorationSet.empty) && comments.threads({ resolved: false }).length === 0) return;
            clearTimeout(timer);
            timer = setTimeout(() => refreshHighlights(view), COMMENTS_REFRESH_DELAY);
          };
          rebuildSoon(created);
          return {
            update: (view, previous) => {
              if (view.state.doc !== previous.doc) rebuildSoon(view);
            },
            destroy: () => clearTimeout(timer),
          };
        },
      }),
    ];
  },
});
