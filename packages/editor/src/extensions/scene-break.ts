import { InputRule, Node, canInsertNode } from '@tiptap/core';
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
              const { $to } = tr.selection;
              if ($to.nodeAfter?.isTextblock) {
                tr.setSelection(TextSelection.create(tr.doc, $to.pos + 1));
              } else {
                const at = $to.nodeAfter ? $to.pos : $to.end();
                tr.insert(at, state.schema.nodes.paragraph!.create());
                tr.setSelection(TextSelection.create(tr.doc, at + 1));
              }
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
          const paragraph = $start.parent;
          if (paragraph.type.name !== 'paragraph' || $start.parentOffset !== 0) return null;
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
