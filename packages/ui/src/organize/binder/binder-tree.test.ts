// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { inOrder, rangeIds, toggleId } from './binder-selection';
import { collect, dropMove, dropZone, isWithin, keyMove, locate, movedPosition, visibleNodes, type BinderNode, type DropZone, type KeyMove } from './binder-tree';

const scene = (id: string): BinderNode => ({ id, title: id, type: 'scene' });

//   M ─ P ─ C1 ─ a, b, c
//   │   └ C2 (empty)
//   └ d
//   T (empty trash)
const TREE: BinderNode[] = [
  {
    id: 'M',
    title: 'Manuscrit',
    type: 'manuscript',
    children: [
      {
        id: 'P',
        title: 'Partie',
        type: 'part',
        children: [
          { id: 'C1', title: 'Un', type: 'chapter', children: [scene('a'), scene('b'), scene('c')] },
          { id: 'C2', title: 'Deux', type: 'chapter', children: [] },
        ],
      },
      scene('d'),
    ],
  },
  { id: 'T', title: 'Corbeille', type: 'trash', children: [] },
];

describe('visibleNodes and lookups', () => {
  it('walks expanded branches only, with depth and parent', () => {
    const shown = visibleNodes(TREE, new Set(['M', 'C1', 'C2']));
    expect(shown.map((v) => `${v.node.id}:${v.depth}:${v.parent}`)).toEqual(['M:0:null', 'P:1:M', 'd:1:M', 'T:0:null']);
    expect(visibleNodes(TREE, new Set(['M', 'P', 'C1'])).map((v) => v.node.id)).toEqual(['M', 'P', 'C1', 'a', 'b', 'c', 'C2', 'd', 'T']);
    // Each row's place among its siblings, out of how many: what a tree drawn in part still tells assistive technology.
    expect(visibleNodes(TREE, new Set(['M', 'P', 'C1'])).map((v) => `${v.node.id}:${v.position}/${v.siblings}`)).toEqual(
      ['M:1/2', 'P:1/2', 'C1:1/2', 'a:1/3', 'b:2/3', 'c:3/3', 'C2:2/2', 'd:2/2', 'T:2/2'],
    );
  });

  it('collect, locate and isWithin', () => {
    expect(collect(TREE, (node) => node.type === 'scene')).toEqual(['a', 'b', 'c', 'd']);
    expect(locate(TREE, 'b')).toMatchObject({ parent: { id: 'C1' }, index: 1 });
    expect(locate(TREE, 'M')?.parent).toBeNull();
    expect(locate(TREE, 'zz')).toBeUndefined();
    expect([isWithin(TREE, 'P', 'b'), isWithin(TREE, 'b', 'b'), isWithin(TREE, 'C1', 'd'), isWithin(TREE, 'zz', 'b')]).toEqual([true, true, false, false]);
  });
});

describe('dropMove', () => {
  it.each<[string, string, string, DropZone, object | undefined]>([
    ['before a sibling', 'c', 'a', 'before', { parentId: 'C1', beforeId: 'a' }],
    ['after a row whose next sibling is the dragged one', 'b', 'a', 'after', { parentId: 'C1', beforeId: 'c' }],
    ['after the last sibling', 'a', 'c', 'after', { parentId: 'C1', beforeId: null }],
    ['inside a container, at its end', 'd', 'C1', 'inside', { parentId: 'C1', beforeId: null }],
    ['inside an empty container', 'a', 'C2', 'inside', { parentId: 'C2', beforeId: null }],
    ['inside a root', 'a', 'T', 'inside', { parentId: 'T', beforeId: null }],
    ['inside a leaf', 'a', 'd', 'inside', undefined],
    ['before a root', 'a', 'T', 'before', undefined],
    ['onto itself', 'a', 'a', 'after', undefined],
    ['into its own branch', 'P', 'b', 'before', undefined],
    ['onto an absent row', 'a', 'zz', 'before', undefined],
  ])('%s', (_, dragged, target, zone, move) => {
    expect(dropMove(TREE, dragged, target, zone)).toEqual(move);
  });

  it.each<[string, BinderNode, number, number, number, DropZone]>([
    ['root row', TREE[0]!, 0, 1, 32, 'inside'],
    ['container at 0.24', TREE[0]!.children![0]!, 1, 24, 100, 'before'],
    ['container at 0.26', TREE[0]!.children![0]!, 1, 26, 100, 'inside'],
    ['container at 0.76', TREE[0]!.children![0]!, 1, 76, 100, 'after'],
    ['leaf at 0.26', scene('x'), 2, 26, 100, 'before'],
    ['leaf at 0.76', scene('x'), 2, 76, 100, 'after'],
    ['container of height 0', TREE[0]!.children![0]!, 1, 0, 0, 'inside'],
    ['leaf of height 0', scene('x'), 2, 0, 0, 'after'],
  ])('zone of a %s', (_, node, depth, y, height, zone) => {
    expect(dropZone(node, depth, y, height)).toBe(zone);
  });
});

describe('keyMove', () => {
  it.each<[string, KeyMove, object | undefined]>([
    ['a', 'up', undefined],
    ['b', 'up', { parentId: 'C1', beforeId: 'a' }],
    ['a', 'down', { parentId: 'C1', beforeId: 'c' }],
    ['b', 'down', { parentId: 'C1', beforeId: null }],
    ['c', 'down', undefined],
    ['b', 'in', undefined], // the previous sibling is a scene
    ['C2', 'in', { parentId: 'C1', beforeId: null }],
    ['d', 'in', { parentId: 'P', beforeId: null }],
    ['a', 'out', { parentId: 'P', beforeId: 'C2' }],
    ['C2', 'out', { parentId: 'M', beforeId: 'd' }],
    ['P', 'out', undefined], // a child of a root never becomes a root
    ['M', 'down', undefined],
  ])('%s %s', (id, direction, move) => {
    expect(keyMove(TREE, id, direction)).toEqual(move);
  });
});

describe('movedPosition', () => {
  it.each<[string, string, string | null, { position: number; total: number }]>([
    ['a', 'C1', 'c', { position: 2, total: 3 }],
    ['a', 'C1', null, { position: 3, total: 3 }],
    ['d', 'C1', 'a', { position: 1, total: 4 }],
    ['d', 'C2', null, { position: 1, total: 1 }],
    ['d', 'C1', 'gone', { position: 4, total: 4 }],
  ])('%s to %s before %s', (id, parentId, beforeId, expected) => {
    expect(movedPosition(TREE, id, { parentId, beforeId })).toEqual(expected);
  });
});

describe('selection lists', () => {
  const shown = ['M', 'P', 'a', 'b', 'c', 'd'];
  it('rangeIds runs either way and falls back to the item', () => {
    expect(rangeIds(shown, 'b', 'P')).toEqual(['P', 'a', 'b']);
    expect(rangeIds(shown, 'a', 'c')).toEqual(['a', 'b', 'c']);
    expect(rangeIds(shown, 'hidden', 'c')).toEqual(['c']);
  });
  it('toggleId removes or appends', () => {
    expect(toggleId(['a', 'b'], 'a')).toEqual(['b']);
    expect(toggleId(['a'], 'c')).toEqual(['a', 'c']);
  });
  it('inOrder sorts by display, drops repeats and keeps hidden ones after', () => {
    expect(inOrder(shown, ['d', 'x', 'a', 'd', 'y', 'x'])).toEqual(['a', 'd', 'x', 'y']);
  });
});
