import type { SlashCommandId } from '@ombrail/ui';
import { Extension, type Editor, type Range } from '@tiptap/core';
import { PluginKey } from '@tiptap/pm/state';
import { Suggestion, type SuggestionOptions } from '@tiptap/suggestion';
import { TRIGGER_PREFIXES, findTriggerMatch, triggerAllowed } from './trigger';

/** The blocks offered after "/": the menu's own identifiers. */
export type SlashItemId = SlashCommandId;

export interface SlashItem {
  id: SlashItemId;
  keywords: readonly string[];
}

/** A chosen item; `text` is the footnote's text, asked for by the menu. */
export interface SlashSelection {
  id: SlashItemId;
  text?: string;
}

/** The renderer of the "/" menu (the suggestion utility's `render`). */
export type SlashMenu = NonNullable<SuggestionOptions<SlashItem, SlashSelection>['render']>;

export interface SlashCommandOptions {
  render: SlashMenu | null;
}

export const SLASH_ITEMS: readonly SlashItem[] = [
  { id: 'sceneTitle', keywords: ['titre', 'scene', 'title', 'heading'] },
  { id: 'quote', keywords: ['citation', 'quote', 'exergue'] },
  { id: 'centered', keywords: ['centre', 'center', 'centered'] },
  { id: 'letter', keywords: ['lettre', 'document', 'letter'] },
  { id: 'sceneBreak', keywords: ['separateur', 'break', 'separator', 'asterisme', '***'] },
  { id: 'footnote', keywords: ['note', 'footnote', 'renvoi'] },
];

function normalize(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().trim();
}

/** The items whose identifier or a keyword starts with the query ("sép" finds the separator). */
export function filterSlashItems(query: string): SlashItem[] {
  const wanted = normalize(typeof query === 'string' ? query : '');
  if (wanted === '') return [...SLASH_ITEMS];
  return SLASH_ITEMS.filter(
    (item) => normalize(item.id).startsWith(wanted) || item.keywords.some((k) => normalize(k).startsWith(wanted)),
  );
}

/** Erases "/query" and applies the chosen item. */
export function runSlashItem(editor: Editor, range: Range, selection: SlashSelection): boolean {
  const chain = editor.chain().focus().deleteRange(range);
  switch (selection.id) {
    case 'sceneBreak':
      return chain.insertSceneBreak().run();
    case 'footnote': {
      const text = typeof selection.text === 'string' ? selection.text.trim() : '';
      return text === '' ? chain.run() : chain.insertFootnote(text).run();
    }
    default:
      return chain.setParagraphStyle(selection.id).run();
  }
}

export const slashKey = new PluginKey('ombrailSlash');

export const SlashCommand = Extension.create<SlashCommandOptions>({
  name: 'ombrailSlash',

  addOptions() {
    return { render: null };
  },

  addProseMirrorPlugins() {
    if (!this.options.render) return [];
    return [
      Suggestion<SlashItem, SlashSelection>({
        editor: this.editor,
        pluginKey: slashKey,
        char: '/',
        allowSpaces: false,
        allowedPrefixes: TRIGGER_PREFIXES,
        findSuggestionMatch: findTriggerMatch,
        allow: ({ state, range }) => {
          if (!triggerAllowed(state, range.from)) return false;
          // "/" at the start of a paragraph only when nothing follows the query.
          const $from = state.doc.resolve(range.from);
          return $from.parentOffset !== 0 || range.to === $from.end();
        },
        items: ({ query }) => filterSlashItems(query),
        command: ({ editor, range, props }) => {
          runSlashItem(editor, range, props);
        },
        render: this.options.render,
      }),
    ];
  },
});
