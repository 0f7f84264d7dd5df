import { Extension, getTextContentFromNodes } from '@tiptap/core';
import { applyTypography, typographyRules, type TypographyRule } from '@ombrail/core';
import { Fragment, Slice, type Mark, type Node as PmNode, type ResolvedPos } from '@tiptap/pm/model';
import { EditorState, Plugin, PluginKey, type TextSelection, type Transaction } from '@tiptap/pm/state';
import { Transform } from '@tiptap/pm/transform';
import type { EditorView } from '@tiptap/pm/view';

export interface TypographyOptions {
  /** The project's language (BCP 47): it picks the rules. */
  language: string;
}

function expand(template: string, match: RegExpMatchArray): string {
  return template.replace(/\$([&1-9])/g, (whole, ref: string) => {
    if (ref === '&') return match[0];
    const group = match[Number(ref)];
    // A reference to a group the pattern does not have stays as written.
    return Number(ref) < match.length ? (group ?? '') : whole;
  });
}

/** What a rule does to the text before the caret: from `index` to its end, `replacement` takes the place of the match. */
export interface TypographyEdit {
  index: number;
  match: string;
  replacement: string;
}

/** The rules of a language, their patterns stripped of the global and sticky flags so that each match starts afresh. */
function compile(rules: readonly TypographyRule[]): TypographyRule[] {
  return rules.map((rule) => ({ ...rule, find: new RegExp(rule.find.source, rule.find.flags.replace(/[gy]/g, '')) }));
}

/**
 * The first rule that rewrites the end of `text` (the paragraph before the
 * caret, the typed text last), or null. Most keys fire no rule: a rule's
 * pre-check spares running its pattern over the paragraph.
 */
export function typographyEdit(rules: readonly TypographyRule[], text: string): TypographyEdit | null {
  for (const rule of rules) {
    if (rule.mayMatch && !rule.mayMatch(text)) continue;
    const match = rule.find.exec(text);
    if (!match) continue;
    const replacement = typeof rule.replace === 'function' ? rule.replace(match) : expand(rule.replace, match);
    if (replacement !== match[0]) return { index: match.index, match: match[0], replacement };
  }
  return null;
}

/**
 * The rule just applied, as the editor's input rules keep it: Backspace right
 * after puts the typed text back (`undoInputRule` reads it from any plug-in
 * marked `isInputRules`).
 */
interface AppliedEdit {
  /** The replacement, over the text holding the typed characters. */
  transform: Transform;
  from: number;
  to: number;
  text: string;
}

const typographyInputKey = new PluginKey<AppliedEdit | null>('ombrailTypographyInput');

// Inline code and code blocks (preformatted text) keep their characters as typed.
const inCode = (marks: readonly Mark[]) => marks.some((mark) => mark.type.name === 'code');

/**
 * The marks of the inline node before the caret, else after it: those of
 * `nodeBefore` / `nodeAfter`, read without cutting a paragraph's text node
 * in two at every key.
 */
function marksAround($pos: ResolvedPos): readonly Mark[] {
  const { parent, textOffset } = $pos;
  const index = $pos.index();
  const node = textOffset > 0 ? parent.child(index) : index > 0 ? parent.child(index - 1) : index < parent.childCount ? parent.child(index) : null;
  return node?.marks ?? [];
}

/**
 * Applies the first matching rule to the text typed between `from` and `to`
 * (an empty `text`: to what a composition left before the caret). The typed
 * text and its replacement go out as one transaction: one redraw and one
 * replicated update per key. Where the typed text alone would be changed by
 * the other plug-ins (the change tracker putting a replaced selection back,
 * a locked text), it goes out alone, unchanged, as the editor's own input
 * rules do.
 */
