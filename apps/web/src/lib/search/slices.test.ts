import { describe, expect, it } from 'vitest';
import { stringifyInSlices } from './slices';

const many = (n: number) => Array.from({ length: n }, (_, i) => ({ term: `mot${i}`, freq: { 0: { [i]: i % 3 } } }));

describe('stringifyInSlices', () => {
  it.each([
    ['a number', 3],
    ['a string with quotes and accents', 'Il dit « oui » et "non"\n'],
    ['null', null],
    ['a small object with undefined members', { a: 1, b: undefined, c: [undefined, 2], d: { e: 'x' } }],
    ['a large array', many(1_234)],
    ['a large object', Object.fromEntries(many(1_501).map((item, i) => [`id${i}`, item]))],
    ['large collections inside small objects', { v: 1, index: { ids: many(600), stored: Object.fromEntries(many(700).map((x) => [x.term, x])) }, tail: [1, 2] }],
    ['an empty array and object', { a: [], b: {} }],
  ])('writes %s as JSON.stringify does', async (_label, value) => {
    expect(await stringifyInSlices(value, async () => undefined)).toBe(JSON.stringify(value));
  });

  it('pauses between the slices of a large collection and reads the small parts before the first pause', async () => {
    const value = { averages: [1, 2], index: many(1_200) };
    let pauses = 0;
    const text = stringifyInSlices(value, async () => {
      pauses += 1;
      value.averages.push(3);
    });
    expect(JSON.parse(await text)).toEqual({ averages: [1, 2], index: many(1_200) });
    expect(pauses).toBe(3);
  });
});
