import type { NodeType } from '@tiptap/pm/model';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import { AddMarkStep, ReplaceStep, ReplaceAroundStep } from '@tiptap/pm/transform';
import { trackChangesKey } from './track-changes/marks';

function insertsNodeOf(tr: Transaction, type: NodeType): boolean {
  return tr.steps.some((step) => {
    if (!(step instanceof ReplaceStep || step instanceof ReplaceAroundStep)) return false;
    let found = false;
    step.slice.content.descendants((node) => {
      if (node.type === type) found = true;
      return !found;
    });
    return found;
  });
}

function mayHaveMarkedAtom(tr: Transaction, type: NodeType): boolean {
  if (!tr.docChanged || tr.getMeta(trackChangesKey)) return false;
  return tr.steps.some((step) => step instanceof AddMarkStep) || insertsNodeOf(tr, type);
}

/**
 * The Yjs binding does not carry marks of inline nodes, so a mark on a
 * footnote or a mention would exist on one device only. This step takes every
 * mark off every node of the type, but looks at the document only after a
 * mark was added or such a node came in: ordinary typing costs nothing.
 */
export function stripAtomMarks(name: string): Plugin {
  return new Plugin({
    key: new PluginKey(`${name}Marks`),
    appendTransaction(transactions, _old, state) {
      const type = state.schema.nodes[name];
      if (!type || !transactions.some((tr) => mayHaveMarkedAtom(tr, type))) return null;
      const tr = state.tr;
      state.doc.descendants((node, pos) => {
        if (node.type === type) {
          for (const mark of node.marks) tr.removeNodeMark(pos, mark);
        }
        // Blocks are walked; inline content is looked at, never descended.
        return !node.isInline;
      });
      return tr.docChanged ? tr : null;
    },
  });
}
