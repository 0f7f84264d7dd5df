import { ProjectStructure, type NodeType } from '@ombrail/core';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { binderFixture, type FixtureName } from '../binder/binder.fixture';
import {
  addableAt,
  branchWords,
  canMoveTo,
  canRestore,
  chapterOf,
  findTreeNode,
  inResearch,
  inTrash,
  insertionPoint,
  isContainerType,
  isTextNode,
  landingNode,
  mergeableScenes,
  textChildType,
  toBinderTree,
  visibleAncestors,
  type BinderTreeMemo,
} from './model';

const f = binderFixture();
const { structure, id } = f;
const names = (nodes: ReadonlyArray<{ id: string }>) => nodes.map((node) => f.name(node.id));

describe('where a node lies', () => {
  it.each<[FixtureName | 'unknown', boolean, boolean, boolean]>([
    // node, inTrash, canRestore, inResearch
    ['trash', true, false, false],
    ['trashedFolder', true, true, false],
    ['trashedScene', true, false, false],
    ['trashedScene2', true, true, false],
    ['scene1', false, false, false],
    ['manuscript', false, false, false],
    ['research', false, false, true],
    ['note1', false, false, true],
    ['unknown', false, false, false],
  ])('%s', (name, trashed, restorable, research) => {
    const nodeId = name === 'unknown' ? 'nope' : id[name];
    expect([inTrash(structure, nodeId), canRestore(structure, nodeId), inResearch(structure, nodeId)]).toEqual([
      trashed,
      restorable,
      research,
    ]);
  });

  it.each<[NodeType, boolean, boolean]>([
    ['manuscript', true, false],
    ['research', true, false],
    ['trash', true, false],
    ['part', true, false],
    ['chapter', true, false],
    ['folder', true, false],
    ['scene', false, true],
    ['note', false, true],
  ])('type %s: container %s, text %s', (type, container, text) => {
    expect([isContainerType(type), isTextNode({ type })]).toEqual([container, text]);
  });
});

describe('canMoveTo', () => {
  it.each<[FixtureName, FixtureName, boolean, string]>([
    ['scene1', 'chapter2', true, 'a scene into another chapter'],
    ['chapter1', 'manuscript', true, 'a chapter out of its part'],
    ['chapter1', 'folder', true, 'a chapter into a manuscript folder'],
    ['part', 'chapter2', false, 'a part into a chapter'],
    ['part', 'chapter1', false, 'a node into its own descendant'],
    ['part', 'part', false, 'a node into itself'],
    ['manuscript', 'folder', false, 'a root'],
    ['note1', 'research', true, 'a note within research'],
    ['note1', 'folder', false, 'a note into the manuscript'],
    ['researchFolder', 'manuscript', false, 'a research folder holding a note into the manuscript'],
    ['researchScene', 'chapter2', true, 'a research scene into the manuscript'],
    ['scene1', 'researchFolder', true, 'a manuscript scene into research'],
    ['scene1', 'trash', false, 'anything into the trash'],
    ['scene1', 'trashedFolder', false, 'anything into a trashed folder'],
    ['trashedScene', 'chapter2', false, 'anything out of the trash'],
    ['trashedFolder', 'manuscript', false, 'a trashed branch back by dragging'],
    ['scene1', 'scene2', false, 'into a scene'],
  ])('%s → %s: %s (%s)', (node, parent, allowed) => {
    expect(canMoveTo(structure, id[node], { parentId: id[parent] })).toBe(allowed);
  });

  it('refuses unknown nodes and parents', () => {
    expect(canMoveTo(structure, 'nope', { parentId: id.chapter2 })).toBe(false);
    expect(canMoveTo(structure, id.scene1, { parentId: 'nope' })).toBe(false);
  });
});

