import { getSchema } from '@tiptap/core';
import { Fragment, Slice } from '@tiptap/pm/model';
import { describe, expect, test, vi } from 'vitest';
import * as Y from 'yjs';
import { ombrailExtensions, toInputRule, typographSlice } from '..';
import type { TypographyRule } from '@ombrail/core';

/** Runs a converted rule's handler on a match and answers what it wrote, or null. */
function replaceWith(rule: TypographyRule, typed: string): string | null {
  const input = toInputRule(rule);
  const match = (input.find as RegExp).exec(typed);
  if (!match) return null;
  const insertText = vi.fn();
  const state = { tr: { insertText } };
  const result = input.handler({ state, range: { from: 1, to: 1 + typed.length }, match } as never);
  if (result === null) return null;
  return insertText.mock.calls[0]?.[0] ?? null;
}

describe('toInputRule', () => {
  test.each([
    ['groups and whole match', { find: /(a)(b)$/g, replace: '[$2$1|$&]' }, 'xab', '[ba|ab]'],
    ['a missing group stays as written', { find: /(a)$/y, replace: '$1$2' }, 'a', 'a$2'],
    ['a function replacement', { find: /«(\w)$/u, replace: (m: RegExpMatchArray) => `«\u00a0${m[1]}` }, '«x', '«\u00a0x'],
    ['no change does nothing', { find: /x$/, replace: 'x' }, 'x', null],
  ])('%s', (_name, rule, typed, expected) => {
    expect(replaceWith(rule as TypographyRule, typed)).toBe(expected);
  });

  test('the pattern loses its global and sticky flags, so it matches every time', () => {
    const input = toInputRule({ find: /ab$/giy, replace: 'c' });
    expect((input.find as RegExp).flags).toBe('i');
  });
});

describe('typographSlice', () => {
  const schema = getSchema(ombrailExtensions({ doc: new Y.Doc(), language: 'fr' }));

  test('text is rewritten with its marks, atoms are kept, openness is kept', () => {
    const bold = schema.marks.bold!.create();
    const paragraph = schema.nodes.paragraph!.create(null, [
      schema.text('"oui"', [bold]),
      schema.nodes.footnote!.create({ text: '"non"' }),
      schema.text(' dit-il !'),
    ]);
    const slice = typographSlice(new Slice(Fragment.from(paragraph), 1, 1), 'fr');
    expect(slice.openStart).toBe(1);
    expect(slice.openEnd).toBe(1);
    const out = slice.content.firstChild!;
    expect(out.child(0).text).toBe('«\u00a0oui\u00a0»');
    expect(out.child(0).marks).toEqual([bold]);
    expect(out.child(1).attrs.text).toBe('"non"');
    expect(out.child(2).text).toBe(' dit-il\u202f!');
  });
});
