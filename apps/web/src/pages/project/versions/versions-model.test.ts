import { countWords, wordDiff, type DiffPart } from '@ombrail/core';
import { describe, expect, it } from 'vitest';
import { toDiffBlocks } from './versions-model';

const same = (text: string): DiffPart => ({ type: 'same', text });
const add = (text: string): DiffPart => ({ type: 'add', text });
const del = (text: string): DiffPart => ({ type: 'del', text });

describe('toDiffBlocks', () => {
  it.each<[string, DiffPart[], ReturnType<typeof toDiffBlocks>]>([
    ['nothing', [], { blocks: [], added: 0, removed: 0 }],
    [
      'an added part holding two paragraphs split by three line breaks',
      [same('Il pleuvait. '), add('La mer montait.\n\n\nLe phare brillait'), same('.')],
      {
        blocks: [[['Il pleuvait. '], ['La mer montait.', 'add']], [['Le phare brillait', 'add'], ['.']]],
        added: 6,
        removed: 0,
      },
    ],
    [
      'a part that is only a break, and breaks at both ends, leave no empty piece or paragraph',
      [same('\n\nUn'), del(' deux'), same('\n\n'), add('trois\n\n')],
      { blocks: [[['Un'], [' deux', 'del']], [['trois', 'add']]], added: 1, removed: 1 },
    ],
    [
      'a single line break stays inside its paragraph',
      [same('vers un\nvers deux'), del(' aujourd’hui peut-être')],
      { blocks: [[['vers un\nvers deux'], [' aujourd’hui peut-être', 'del']]], added: 0, removed: 2 },
    ],
  ])('%s', (_name, parts, expected) => {
    expect(toDiffBlocks(parts)).toEqual(expected);
  });

  it('counts as the word counter does, and keeps every character of both texts but the blank lines', () => {
    const before = 'Le 12 mars, Anne partit.\n\nElle ne revint jamais — ou presque.';
    const after = 'Le 14 mars 1902, Anne partit seule.\n\nElle revint.\n\nFin.';
    const diff = toDiffBlocks(wordDiff(before, after));
    const count = (type: DiffPart['type']) => countWords(wordDiff(before, after).filter((p) => p.type === type).map((p) => p.text).join(' '));
    expect(diff.added).toBe(count('add'));
    expect(diff.removed).toBe(count('del'));
    const side = (drop: 'add' | 'del') => diff.blocks.flatMap((segments) => segments.filter(([, change]) => change !== drop).map(([text]) => text)).join('');
    const unbroken = (text: string) => text.replace(/\n{2,}/g, '');
    expect(side('add')).toBe(unbroken(before));
    expect(side('del')).toBe(unbroken(after));
  });
});
