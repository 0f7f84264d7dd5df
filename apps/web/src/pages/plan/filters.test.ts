import type { SceneFilter } from '@ombrail/core';
import { describe, expect, it } from 'vitest';
import { parseSearch, stringifySearch } from '../../lib/search-params';
import { activeCount, fromFilter, parsePlanSearch, sameFilter, toAddress, toFilter } from './filters';

/** The search object as the router reads it back from an address. */
const fromAddress = (text: string) => parsePlanSearch(parseSearch(text));

describe('reading the address', () => {
  const many = Array.from({ length: 60 }, (_, i) => `pov${i}`);
  it.each<[string, Record<string, unknown>, object]>([
    ['unknown and repeated statuses', { status: 'idea,bogus,draft,idea' }, { status: ['idea', 'draft'] }],
    ['labels outside 1 to 6', { label: '0,3,7,x' }, { label: [3] }],
    ['a number as a one-value list', { label: 2 }, { label: [2] }],
    ['an array as it is, values trimmed, blanks and non-texts dropped', { kw: [' a ', '', {}, 4, 'a'] }, { kw: ['a', '4'] }],
    ['60 points of view keep the first 50', { pov: many.join(',') }, { pov: many.slice(0, 50) }],
    ['a 250-character keyword keeps 200', { kw: 'k'.repeat(250) }, { kw: ['k'.repeat(200)] }],
    ['a blank q is no criterion', { q: '   ' }, {}],
    ['a q keeps its leading blanks', { q: '  duel' }, { q: '  duel' }],
    ['q and col cut at 200', { q: 'q'.repeat(250), col: 7 }, { q: 'q'.repeat(200), col: '7' }],
    ['anything else is dropped', { status: true, pov: null, q: ['x'], other: 'y' }, {}],
  ])('%s', (_, raw, expected) => {
    expect(parsePlanSearch(raw)).toEqual(expected);
  });

  it('writes lists without commas in the plain form', () => {
    expect(stringifySearch(toAddress(fromFilter({ statuses: ['idea', 'draft'], labels: [2] }, 'c1')))).toBe('?status=idea%2Cdraft&label=2&col=c1');
  });

  it.each([['Marie, la sœur'], ['a\\b'], ['\\,'], ['ends with \\']])('the point of view %j survives the address', (pov) => {
    const filter: SceneFilter = { povs: [pov, 'Ben'], keywords: [pov] };
    const address = stringifySearch(toAddress(fromFilter(filter)));
    expect(toFilter(fromAddress(address))).toEqual(filter);
  });

  it('reads a hand-typed backslash as itself', () => {
    expect(fromAddress('?pov=a%5Cb,c').pov).toEqual(['a\\b', 'c']);
  });
});

describe('filters', () => {
  it('renames both ways and obeys the address limits', () => {
    expect(toFilter({ status: ['idea'], label: [1], pov: ['A'], kw: ['k'], entity: ['e'], q: 'x', col: 'c' })).toEqual({
      statuses: ['idea'], labels: [1], povs: ['A'], keywords: ['k'], entityIds: ['e'], text: 'x',
    });
    expect(fromFilter({ povs: [' A ', 'A', ''], text: ' ' }, 'c')).toEqual({ pov: ['A'], col: 'c' });
  });

  it.each<[SceneFilter, number]>([
    [{}, 0],
    [{ statuses: [], text: '  ' }, 0],
    [{ statuses: ['idea'], povs: ['a', 'b'], text: 'x' }, 3],
  ])('activeCount of %j is %i', (filter, n) => {
    expect(activeCount(filter)).toBe(n);
  });

  it.each<[SceneFilter, SceneFilter, boolean]>([
    [{ statuses: ['idea', 'draft'], povs: ['B', 'A'] }, { povs: ['A', 'B'], statuses: ['draft', 'idea'] }, true],
    [{ labels: [1], statuses: [] }, { labels: [1] }, true],
    [{ text: 'duel' }, { text: 'Duel' }, false],
    [{ povs: ['A'] }, { keywords: ['A'] }, false],
  ])('sameFilter %j %j', (a, b, same) => {
    expect(sameFilter(a, b)).toBe(same);
  });
});
