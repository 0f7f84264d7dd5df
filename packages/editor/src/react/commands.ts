import type { Editor } from '@tiptap/core';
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