function typeWithTypography(view: EditorView, rules: readonly TypographyRule[], from: number, to: number, text: string): boolean {
  const { state } = view;
  if (view.composing) return false;
  const $from = state.doc.resolve(from);
  if ($from.parent.type.whitespace === 'pre' || inCode(marksAround($from))) return false;
  const before = getTextContentFromNodes($from) + text;
  const edit = typographyEdit(rules, before);
  if (!edit) return false;
  // The part of the match already in the text must stand right before the caret.
  const inText = edit.match.length - text.length;
  const start = $from.parentOffset - inText;
  if (inText > 0 && (start < 0 || $from.parent.textBetween(start, $from.parentOffset) !== edit.match.slice(0, inText))) return false;

  const typed = text === '' ? null : state.tr.insertText(text, from, to);
  const end = typed ? from + text.length : to;
  const replacement = (typed ? EditorState.create({ doc: typed.doc, selection: typed.selection }) : state).tr;
  replacement.insertText(edit.replacement, from - inText, end);
  if (!replacement.docChanged) return false;
  let tr = replacement;
  if (typed) {
    if (!state.applyTransaction(typed).state.doc.eq(typed.doc)) {
      view.dispatch(typed);
      return true;
    }
    for (const step of replacement.steps) typed.step(step);
    tr = typed;
  }
  tr.setMeta('inputRule', true).setMeta(typographyInputKey, { transform: replacement, from, to: end, text } satisfies AppliedEdit);
  view.dispatch(tr);
  return true;
}

function typographyInput(rules: readonly TypographyRule[]): Plugin<AppliedEdit | null> {
  return new Plugin<AppliedEdit | null>({
    key: typographyInputKey,
    isInputRules: true,
    state: {
      init: () => null,
      apply(tr, applied) {
        const own = tr.getMeta(typographyInputKey) as AppliedEdit | undefined;
        if (own) return own;
        // What the other plug-ins append to the replacement is undone with it.
        const root = tr.getMeta('appendedTransaction') as Transaction | undefined;
        if (applied && root?.getMeta(typographyInputKey)) {
          const transform = new Transform(applied.transform.before);
          for (const step of [...applied.transform.steps, ...tr.steps]) transform.step(step);
          return { ...applied, transform };
        }
        return tr.selectionSet || tr.docChanged ? null : applied;
      },
    },
    props: {
      handleTextInput: (view, from, to, text) => typeWithTypography(view, rules, from, to, text),
      handleDOMEvents: {
        // What a composition typed is looked at once it has ended, a task later.
        compositionend: (view) => {
          setTimeout(() => {
            if (view.isDestroyed) return;
            const { $cursor } = view.state.selection as TextSelection;
            if ($cursor) typeWithTypography(view, rules, $cursor.pos, $cursor.pos, '');
          });
          return false;
        },
      },
    },
  });
}

function typographFragment(fragment: Fragment, language: string): Fragment {
  const nodes: PmNode[] = [];
  fragment.forEach((node) => nodes.push(typographNode(node, language)));
  return Fragment.fromArray(nodes);
}

function typographNode(node: PmNode, language: string): PmNode {
  if (node.isText) {
    if (inCode(node.marks)) return node;
    const text = applyTypography(node.text!, language);
    return text === node.text || text === '' ? node : node.type.schema.text(text, node.marks);
  }
  if (node.type.whitespace === 'pre' || node.childCount === 0) return node;
  return node.copy(typographFragment(node.content, language));
}

/** A pasted slice with the language's typography applied to its text, marks and openness kept. */
export function typographSlice(slice: Slice, language: string): Slice {
  return new Slice(typographFragment(slice.content, language), slice.openStart, slice.openEnd);
}

export const Typography = Extension.create<TypographyOptions>({
  name: 'ombrailTypography',
  // Runs before the starter kit's rules: in French "- " opens a dialogue, not a list.
  priority: 1000,

  addOptions() {
    return { language: 'fr' };
  },

  addProseMirrorPlugins() {
    const { language } = this.options;
    return [
      typographyInput(compile(typographyRules(language))),
      new Plugin({
        key: new PluginKey('ombrailTypographyPaste'),
        props: { transformPasted: (slice) => typographSlice(slice, language) },
      }),
    ];
  },
});
