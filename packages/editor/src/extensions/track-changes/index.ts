import { Extension, getText, getTextSerializersFromSchema, type Editor } from '@tiptap/core';
import { Fragment, Slice, type Mark, type Node as PmNode } from '@tiptap/pm/model';
import { Plugin, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Transform } from '@tiptap/pm/transform';
import type { RevisionAuthor, TrackChangesOptions } from '../options';
import { DELETION, INSERTION, trackChangesKey } from './marks';
import { trackBatch } from './tracker';

/** The node types' plain-text renderings, by name. */
export type TextSerializers = ReturnType<typeof getTextSerializersFromSchema>;

export type ChangeKind = typeof INSERTION | typeof DELETION;

export interface TrackedChange {
  id: string;
  kind: ChangeKind;
  /** The revision's text in document order. */
  text: string;
  author: RevisionAuthor;
  date: number;
}

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    ombrailTrackChanges: {
      /** Accepts or rejects the listed revisions, or all of them; false when there is nothing to resolve. */
      resolveChanges: (accept: boolean, ids?: readonly string[]) => ReturnType;
    };
  }
}

const isRevisionKind = (name: string): name is ChangeKind => name === INSERTION || name === DELETION;

/** One entry per kind and revision id, in order of first appearance. */
export function collectChanges(doc: PmNode): TrackedChange[] {
  const byKey = new Map<string, TrackedChange>();
  doc.descendants((node) => {
    if (!node.isText) return true;
    for (const mark of node.marks) {
      const kind = mark.type.name;
      if (!isRevisionKind(kind)) continue;
      const id = String(mark.attrs.id ?? '');
      const key = `${kind}\u0000${id}`;
      const entry = byKey.get(key);
      if (entry) entry.text += node.text;
      else {
        byKey.set(key, {
          id,
          kind,
          text: node.text ?? '',
          author: { id: String(mark.attrs.authorId ?? ''), name: String(mark.attrs.authorName ?? '') },
          date: Number(mark.attrs.date) || 0,
        });
      }
    }
    return false;
  });
  return [...byKey.values()];
}

/**
 * Accepting keeps inserted text and removes struck text; rejecting does the
 * reverse. The transaction stays undoable.
 */
export function resolveChanges(state: EditorState, accept: boolean, ids?: readonly string[]): Transaction | null {
  const wanted = ids ? new Set(ids) : null;
  const ranges: { from: number; to: number; kind: ChangeKind; mark: Mark }[] = [];
  state.doc.descendants((node, pos) => {
    if (!node.isText) return true;
    for (const mark of node.marks) {
      const kind = mark.type.name;
      if (!isRevisionKind(kind) || (wanted && !wanted.has(String(mark.attrs.id ?? '')))) continue;
      ranges.push({ from: pos, to: pos + node.nodeSize, kind, mark });
    }
    return false;
  });
  if (ranges.length === 0) return null;
  const tr = state.tr;
  for (let i = ranges.length - 1; i >= 0; i--) {
    const range = ranges[i]!;
    const from = tr.mapping.map(range.from, 1);
    const to = tr.mapping.map(range.to, -1);
    if (from >= to) continue;
    const removesText = accept ? range.kind === DELETION : range.kind === INSERTION;
    if (removesText) tr.delete(from, to);
    else tr.removeMark(from, to, range.mark);
  }
  tr.setMeta(trackChangesKey, true);
  return tr.docChanged ? tr : null;
}

/** The document's plain text without the struck text. */
export function textWithoutDeletions(editor: Editor, blockSeparator: string): string {
  return docTextWithoutDeletions(editor.state.doc, blockSeparator);
}

/**
 * A document's (or a lone block's) plain text without the struck text, as
 * the editor gives its text; `textSerializers` are the schema's, given by a
 * caller that reads many blocks.
 */
export function docTextWithoutDeletions(
  doc: PmNode,
  blockSeparator: string,
  textSerializers: TextSerializers = getTextSerializersFromSchema(doc.type.schema),
): string {
  const deletion = doc.type.schema.marks[DELETION];
  const struck: [number, number][] = [];
  if (deletion) {
    doc.descendants((node, pos) => {
      if (!node.isText) return true;
      if (deletion.isInSet(node.marks)) struck.push([pos, pos + node.nodeSize]);
      return false;
    });
  }
  if (struck.length === 0) return getText(doc, { blockSeparator, textSerializers });
  const tr = new Transform(doc);
  for (let i = struck.length - 1; i >= 0; i--) tr.delete(struck[i]![0], struck[i]![1]);
  return getText(tr.doc, { blockSeparator, textSerializers });
}

/**
 * Completes every local transaction while tracking is on. Whether it is on
 * and who the author is are read at every transaction, so switching never
 * rebuilds the editor.
 */
export const TrackChanges = Extension.create<TrackChangesOptions>({
  name: 'ombrailTrackChanges',

  addOptions() {
    return { isEnabled: () => false, author: () => ({ id: '', name: '' }) };
  },

  addCommands() {
    return {
      resolveChanges:
        (accept, ids) =>
        ({ state, dispatch }) => {
          const tr = resolveChanges(state, accept, ids);
          if (!tr) return false;
          dispatch?.(tr);
          return true;
        },
    };
  },

  addProseMirrorPlugins() {
    const options = this.options;
    const editor = this.editor;
    return [
      new Plugin({
        key: trackChangesKey,
        appendTransaction: (transactions, oldState, newState) =>
          trackBatch(transactions, oldState, newState, {
            enabled: options.isEnabled(),
            author: options.author(),
            composing: editor.view?.composing ?? false,
          }),
        props: {
          // Revision marks name their authors: pasted ones would credit a
          // change to someone who never made it. Tracking then marks the
          // paste as the paster's own insertion.
          transformPasted: (slice) => withoutRevisions(slice),
          handleDOMEvents: {
            // The caret marks held back during the composition follow now.
            compositionend: (view) => {
              setTimeout(() => {
                if (!view.isDestroyed) view.dispatch(view.state.tr.setMeta('addToHistory', false));
              });
              return false;
            },
          },
        },
      }),
    ];
  },
});

/** The slice with every insertion and deletion mark removed, text and other marks kept. */
export function withoutRevisions(slice: Slice): Slice {
  const strip = (fragment: Fragment): Fragment => {
    const nodes: PmNode[] = [];
    fragment.forEach((node) => {
      if (node.isLeaf) nodes.push(node.mark(node.marks.filter((mark) => mark.type.name !== INSERTION && mark.type.name !== DELETION)));
      else nodes.push(node.copy(strip(node.content)));
    });
    return Fragment.fromArray(nodes);
  };
  return new Slice(strip(slice.content), slice.openStart, slice.openEnd);
}

export { newRevisionId } from './tracker';