describe('insertionPoint and addableAt', () => {
  it.each<[FixtureName | 'none' | 'unknown', FixtureName, FixtureName | null, string[]]>([
    ['none', 'manuscript', null, ['scene', 'chapter', 'part', 'folder']],
    ['unknown', 'manuscript', null, ['scene', 'chapter', 'part', 'folder']],
    ['trash', 'manuscript', null, ['scene', 'chapter', 'part', 'folder']],
    ['trashedFolder', 'manuscript', null, ['scene', 'chapter', 'part', 'folder']],
    ['trashedScene', 'manuscript', null, ['scene', 'chapter', 'part', 'folder']],
    ['research', 'research', null, ['scene', 'folder', 'note']],
    ['researchFolder', 'researchFolder', null, ['scene', 'chapter', 'part', 'folder', 'note']],
    ['folder', 'folder', null, ['scene', 'chapter', 'part', 'folder']],
    ['part', 'part', null, ['scene', 'chapter', 'folder']],
    ['chapter2', 'chapter2', null, ['scene', 'folder']],
    ['scene1', 'chapter1', 'scene2', ['scene', 'folder']],
    ['scene2', 'chapter1', null, ['scene', 'folder']],
    ['scene3', 'manuscript', 'folder', ['scene', 'chapter', 'part', 'folder']],
    ['note2', 'research', null, ['scene', 'folder', 'note']],
  ])('selected %s: under %s before %s offers %j', (selected, parent, before, types) => {
    const selectedId = selected === 'none' ? undefined : selected === 'unknown' ? 'nope' : id[selected];
    const position = insertionPoint(structure, selectedId);
    expect(position).toEqual({ parentId: id[parent], beforeId: before && id[before] });
    expect(addableAt(structure, position)).toEqual(types);
  });

  it('offers nothing for an unknown parent, a text node or the trash', () => {
    expect(addableAt(structure, { parentId: 'nope' })).toEqual([]);
    expect(addableAt(structure, { parentId: id.scene1 })).toEqual([]);
    expect(addableAt(structure, { parentId: id.trash })).toEqual([]);
  });

  it.each<[FixtureName, 'note' | 'scene' | null]>([
    ['research', 'note'],
    ['researchFolder', 'note'],
    ['folder', 'scene'],
    ['chapter1', 'scene'],
    ['manuscript', 'scene'],
    ['trash', null],
    ['scene1', null],
  ])('textChildType of %s is %s', (name, type) => {
    expect(textChildType(structure, structure.node(id[name])!)).toBe(type);
  });
});

describe('reading helpers', () => {
  it('gives breadcrumbs without the manuscript root, and the nearest chapter or part', () => {
    expect(names(visibleAncestors(structure, id.scene1))).toEqual(['part', 'chapter1']);
    expect(names(visibleAncestors(structure, id.note1))).toEqual(['research', 'researchFolder']);
    expect(visibleAncestors(structure, id.manuscript)).toEqual([]);
    expect(f.name(chapterOf(structure, id.scene1)!.id)).toBe('chapter1');
    expect(f.name(chapterOf(structure, id.chapter2)!.id)).toBe('part');
    expect(chapterOf(structure, id.scene3)).toBeUndefined();
  });

  it('lists points of view trimmed, once, in reading order', () => {
    expect(structure.knownPovs()).toEqual(['Anna', 'Ben']);
  });

  it.each<[string | null, FixtureName]>([
    [null, 'scene1'],
    ['nope', 'scene1'],
    ['trashedScene', 'scene1'],
    ['trashedFolder', 'scene1'],
    ['chapter2', 'chapter2'],
    ['note1', 'note1'],
  ])('landingNode with last item %s opens %s', (last, expected) => {
    const lastId = last === null ? null : (id[last as FixtureName] ?? last);
    expect(f.name(landingNode(structure, lastId))).toBe(expected);
  });

  it('lands on the manuscript root of a project without scenes', () => {
    const empty = ProjectStructure.create(new Y.Doc(), { title: 'Vide', type: 'blank', language: 'fr' }, 1);
    expect(landingNode(empty, null)).toBe(empty.roots().manuscript);
  });

  it.each<[FixtureName[], FixtureName[]]>([
    [['scene2', 'folderScene', 'scene1'], ['scene1', 'scene2', 'folderScene']],
    [['scene1', 'researchScene'], ['scene1']],
    [['scene1', 'trashedScene', 'note1', 'chapter1'], ['scene1']],
  ])('mergeableScenes of %j keeps %j', (picked, kept) => {
    expect(names(mergeableScenes(structure, picked.map((name) => id[name])))).toEqual(kept);
  });
});

