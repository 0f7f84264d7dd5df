import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { tokenize, wordDiff, type DiffPart } from './diff';

const side = (parts: DiffPart[], skip: DiffPart['type']) =>
  parts
    .filter((part) => part.type !== skip)
    .map((part) => part.text)
    .join('');

describe('tokenize', () => {
  it.each([
    ['aujourd’hui', ['aujourd’hui']],
    ['peut-être', ['peut-être']],
    ["l'homme", ["l'homme"]],
    ['a, b', ['a', ',', ' ', 'b']],
    ['x\n\n y', ['x', '\n\n ', 'y']],
    ['« 😀 »', ['«', ' ', '😀', ' ', '»']],
    ['-a', ['-', 'a']],
  ])('%j', (text, tokens) => {
    expect(tokenize(text)).toEqual(tokens);
  });
});

describe('wordDiff', () => {
  const long = Array.from({ length: 300 }, (_, i) => `mot${i}`).join(' ');
  it.each([
    ['same', 'same', [{ type: 'same', text: 'same' }]],
    ['', '', []],
    ['', 'new', [{ type: 'add', text: 'new' }]],
    ['old', '', [{ type: 'del', text: 'old' }]],
    ['Il marchait lentement.', 'Il courait lentement.', [
      { type: 'same', text: 'Il ' },
      { type: 'del', text: 'marchait' },
      { type: 'add', text: 'courait' },
      { type: 'same', text: ' lentement.' },
    ]],
    ['a b c', 'a x c d', [
      { type: 'same', text: 'a ' },
      { type: 'del', text: 'b' },
      { type: 'add', text: 'x' },
      { type: 'same', text: ' c' },
      { type: 'add', text: ' d' },
    ]],
    [`${long} fin`, `${long} début`, [
      { type: 'same', text: `${long} ` },
      { type: 'del', text: 'fin' },
      { type: 'add', text: 'début' },
    ]],
  ])('%j → %j', (before, after, parts) => {
    expect(wordDiff(before, after)).toEqual(parts);
  });

  it('compares paragraph by paragraph when the words differ beyond the bound', () => {
    const paragraph = (seed: string, n: number) => Array.from({ length: n }, (_, i) => `${seed}${i}`).join(' ');
    const kept = Array.from({ length: 20 }, (_, i) => paragraph(`k${i}x`, 40));
    const before = [...kept.slice(0, 10), paragraph('old', 1500), kept[10], 'un deux trois', ...kept.slice(11)].join('\n');
    const after = [...kept.slice(0, 10), paragraph('new', 1500), kept[10], 'un quatre trois', ...kept.slice(11)].join('\n');
    const parts = wordDiff(before, after);
    expect(side(parts, 'add')).toBe(before);
    expect(side(parts, 'del')).toBe(after);
    // The long paragraph is replaced whole; the short one is compared word by word.
    expect(parts).toContainEqual({ type: 'del', text: `${paragraph('old', 1500)}` });
    expect(parts).toContainEqual({ type: 'del', text: 'deux' });
    expect(parts).toContainEqual({ type: 'add', text: 'quatre' });
  });

  it('rebuilds both texts, with no two neighbouring parts of one type', () => {
    const text = fc.array(fc.constantFrom('le', 'la', 'chat', ' ', ' ', '\n', ',', 'peut-être', 'é', '’'), { maxLength: 40 }).map((tokens) => tokens.join(''));
    fc.assert(
      fc.property(text, text, (before, after) => {
        const parts = wordDiff(before, after);
        expect(side(parts, 'add')).toBe(before);
        expect(side(parts, 'del')).toBe(after);
        parts.forEach((part, i) => {
          expect(part.text).not.toBe('');
          if (i > 0) expect(part.type).not.toBe(parts[i - 1]!.type);
        });
      }),
      { seed: 20_261_214, numRuns: 500 },
    );
  });
});
