import type { EditorState } from '@tiptap/pm/state';
import { findSuggestionMatch } from '@tiptap/suggestion';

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

type MatchConfig = Parameters<typeof findSuggestionMatch>[0];

/**
 * The suggestion utility's match, answered at once when the text before the
 * caret cannot hold one: it runs its patterns over the whole text node (a
 * paragraph of prose, often) at every key. With no trigger in that text, or
 * (spaces not allowed) a space after its last trigger, no match can reach the
 * caret.
 */
export function findTriggerMatch(config: MatchConfig): ReturnType<typeof findSuggestionMatch> {
  // The text node before the caret, read whole rather than cut at the caret.
  const { $position: $pos, char } = config;
  const index = $pos.index();
  const node = $pos.textOffset > 0 ? $pos.parent.child(index) : index > 0 ? $pos.parent.child(index - 1) : null;
  if (!node?.isText) return null;
  const text = node.text!;
  const end = $pos.textOffset > 0 ? $pos.textOffset : text.length;
  const at = text.lastIndexOf(char, end - char.length);
  if (at === -1) return null;
  const spaces = config.allowSpaces && !config.allowToIncludeChar;
  if (!spaces && /\s/.test(text.slice(at + char.length, end))) return null;
  return findSuggestionMatch(config);
}
