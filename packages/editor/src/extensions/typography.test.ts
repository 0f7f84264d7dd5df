// @vitest-environment node
import { getSchema } from '@tiptap/core';
import { Fragment, Slice } from '@tiptap/pm/model';
import { describe, expect, test } from 'vitest';
import * as Y from 'yjs';
import { ombrailExtensions, typographSlice, typographyEdit } from '..';
import type { TypographyRule } from '@ombrail/core';

describe('typographyEdit', () => {
  test.each([
    ['groups and whole match', { find: /(a)(b)$/, replace: '[$2$1|$&]' }, 'xab', { index: 1, match: 'ab', replacement: '[ba|ab]' }],
    ['a missing group stays as written', { find: /(a)$/, replace: '$1$2' }, 'a', { index: 0, match: 'a', replacement: 'a$2' }],
    ['a function replacement', { find: /«(\w)$/u, replace: (m: RegExpMatchArray) => `«\u00a0${m[1]}` }, '«x', { index: 0, match: '«x', replacement: '«\u00a0x' }],
    ['no change does nothing', { find: /x$/, replace: 'x' }, 'x', null],
    ['a pre-check that refuses keeps the pattern from running', { find: /x$/, replace: 'y', mayMatch: () => false }, 'x', null],
    ['a pre-check that lets it through', { find: /x$/, replace: 'y', mayMatch: (t: string) => t.endsWith('x') }, 'ax', { index: 1, match: 'x', replacement: 'y' }],
  ])('%s', (_name, rule, text, expected) => {
    expect(typographyEdit([rule as TypographyRule], text)).toEqual(expected);
  });

  test('the first rule that changes something wins', () => {
    const rules: TypographyRule[] = [
      { find: /b$/, replace: 'b' },
      { find: /(a)b$/, replace: '1' },
      { find: /b$/, replace: '2' },
    ];
    expect(typographyEdit(rules, 'ab')).toEqual({ index: 0, match: 'ab', replacement: '1' });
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
