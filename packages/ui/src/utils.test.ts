// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { coverColors } from './types';
import { cx, formatNumber, initialsOf, pageList } from './utils';

describe('utils', () => {
  it('cx keeps only non-empty texts', () => {
    expect(cx('om-btn', false, null, undefined, 0, '', 'om-btn--sm')).toBe('om-btn om-btn--sm');
  });

  it.each([
    [5, 10, [1, '…', 4, 5, 6, '…', 10]],
    [1, 3, [1, 2, 3]],
    [1, 10, [1, 2, '…', 10]],
    [3, 5, [1, 2, 3, 4, 5]],
    [10, 10, [1, '…', 9, 10]],
    [1, 1, [1]],
  ])('pageList(%i, %i)', (page, pages, expected) => {
    expect(pageList(page, pages)).toEqual(expected);
  });

  it.each([
    ['marie', 'M'],
    ['Jean Paul Sartre', 'JP'],
    ['  élise   durand ', 'ÉD'],
    ['', ''],
    ['   ', ''],
    ['𝒜lice Bob', '𝒜B'],
  ])('initialsOf(%j) is %j', (name, initials) => {
    expect(initialsOf(name)).toBe(initials);
  });

  it('formatNumber formats in French by default', () => {
    expect(formatNumber(12345.5)).toBe('12\u202f345,5');
    expect(formatNumber(12345.5, 'en')).toBe('12,345.5');
  });

  it('an unknown cover tone falls back to blue', () => {
    expect(coverColors('teal')).toEqual(coverColors('blue'));
    expect(coverColors('sage').background).toBe('#2f5d46');
  });
});