describe('toBinderTree', () => {
  const tree = structure.tree();
  const shown = toBinderTree(tree, 'Untitled', new Set([id.scene2]));
  const find = (name: FixtureName) => {
    const stack = [...shown];
    while (stack.length > 0) {
      const node = stack.pop()!;
      if (node.id === id[name]) return node;
      stack.push(...(node.children ?? []));
    }
    throw new Error(`${name} not shown`);
  };

  it.each<[FixtureName, object]>([
    ['manuscript', { type: 'manuscript', words: 160, title: 'Manuscript' }],
    ['research', { type: 'folder', icon: 'book-marked', words: undefined }],
    ['trash', { type: 'trash', icon: undefined, words: undefined }],
    ['part', { type: 'part', words: 150 }],
    ['chapter2', { type: 'chapter', words: 0, children: [] }],
    ['researchFolder', { type: 'folder', words: 0 }],
    ['scene1', { type: 'scene', words: 100, status: 'draft', children: undefined, conflict: undefined }],
    ['scene2', { conflict: true }],
    ['scene3', { title: 'Untitled', label: 2 }],
    ['note1', { type: 'scene', icon: 'sticky-note', words: 30, status: undefined, children: undefined }],
  ])('%s', (name, expected) => {
    const entries = Object.entries(expected);
    expect(find(name)).toMatchObject(Object.fromEntries(entries.filter(([, value]) => value !== undefined)));
    for (const [key, value] of entries) if (value === undefined) expect(find(name)).not.toHaveProperty(key);
  });

  it('keeps the structure order and matches branchWords on every container', () => {
    expect(shown.map((node) => f.name(node.id))).toEqual(['manuscript', 'research', 'trash']);
    expect(find('manuscript').children!.map((node) => f.name(node.id))).toEqual(['part', 'scene3', 'folder']);
    for (const name of ['manuscript', 'part', 'chapter1', 'folder', 'researchFolder'] as const) {
      expect(find(name).words).toBe(branchWords(findTreeNode(tree, id[name])!));
    }
    expect(branchWords(findTreeNode(tree, id.research)!)).toBe(5);
    expect(branchWords(findTreeNode(tree, id.manuscript)!)).toBe(structure.manuscriptWords());
  });

  it('finds nodes depth first and answers undefined for an unknown id', () => {
    expect(findTreeNode(tree, id.trashedScene)?.title).toBe('Cut');
    expect(findTreeNode(tree, 'nope')).toBeUndefined();
  });

  it('with a memo, shows what a build without one shows and keeps the display nodes of untouched branches', () => {
    const own = binderFixture();
    const memo: BinderTreeMemo = new WeakMap();
    const before = toBinderTree(own.structure.sharedTree(), 'Untitled', undefined, memo);
    own.structure.setWords(own.id.scene2, 80);
    own.structure.updateNode(own.id.note1, { title: 'Anne' });
    const after = toBinderTree(own.structure.sharedTree(), 'Untitled', undefined, memo);
    expect(after).toEqual(toBinderTree(own.structure.tree(), 'Untitled'));
    const [manuscript, research, trash] = after;
    expect(manuscript!.words).toBe(before[0]!.words! + 30);
    expect(research).not.toBe(before[1]);
    expect(trash).toBe(before[2]);
    // Under the changed part, the untouched chapter and the folder keep theirs.
    expect(manuscript!.children![0]!.children![1]).toBe(before[0]!.children![0]!.children![1]);
    expect(manuscript!.children![2]).toBe(before[0]!.children![2]);
  });
});
