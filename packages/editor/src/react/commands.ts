import type { Editor } from '@tiptap/core';
import { Mark } from '@tiptap/pm/model';
import type { EditorState } from '@tiptap/pm/state';
import { TOGGLE_COMMANDS, type EditorCommand } from '@ombrail/ui';
import { isParagraphStyle, type ParagraphStyle } from '../extensions/paragraph-style';

/** Toolbar commands that no extension offers yet; shown as coming soon. */
export const UNAVAILABLE_COMMANDS: readonly EditorCommand[] = [];

type DirectCommand = Exclude<EditorCommand, 'paragraphStyle' | 'footnote' | 'comment' | 'link'>;

const DIRECT: Record<DirectCommand, { name: string; args: unknown[] }> = {
  undo: { name: 'undo', args: [] },
  redo: { name: 'redo', args: [] },
  bold: { name: 'toggleBold', args: [] },
  italic: { name: 'toggleItalic', args: [] },
  underline: { name: 'toggleUnderline', args: [] },
  strike: { name: 'toggleStrike', args: [] },
  heading: { name: 'toggleHeading', args: [{ level: 2 }] },
  blockquote: { name: 'toggleBlockquote', args: [] },
  bulletList: { name: 'toggleBulletList', args: [] },
  orderedList: { name: 'toggleOrderedList', args: [] },
  highlight: { name: 'toggleHighlight', args: [] },
};

/** Calls an editor command by name; false when no extension provides it. */
export function callCommand(editor: Editor, name: string, args: readonly unknown[] = []): boolean {
  const command = (editor.commands as unknown as Record<string, ((...a: unknown[]) => boolean) | undefined>)[name];
  return typeof command === 'function' ? command(...args) : false;
}

/**
 * Runs a toolbar command that needs no menu or dialog; false only for a
 * command outside that set.
 */
export function runDirect(editor: Editor, command: EditorCommand): boolean {
  if (!Object.hasOwn(DIRECT, command)) return false;
  const { name, args } = DIRECT[command as DirectCommand];
  editor.commands.focus();
  const done = callCommand(editor, name, args);
  if (!done && command === 'highlight' && editor.schema.marks.highlight) editor.commands.toggleMark('highlight');
  return true;
}

/** The toggling commands whose node or mark is active at the selection, in toolbar order. */
export function activeCommands(editor: Editor): EditorCommand[] {
  return TOGGLE_COMMANDS.filter((name) => editor.isActive(name));
}

/** The style of the block holding the start of the selection. */
export function currentParagraphStyle(editor: Editor): ParagraphStyle {
  const style: unknown = editor.state.selection.$from.parent.attrs.style;
  return isParagraphStyle(style) ? style : 'normal';
}

export function sameCommands(a: readonly EditorCommand[], b: readonly EditorCommand[]): boolean {
  return a.length === b.length && a.every((command, index) => command === b[index]);
}

/**
 * Whether the toolbar's state at `next` is the one at `previous` without
 * asking each command: both carets, carrying the same marks, in blocks of
 * the same kinds and attributes. At a caret a command's node is active only
 * as one of the blocks around it, so a key typed inside a paragraph (a new
 * document, the same context) costs no look at the commands.
 */
export function sameToolbarContext(previous: EditorState, next: EditorState): boolean {
  const a = previous.selection;
  const b = next.selection;
  if (!a.empty || !b.empty) return false;
  const $a = a.$from;
  const $b = b.$from;
  if ($a.depth !== $b.depth) return false;
  if (!Mark.sameSet(previous.storedMarks ?? $a.marks(), next.storedMarks ?? $b.marks())) return false;
  for (let depth = 0; depth <= $a.depth; depth += 1) {
    const block = $a.node(depth);
    if (!$b.node(depth).hasMarkup(block.type, block.attrs, block.marks)) return false;
  }
  return true;
}
