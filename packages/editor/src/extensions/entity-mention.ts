import { isId } from '@ombrail/core';
import { Extension, Node, type Editor, type Range } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { NodeSelection, Plugin, PluginKey } from '@tiptap/pm/state';
import { Suggestion, type SuggestionOptions } from '@tiptap/suggestion';
import { stripAtomMarks } from './atom-marks';
import { TRIGGER_PREFIXES, findTriggerMatch, triggerAllowed } from './trigger';

export const MENTION_NAME = 'entityMention';

// An entity id is one of ours. Anything else (pasted HTML, another device)
// is kept in the text but never opened nor reported.
export const isEntityId = isId;

/** An entity offered by the "@" and "[[" lists. */
export interface MentionItem {
  id: string;
  name: string;
  icon?: string;
  templateName?: string;
}

/** The renderer shared by the "@" and "[[" lists (the suggestion utility's `render`). */
export type MentionMenuRenderer = NonNullable<SuggestionOptions<MentionItem, MentionItem>['render']>;

export interface EntityMentionsOptions {
  render: MentionMenuRenderer | null;
  /** Read at each keystroke: mentions are off while it answers false. */
  isEnabled: () => boolean;
  /** Entities for a query, at once or later; only the latest query's answer is shown. */
  search: (query: string) => MentionItem[] | Promise<MentionItem[]>;
  open: (entityId: string) => void;
}

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    entityMention: {
      /** Inserts a mention and a plain space in place of the range, or of the selection. */
      insertEntityMention: (entity: { id: string; label: string }, range?: Range) => ReturnType;
    };
  }
}

export const EntityMention = Node.create({
  name: MENTION_NAME,
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,
  draggable: false,

  addAttributes() {
    return {
      entityId: {
        default: '',
        parseHTML: (element: HTMLElement) => {
          const id = element.getAttribute('data-entity-id');
          return isEntityId(id) ? id : '';
        },
        rendered: false,
      },
      label: {
        default: '',
        parseHTML: (element: HTMLElement) => element.textContent ?? '',
        rendered: false,
      },
    };
  },

  parseHTML() {
    return [{ tag: 'span.om-mention[data-entity-id]' }];
  },

  renderHTML({ node }) {
    return [
      'span',
      { class: 'om-mention', 'data-entity-id': String(node.attrs.entityId ?? ''), role: 'link', tabindex: '-1' },
      String(node.attrs.label ?? ''),
    ];
  },

  renderText({ node }) {
    return String(node.attrs.label ?? '');
  },

  addCommands() {
    return {
      insertEntityMention:
        (entity, range) =>
        ({ commands, state }) => {
          const at = range ?? { from: state.selection.from, to: state.selection.to };
          return commands.insertContentAt(at, [
            { type: this.name, attrs: { entityId: String(entity.id), label: String(entity.label) } },
            { type: 'text', text: ' ' },
          ]);
        },
    };
  },

  addProseMirrorPlugins() {
    return [stripAtomMarks(this.name)];
  },
});

/** The entity ids mentioned in the text, in text order, each once. */
export function mentionIds(doc: PmNode): string[] {
  const ids = new Set<string>();
  doc.descendants((node) => {
    if (node.type.name === MENTION_NAME && isEntityId(node.attrs.entityId)) ids.add(node.attrs.entityId);
    return !node.isInline;
  });
  return [...ids];
}

export const mentionAtKey = new PluginKey('ombrailMentionAt');
export const mentionBracketKey = new PluginKey('ombrailMentionBracket');
export const mentionOpenKey = new PluginKey('ombrailMentionOpen');

function mentionsOptions(editor: Editor): EntityMentionsOptions | undefined {
  return editor.extensionManager.extensions.find((e) => e.name === 'ombrailEntityMentions')?.options as
    | EntityMentionsOptions
    | undefined;
}

/**
 * Starts a mention at the caret (the toolbar's link button): types "@",
 * after a space when the caret follows a word.
 */
export function startMention(editor: Editor): boolean {
  if (!editor.isEditable || mentionAtKey.getState(editor.state) === undefined) return false;
  if (!mentionsOptions(editor)?.isEnabled()) return false;
  const { $from } = editor.state.selection;
  const before = $from.nodeBefore;
  const needsSpace =
    $from.parentOffset > 0 && before?.isText === true && !TRIGGER_PREFIXES.includes(before.text!.slice(-1));
  return editor.chain().focus().insertContent(needsSpace ? ' @' : '@').run();
}

export const EntityMentions = Extension.create<EntityMentionsOptions>({
  name: 'ombrailEntityMentions',

  addOptions() {
    return { render: null, isEnabled: () => false, search: () => [], open: () => {} };
  },

  addProseMirrorPlugins() {
    const options = this.options;
    const opener = new Plugin({
      key: mentionOpenKey,
      props: {
        handleDOMEvents: {
          click: (_view, event) => {
            const target = event.target instanceof Element ? event.target.closest('.om-mention[data-entity-id]') : null;
            const id = target?.getAttribute('data-entity-id');
            if (isEntityId(id)) options.open(id);
            return false;
          },
        },
        handleKeyDown: (view, event) => {
          if (event.key !== 'Enter') return false;
          const { selection } = view.state;
          if (!(selection instanceof NodeSelection) || selection.node.type.name !== MENTION_NAME) return false;
          const id = selection.node.attrs.entityId;
          if (isEntityId(id)) options.open(id);
          return true;
        },
      },
    });
    if (!options.render) return [opener];

    const shared: Omit<SuggestionOptions<MentionItem, MentionItem>, 'editor'> = {
      allowedPrefixes: TRIGGER_PREFIXES,
      findSuggestionMatch: findTriggerMatch,
      allow: ({ state, range }) => triggerAllowed(state, range.from) && options.isEnabled(),
      items: ({ query }) => (options.isEnabled() ? options.search(query.replace(/\]+$/, '').trim()) : []),
      command: ({ editor, range, props }) => {
        editor.chain().focus().insertEntityMention({ id: props.id, label: props.name }, range).run();
      },
      render: options.render,
    };
    return [
      opener,
      Suggestion<MentionItem, MentionItem>({ ...shared, editor: this.editor, pluginKey: mentionAtKey, char: '@' }),
      Suggestion<MentionItem, MentionItem>({
        ...shared,
        editor: this.editor,
        pluginKey: mentionBracketKey,
        char: '[[',
        allowSpaces: true,
      }),
    ];
  },
});
