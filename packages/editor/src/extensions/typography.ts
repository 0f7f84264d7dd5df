import { Extension, InputRule } from '@tiptap/core';
import { applyTypography, typographyRules, type TypographyRule } from '@ombrail/core';
import { Fragment, Slice, type Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';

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

/** One typography rule as an editor input rule: the whole match gives way to the replacement. */
export function toInputRule(rule: TypographyRule): InputRule {
  const find = new RegExp(rule.find.source, rule.find.flags.replace(/[gy]/g, ''));
  return new InputRule({
    find,
    handler: ({ state, range, match }) => {
      const replacement = typeof rule.replace === 'function' ? rule.replace(match) : expand(rule.replace, match);
      if (replacement === match[0]) return null;
      state.tr.insertText(replacement, range.from, range.to);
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
    // Inline code and code blocks keep their characters as typed.
    if (node.marks.some((mark) => mark.type.name === 'code')) return node;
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

  addInputRules() {
    return typographyRules(this.options.language).map(toInputRule);
  },

  addProseMirrorPlugins() {
    const { language } = this.options;
    return [
      new Plugin({
        key: new PluginKey('ombrailTypographyPaste'),
        props: { transformPasted: (slice) => typographSlice(slice, language) },
      }),
    ];
  },
});
