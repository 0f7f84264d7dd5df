import { isParagraphStyleId, PARAGRAPH_STYLE_IDS, type ParagraphStyleId } from '@ombrail/ui';
import { Extension } from '@tiptap/core';

// The styles are the toolbar's: one list, kept by the interface package.
export const PARAGRAPH_STYLES = PARAGRAPH_STYLE_IDS;
export type ParagraphStyle = ParagraphStyleId;

/** The manuscript class of each style; a normal paragraph has none. */
export const PARAGRAPH_STYLE_CLASSES: Readonly<Record<ParagraphStyle, string | null>> = {
  normal: null,
  sceneTitle: 'om-ms-scene',
  quote: 'om-ms-quote',
  centered: 'om-ms-centered',
  letter: 'om-ms-letter',
};

export const isParagraphStyle: (value: unknown) => value is ParagraphStyle = isParagraphStyleId;

/** The HTML attributes of a paragraph of that style (none for normal or an unknown value). */
export function paragraphStyleAttributes(style: unknown): Record<string, string> {
  if (!isParagraphStyle(style) || style === 'normal') return {};
  return { 'data-style': style, class: PARAGRAPH_STYLE_CLASSES[style]! };
}

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    ombrailParagraphStyle: {
      /** Turns the text blocks of the selection into paragraphs of that style. */
      setParagraphStyle: (style: ParagraphStyle) => ReturnType;
    };
  }
}

export const ParagraphStyleExtension = Extension.create({
  name: 'ombrailParagraphStyle',

  addGlobalAttributes() {
    return [
      {
        types: ['paragraph'],
        attributes: {
          style: {
            default: 'normal',
            keepOnSplit: true,
            parseHTML: (element: HTMLElement) => {
              const style = element.getAttribute('data-style');
              return isParagraphStyle(style) ? style : 'normal';
            },
            renderHTML: (attributes: Record<string, unknown>) => paragraphStyleAttributes(attributes.style),
          },
        },
      },
    ];
  },

  addCommands() {
    return {
      setParagraphStyle:
        (style) =>
        ({ commands }) =>
          isParagraphStyle(style) && commands.setNode('paragraph', { style }),
    };
  },

  addKeyboardShortcuts() {
    return {
      // At the very end of a scene title the next line is ordinary text;
      // anywhere else Enter keeps the style on both halves.
      Enter: ({ editor }) => {
        const { selection } = editor.state;
        const { $from, empty } = selection;
        if (!empty || $from.parent.type.name !== 'paragraph') return false;
        if ($from.parent.attrs.style !== 'sceneTitle') return false;
        if ($from.parentOffset !== $from.parent.content.size) return false;
        return editor.chain().splitBlock().updateAttributes('paragraph', { style: 'normal' }).run();
      },
    };
  },
});
