import { describe, expect, it } from 'vitest';
import { charMarks, hunksOf, holdsPartOf, placeHunks } from './reshape';

/** The pieces with the typing that turned `base` into `typed` placed in them. */
function carried(base: string, typed: string, pieces: string[]): string[] {
  const out = [...pieces];
  const placed = placeHunks(base, pieces, hunksOf(base, typed));
  for (const { piece, at, removed, inserted } of [...placed].reverse().sort((x, y) => y.at - x.at)) {
    out[piece] = out[piece]!.slice(0, at) + inserted + out[piece]!.slice(at + removed);
  }
  return out;
}

describe('placeHunks', () => {
  it.each([
    ['after the last word of a split two-word paragraph, into the part moved away', 'w7 w9', 'w7 w9 w13', ['w7', 'w14 w9'], ['w7', 'w14 w9 w13']],
    ['before a word, with it', 'w7 w9', 'w7 w13 w9', ['w7', 'w9'], ['w7', 'w13 w9']],
    ['into the paragraph it was joined into, beside its words', 'Il pleuvait. La nuit tombait.', 'Il pleuvait fort. La nuit tombait.', ['Premier. Il pleuvait.', 'La nuit tombait.'], ['Premier. Il pleuvait fort.', 'La nuit tombait.']],
    ['a word removed where it still stands as it was', 'La nuit tombait. w7 w5', 'La nuit w5', ['La nuit', 'tombait. w7 w5'], ['La nuit', 'w5']],
    ['a word removed that the other side moved apart is left', 'a b c', 'a c', ['a', 'c'], ['a', 'c']],
    // What a settlement carried away elsewhere, removed where another settlement carried it too.
    ['a word cut back off the one it was glued to, where both went', 'w2 Law12 ', 'w2 La', ['w4', 'w5 w2 Law12  w16'], ['w4', 'w5 w2 La w16']],
    ['a removed word whose space moved to its other side, with that space', 'Il pleuvait.fort ', 'Il pleuvait.', ['Il pleuvait. fort'], ['Il pleuvait.']],
    // "nuitw2" cut back to "nuit": the word it took off stands apart where the other device kept it.
    ['words cut off a word they were glued to, where they stand apart, never gluing the next word', 'La w8 nuitw2 w0 w6 w10 ', 'La w8 nuit w18', ['w3 La w17 nuit w2 w0 w6 w10 tombait. w11'], ['w3 La w17 nuit w18 tombait. w11']],
    ['after the nearest word left, never glued to it', 'un deux trois', 'un deux quatre trois', ['un', 'cinq six sept'], ['un quatre', 'cinq six sept']],
  ])('places typing %s', (_case, base, typed, pieces, expected) => {
    expect(carried(base, typed, pieces)).toEqual(expected);
  });

  it('never matches white space alone: a part counts by its words', () => {
    expect(holdsPartOf('Premier. Il pleuvait.', 'Il pleuvait. La nuit tombait.')).toBe(true);
    expect(holdsPartOf('w7', 'w7 w9')).toBe(false);
    expect(holdsPartOf('w14 w7 w9', 'w7 w9')).toBe(true);
    expect(holdsPartOf('Oui. Non.', 'Il pleuvait. La nuit tombait.')).toBe(false);
  });
});

describe('hunksOf with the marks typed', () => {
  const mark = [{ type: 'insertion', attrs: { authorId: 'paul', id: 'r1' } }];
  // The word diff aligns " fort" typed before " tombait" as "fort " after "nuit ": a run typed with marks is kept whole.
  it.each([
    ['a suggestion typed with its space before it', ['La nuit', ' fort', ' tombait.'], true, 'La nuit', ' fort'],
    ['a suggestion typed with its space after it', ['La nuit ', 'fort ', 'tombait.'], true, 'La nuit ', 'fort '],
    ['plain typing, as the diff aligns it', ['La nuit', ' fort', ' tombait.'], false, 'La nuit ', 'fort '],
  ] as const)('keeps %s whole', (_name, [head, typed, tail], marked, before, inserted) => {
    const node = { type: 'paragraph', content: [{ type: 'text', text: head }, { type: 'text', text: typed, ...(marked ? { marks: mark } : {}) }, { type: 'text', text: tail }] };
    const hunks = hunksOf('La nuit tombait.', `${head}${typed}${tail}`, charMarks(node));
    expect(hunks).toEqual([{ at: before.length, removed: 0, inserted, marks: Array(inserted.length).fill(marked ? mark : undefined) }]);
  });
});
