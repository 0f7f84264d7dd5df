// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  cardAt,
  cardOrder,
  isNoop,
  movingIds,
  neighbour,
  nextSelection,
  pointMove,
  startPoint,
  stepPoint,
  type ArrowKey,
  type DropPoint,
  type MoveColumn,
} from './corkboard-moves';

/** Columns from strings: "abc" is a column holding cards a, b and c. */
const board = (...stacks: string[]): MoveColumn[] =>
  stacks.map((stack, i) => ({ id: `col${i}`, scenes: [...stack].map((id) => ({ id })) }));

describe('order and selection', () => {
  const cols = board('abc', '', 'de');
  const order = cardOrder(cols);

  it('reads column after column and finds a card', () => {
    expect(order).toEqual(['a', 'b', 'c', 'd', 'e']);
    expect(cardAt(cols, 'd')).toEqual({ column: 2, index: 0 });
    expect(cardAt(cols, 'z')).toBeNull();
  });

  const cases: [string, string[], string | null, string, 'single' | 'toggle' | 'range', string[]][] = [
    ['single: the card alone', ['a', 'b'], 'a', 'd', 'single', ['d']],
    ['toggle adds in reading order', ['d'], 'd', 'b', 'toggle', ['b', 'd']],
    ['toggle removes', ['b', 'd'], 'd', 'b', 'toggle', ['d']],
    ['range from the anchor, backwards', [], 'e', 'b', 'range', ['b', 'c', 'd', 'e']],
    ['range without anchor: the card alone', ['a', 'c'], null, 'd', 'range', ['d']],
    ['range from an anchor gone from the board: the card alone', [], 'z', 'b', 'range', ['b']],
  ];
  it.each(cases)('%s', (_, selection, anchor, id, mode, expected) => {
    expect(nextSelection(order, selection, anchor, id, mode)).toEqual(expected);
  });

  it('moves the selection when it holds the card and others, else the card alone', () => {
    expect(movingIds(order, ['e', 'a', 'c'], 'c')).toEqual(['a', 'c', 'e']);
    expect(movingIds(order, ['e', 'a'], 'b')).toEqual(['b']);
    expect(movingIds(order, ['b'], 'b')).toEqual(['b']);
  });
});

describe('drop points', () => {
  const cols = board('abcd', '', 'ef');

  it('starts where the first moving card stands, among the staying cards', () => {
    expect(startPoint(cols, ['c', 'a'])).toEqual({ column: 0, index: 1 });
    expect(startPoint(cols, ['a', 'c'])).toEqual({ column: 0, index: 0 });
    expect(startPoint(cols, ['f'])).toEqual({ column: 2, index: 1 });
    expect(startPoint(cols, ['zz'])).toEqual({ column: 0, index: 0 });
  });

  const steps: [string, string[], DropPoint, ArrowKey, DropPoint][] = [
    ['Up stops at 0', ['a'], { column: 0, index: 0 }, 'ArrowUp', { column: 0, index: 0 }],
    ['Down at the end stays at the end', ['a'], { column: 0, index: 3 }, 'ArrowDown', { column: 0, index: 3 }],
    ['Down inside the column', ['a'], { column: 0, index: 1 }, 'ArrowDown', { column: 0, index: 2 }],
    ['Right on the last column stays', ['a'], { column: 2, index: 1 }, 'ArrowRight', { column: 2, index: 1 }],
    ['Left on the first column stays', ['e'], { column: 0, index: 2 }, 'ArrowLeft', { column: 0, index: 2 }],
    ['Right into an empty column cuts the index to 0', ['a'], { column: 0, index: 3 }, 'ArrowRight', { column: 1, index: 0 }],
    ['Left into a column cuts to its staying count', ['e'], { column: 2, index: 1 }, 'ArrowLeft', { column: 1, index: 0 }],
    ['the moving cards do not count', ['a', 'b'], { column: 2, index: 2 }, 'ArrowLeft', { column: 1, index: 0 }],
  ];
  it.each(steps)('stepPoint: %s', (_, moving, point, key, expected) => {
    expect(stepPoint(cols, moving, point, key)).toEqual(expected);
  });

  it('turns a point into the staying card to go before, or the end', () => {
    expect(pointMove(cols, ['b'], { column: 0, index: 1 })).toEqual({ columnId: 'col0', beforeId: 'c' });
    expect(pointMove(cols, ['b'], { column: 0, index: 3 })).toEqual({ columnId: 'col0', beforeId: null });
    expect(pointMove(cols, ['a', 'e'], { column: 2, index: 0 })).toEqual({ columnId: 'col2', beforeId: 'f' });
    expect(pointMove(cols, ['a'], { column: 1, index: 0 })).toEqual({ columnId: 'col1', beforeId: null });
  });

  const noops: [string, string[], DropPoint, boolean][] = [
    ['a grabbed card dropped at once', ['b'], startPoint(cols, ['b']), true],
    ['adjacent cards in order at their start', ['b', 'c'], { column: 0, index: 1 }, true],
    ['three scattered cards at the first one’s start are gathered', ['a', 'c', 'e'], startPoint(cols, ['a', 'c', 'e']), false],
    ['one step down', ['b'], { column: 0, index: 2 }, false],
    ['another column', ['e'], { column: 1, index: 0 }, false],
  ];
  it.each(noops)('isNoop: %s', (_, moving, point, expected) => {
    expect(isNoop(cols, moving, point)).toBe(expected);
  });
});

describe('neighbour', () => {
  const cols = board('a', '', 'bcd', '', '', 'e');
  const cases: [string, ArrowKey, string | null][] = [
    ['c', 'ArrowUp', 'b'],
    ['b', 'ArrowUp', null],
    ['d', 'ArrowDown', null],
    ['c', 'ArrowLeft', 'a'],
    ['a', 'ArrowRight', 'b'],
    ['d', 'ArrowRight', 'e'],
    ['e', 'ArrowLeft', 'b'],
    ['e', 'ArrowRight', null],
    ['a', 'ArrowLeft', null],
  ];
  it.each(cases)('from %s with %s: %s, skipping empty columns', (id, key, expected) => {
    expect(neighbour(cols, id, key)).toBe(expected);
  });
});
