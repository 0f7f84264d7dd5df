import { describe, expect, it } from 'vitest';
import { sameChanges, type ListedChange } from './review-model';

const ins = (id: string, text: string): ListedChange => ({ id, kind: 'insertion', text });
const base = [ins('a', 'mer'), { id: 'b', kind: 'deletion', text: 'ciel' }];

describe('sameChanges', () => {
  it.each<[string, ListedChange[], boolean]>([
    ['equal copies, other fields aside', [{ ...ins('a', 'mer'), who: 'Bo' } as ListedChange, { id: 'b', kind: 'deletion', text: 'ciel' }], true],
    ['a text that grew', [ins('a', 'mers'), base[1]!], false],
    ['another kind', [{ id: 'a', kind: 'deletion', text: 'mer' }, base[1]!], false],
    ['another id', [ins('z', 'mer'), base[1]!], false],
    ['another order', [base[1]!, base[0]!], false],
    ['one more', [...base, ins('c', 'x')], false],
    ['one less', [base[0]!], false],
  ])('%s', (_name, other, expected) => {
    expect(sameChanges(base, other)).toBe(expected);
    expect(sameChanges(other, base)).toBe(expected);
  });

  it('holds for two empty lists', () => {
    expect(sameChanges([], [])).toBe(true);
  });
});
