import type { IconName } from '../../icons';

/** The toolbar's commands, each named after the editing command it runs. */
export type EditorCommand =
  | 'undo'
  | 'redo'
  | 'paragraphStyle'
  | 'bold'
  | 'italic'
  | 'underline'
  | 'strike'
  | 'heading'
  | 'blockquote'
  | 'bulletList'
  | 'orderedList'
  | 'footnote'
  | 'comment'
  | 'highlight'
  | 'link';

/** The commands that show a pressed state; the others are one-off actions. */
export const TOGGLE_COMMANDS: readonly EditorCommand[] = [
  'bold',
  'italic',
  'underline',
  'strike',
  'heading',
  'blockquote',
  'bulletList',
  'orderedList',
  'highlight',
];

export interface ToolbarButton {
  command: EditorCommand;
  icon: IconName;
  /** Key under `ui.editorToolbar`. */
  label: string;
  /** An accelerator ("CmdOrCtrl+B"), named for the writer's system where shown. */
  shortcut?: string;
}

const BUTTONS: Record<EditorCommand, ToolbarButton> = {
  undo: { command: 'undo', icon: 'undo-2', label: 'undo', shortcut: 'CmdOrCtrl+Z' },
  redo: { command: 'redo', icon: 'redo-2', label: 'redo', shortcut: 'CmdOrCtrl+Shift+Z' },
  paragraphStyle: { command: 'paragraphStyle', icon: 'type', label: 'paragraphStyle' },
  bold: { command: 'bold', icon: 'bold', label: 'bold', shortcut: 'CmdOrCtrl+B' },
  italic: { command: 'italic', icon: 'italic', label: 'italic', shortcut: 'CmdOrCtrl+I' },
  underline: { command: 'underline', icon: 'underline', label: 'underline', shortcut: 'CmdOrCtrl+U' },
  strike: { command: 'strike', icon: 'strikethrough', label: 'strike' },
  heading: { command: 'heading', icon: 'heading-2', label: 'heading' },
  blockquote: { command: 'blockquote', icon: 'text-quote', label: 'quote' },
  bulletList: { command: 'bulletList', icon: 'list', label: 'bulletList' },
  orderedList: { command: 'orderedList', icon: 'list-ordered', label: 'orderedList' },
  footnote: { command: 'footnote', icon: 'footprints', label: 'footnote' },
  comment: { command: 'comment', icon: 'message-square-plus', label: 'comment', shortcut: 'CmdOrCtrl+Alt+M' },
  highlight: { command: 'highlight', icon: 'highlighter', label: 'highlight' },
  link: { command: 'link', icon: 'link', label: 'link' },
};

const groups = (lists: EditorCommand[][]) => lists.map((list) => list.map((command) => BUTTONS[command]));

export const TOOLBAR_GROUPS: readonly (readonly ToolbarButton[])[] = groups([
  ['undo', 'redo'],
  ['paragraphStyle'],
  ['bold', 'italic', 'underline', 'strike'],
  ['heading', 'blockquote', 'bulletList', 'orderedList'],
  ['footnote', 'comment', 'highlight', 'link'],
]);

export const COMPACT_TOOLBAR_GROUPS: readonly (readonly ToolbarButton[])[] = groups([
  ['bold', 'italic', 'underline', 'strike'],
  ['comment', 'blockquote'],
]);

/** The editor's paragraph styles, in menu order. */
export type ParagraphStyleId = 'normal' | 'sceneTitle' | 'quote' | 'centered' | 'letter';

export const PARAGRAPH_STYLE_IDS: readonly ParagraphStyleId[] = ['normal', 'sceneTitle', 'quote', 'centered', 'letter'];

export const PARAGRAPH_STYLE_ICONS: Record<ParagraphStyleId, IconName> = {
  normal: 'pilcrow',
  sceneTitle: 'heading-2',
  quote: 'text-quote',
  centered: 'type',
  letter: 'mail',
};

export function isParagraphStyleId(value: unknown): value is ParagraphStyleId {
  return typeof value === 'string' && (PARAGRAPH_STYLE_IDS as readonly string[]).includes(value);
}

/** The blocks offered after "/", the same identifiers as the editor's slash items. */
export type SlashCommandId = 'sceneTitle' | 'quote' | 'centered' | 'letter' | 'sceneBreak' | 'footnote';

export const SLASH_COMMAND_ICONS: Record<SlashCommandId, IconName> = {
  sceneTitle: 'heading-2',
  quote: 'text-quote',
  centered: 'type',
  letter: 'mail',
  sceneBreak: 'more-horizontal',
  footnote: 'footprints',
};

export const SLASH_COMMAND_IDS = Object.keys(SLASH_COMMAND_ICONS) as SlashCommandId[];

/** The identifier of a list's option, pointed at by `aria-activedescendant`. */
export function slashOptionId(listId: string, index: number): string {
  return `${listId}-${index}`;
}

/** A clock text "mm:ss" as minutes; a missing or unreadable part counts 0. */
export function parseClock(text: string): number {
  const [minutes, seconds] = String(text ?? '').split(':').map((part) => {
    const value = Number(part.trim() === '' ? NaN : part);
    return Number.isFinite(value) ? value : 0;
  });
  return (minutes ?? 0) + (seconds ?? 0) / 60;
}
