import { Mark } from '@tiptap/core';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    smallCaps: {
      setSmallCaps: () => ReturnType;
      toggleSmallCaps: () => ReturnType;
      unsetSmallCaps: () => ReturnType;
    };
    highlight: {
      setHighlight: () => ReturnType;
      toggleHighlight: () => ReturnType;
      unsetHighlight: () => ReturnType;
    };
  }
}

const SMALL_CAPS_VARIANTS = new Set(['all-small-caps', 'small-caps']);

export const SmallCaps = Mark.create({
  name: 'smallCaps',

  parseHTML() {
    return [
      { tag: 'span.om-smallcaps' },
      {
        style: 'font-variant-caps',
        getAttrs: (value) => (SMALL_CAPS_VARIANTS.has(String(value).trim().toLowerCase()) ? null : false),
      },
      {
        style: 'font-variant',
        getAttrs: (value) => (String(value).trim().toLowerCase() === 'small-caps' ? null : false),
      },
    ];
  },

  renderHTML() {
    return ['span', { class: 'om-smallcaps' }, 0];
  },

  addCommands() {
    return {
      setSmallCaps: () => ({ commands }) => commands.setMark(this.name),
      toggleSmallCaps: () => ({ commands }) => commands.toggleMark(this.name),
      unsetSmallCaps: () => ({ commands }) => commands.unsetMark(this.name),
    };
  },
});

/** The writer's highlighter (not a comment highlight, which is a decoration). */
export const Highlight = Mark.create({
  name: 'highlight',

  parseHTML() {
    return [{ tag: 'mark' }];
  },

  renderHTML() {
    return ['mark', { class: 'om-ms-mark' }, 0];
  },

  addCommands() {
    return {
      setHighlight: () => ({ commands }) => commands.setMark(this.name),
      toggleHighlight: () => ({ commands }) => commands.toggleMark(this.name),
      unsetHighlight: () => ({ commands }) => commands.unsetMark(this.name),
    };
  },

  addKeyboardShortcuts() {
    return { 'Mod-Shift-h': () => this.editor.commands.toggleHighlight() };
  },
});
