import { InputRule, Node, canInsertNode } from '@tiptap/core';
import type { NodeType, ResolvedPos } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';

/** The glyph a scene break shows and counts as (U+2042). */
export const SCENE_BREAK_GLYPH = '\u2042';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    sceneBreak: {
      /** Inserts a scene break and puts the caret at the start of the next text block. */
      insertSceneBreak: () => ReturnType;
    };
  }
}

// Where the break just inserted ends: the insertion leaves the caret in the
// text block that follows it, right after it, or selects it.
function positionAfterBreak($caret: ResolvedPos, type: NodeType): number | null {
  if ($caret.nodeAfter?.type === type) return $caret.pos + $caret.nodeAfter.nodeSize;
  const candidates = $caret.parent.isTextblock && $caret.depth > 0 ? [$caret.before(), $caret.pos] : [$caret.pos];
  for (const pos of candidates) {
    if ($caret.doc.resolve(pos).nodeBefore?.type === type) return pos;
  }
  return null;
}

export const SceneBreak = Node.create({
  name: 'sceneBreak',
  group: 'block',
  atom: true,
  selectable: true,
  draggable: false,

  parseHTML() {
    return [{ tag: 'p.om-ms-break', priority: 60 }, { tag: 'hr' }];
  },

  renderHTML() {
    return ['p', { class: 'om-ms-break', role: 'separator', 'data-type': 'scene-break' }, SCENE_BREAK_GLYPH];
  },

  renderText() {
    return SCENE_BREAK_GLYPH;
  },

  addCommands() {
    return {
      insertSceneBreak:
        () =>
        ({ chain, state }) => {
          if (!canInsertNode(state, this.type)) return false;
          return chain()
            .insertContent({ type: this.name })
            .command(({ tr, dispatch }) => {
              if (!dispatch) return true;
              const after = positionAfterBreak(tr.selection.$from, this.type);
              if (after === null) return true;
              const next = tr.doc.resolve(after).nodeAfter;
              if (!next?.isTextblock) tr.insert(after, state.schema.nodes.paragraph!.create());
              tr.setSelection(TextSelection.create(tr.doc, after + 1));
              tr.scrollIntoView();
              return true;
            })
            .run();
        },
    };
  },

  addInputRules() {
    return [
      new InputRule({
        // "***" or "⁂" alone in a paragraph, then Enter.
        find: /^(?:\*\*\*|\u2042)\n$/,
        handler: ({ state, range }) => {
          const $start = state.doc.resolve(range.from);
          if ($start.parent.type.name !== 'paragraph' || $start.parentOffset !== 0) return null;
          if (range.to !== $start.end()) return null;
          const container = $start.node(-1);
          const index = $start.index(-1);
          if (!container.canReplaceWith(index, index, this.type)) return null;
          // The caret maps along and stays in the emptied paragraph.
          state.tr.delete(range.from, range.to).insert($start.before(), this.type.create());
        },
      }),
    ];
  },
});
