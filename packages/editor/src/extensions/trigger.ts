import type { EditorState } from '@tiptap/pm/state';

/** Characters after which a "/", "@" or "[[" starts a suggestion. */
export const TRIGGER_PREFIXES = [' ', '\u00a0', '\u202f'];

/**
 * Whether a trigger at `from` stands inside a paragraph at its start, right
 * after an inline node, or right after a space (plain, no-break or narrow
 * no-break). The suggestion utility alone looks only at the text node before
 * the caret, which also starts after a change of marks: "mot/" with "mot" in
 * bold would count there.
 */
export function triggerAllowed(state: EditorState, from: number): boolean {
  const $from = state.doc.resolve(from);
  if ($from.parent.type.name !== 'paragraph') return false;
  if ($from.parentOffset === 0) return true;
  const before = $from.nodeBefore;
  if (!before) return true;
  if (!before.isText) return true;
  const last = before.text!.slice(-1);
  return TRIGGER_PREFIXES.includes(last);
}
