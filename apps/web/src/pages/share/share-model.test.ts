import { describe, expect, it } from 'vitest';
import { typingNames } from './share-model';

const entry = (id: string, name: string, typing: boolean, docName: string | null) => ({ user: { id, name }, typing, docName });

describe('typingNames', () => {
  const entries = [
    entry('a', 'Anne', true, 'doc:d1'),
    entry('b', 'Bruno', false, 'doc:d2'),
    entry('c', 'Chloé', true, 'doc:d2'),
    entry('a', 'Anne M.', true, 'doc:d2'),
  ];

  it.each([
    [undefined, ['Anne M.', 'Chloé']],
    ['doc:d2', ['Chloé', 'Anne M.']],
    ['doc:d1', ['Anne']],
    ['doc:d3', []],
  ])('on %s', (docName, names) => {
    expect(typingNames(entries, docName)).toEqual(names);
  });
});
