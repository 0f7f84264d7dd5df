import { Node } from '@tiptap/core';
import { stripAtomMarks } from './atom-marks';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    footnote: {
      /** Inserts a footnote carrying the trimmed text; refused for an empty text. */
      insertFootnote: (text: string) => ReturnType;
    };
  }
}

// Notes are numbered by a style-sheet counter only, so their numbers follow
// document order and nothing is computed while typing.
export const Footnote = Node.create({
  name: 'footnote',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,
  draggable: false,

  addAttributes() {
    return {
      text: {
        default: '',
        parseHTML: (element: HTMLElement) => element.getAttribute('data-footnote') ?? '',
        rendered: false,
      },
    };
  },

  parseHTML() {
    return [{ tag: 'sup[data-footnote]' }];
  },

  renderHTML({ node }) {
    const text = String(node.attrs.text ?? '');
    return ['sup', { class: 'om-fn', role: 'doc-noteref', 'data-footnote': text, title: text, 'aria-label': text }];
  },

  // A note's text never counts in the scene's text.
  renderText() {
    return '';
  },

  addCommands() {
    return {
      insertFootnote:
        (text) =>
        ({ commands }) => {
          const trimmed = typeof text === 'string' ? text.trim() : '';
          if (trimmed === '') return false;
          return commands.insertContent({ type: this.name, attrs: { text: trimmed } });
        },
    };
  },

  addProseMirrorPlugins() {
    return [stripAtomMarks(this.name)];
  },
});
