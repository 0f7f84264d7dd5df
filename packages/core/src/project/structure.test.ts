import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { CodedError } from '../shared/errors';
import { LOCAL_ORIGIN, REMOTE_ORIGIN } from '../ids/origins';
import { createNodeMap, readNode } from './codec';
import { ProjectStructure } from './structure';
import { BINDER_DEPTH_LIMIT, buildTreeIndex } from './tree-index';
import type { BinderNodeData, BinderTreeNode } from './types';

const NOW = 1_700_000_000_000;

function novel(language = 'fr') {
  const doc = new Y.Doc();
  const structure = ProjectStructure.create(doc, { title: '  Le Roman ', type: 'novel', language }, NOW);
  return { doc, structure };
}

/** The binder as indented titles, for compact assertions. */
function outline(nodes: BinderTreeNode[], depth = 0): string[] {
  return nodes.flatMap((n) => [`${'  '.repeat(depth)}${n.title}`, ...outline(n.children, depth + 1)]);
}

function byTitle(structure: ProjectStructure, title: string): string {
  const find = (nodes: BinderTreeNode[]): BinderTreeNode | undefined =>
    nodes.find((n) => n.title === title) ?? nodes.map((n) => find(n.children)).find(Boolean);
  const node = find(structure.tree());
  if (!node) throw new Error(`no node ${title}`);
  return node.id;
}

/** Copies every update of `from` into `to` as a remote update. */
function sync(from: Y.Doc, to: Y.Doc) {
  Y.applyUpdate(to, Y.encodeStateAsUpdate(from, Y.encodeStateVector(to)), REMOTE_ORIGIN);
}

describe('ProjectStructure.create', () => {
  it.each([
    ['fr-CA', ['Manuscrit', '  Partie 1', '    Chapitre 1', '      Scène 1', 'Recherche', '  Personnages', '  Lieux', 'Corbeille']],
    ['es', ['Manuscript', '  Part 1', '    Chapter 1', '      Scene 1', 'Research', '  Characters', '  Places', 'Trash']],
  ])('builds the novel template in %s, in one local transaction', (language, titles) => {
    const doc = new Y.Doc();
    const origins: unknown[] = [];
    doc.on('afterTransaction', (tr) => origins.push(tr.origin));
    const structure = ProjectStructure.create(doc, { title: ' T ', subtitle: ' S ', type: 'novel', language }, NOW);
    expect(origins).toEqual([LOCAL_ORIGIN]);
    expect(outline(structure.tree())).toEqual(titles);
    expect(structure.meta()).toMatchObject({
      title: 'T', subtitle: 'S', type: 'novel', language, wordGoal: null, deadline: null,
      coverTone: 'blue', createdAt: NOW, updatedAt: NOW,
    });
    expect(structure.meta().id).toMatch(/^[0-9a-z]{26}$/);
    const [scene] = structure.scenesInOrder();
    expect(scene).toMatchObject({ order: 'a0', status: 'draft', createdAt: NOW, words: 0 });
    expect(scene!.docId).toMatch(/^[0-9a-z]{26}$/);
    expect(structure.ancestors(scene!.id).map((n) => n.type)).toEqual(['manuscript', 'part', 'chapter']);
    expect(structure.children(structure.roots().research).map((n) => n.order)).toEqual(['a0', 'a1']);
  });

  it('gives the other templates their binders', () => {
    const titles = (type: 'saga' | 'essay' | 'stories' | 'scanned' | 'blank') =>
      outline(ProjectStructure.create(new Y.Doc(), { title: 'x', type, language: 'fr' }).tree());
    expect(titles('saga')).toContain('  Bible de l’univers');
    expect(titles('essay')).toEqual(['Manuscrit', '  Chapitre 1', '    Section 1', 'Recherche', '  Sources', '  Citations', 'Corbeille']);
    expect(titles('stories')).toEqual(['Manuscrit', '  Nouvelle 1', 'Recherche', '  Idées', 'Corbeille']);
    expect(titles('scanned')).toEqual(['Manuscrit', '  Pages scannées', 'Recherche', 'Corbeille']);
    expect(titles('blank')).toEqual(['Manuscrit', 'Recherche', 'Corbeille']);
  });
});

describe('refused operations', () => {
  // Each case gets a fresh French novel with a note in a research folder and
  // a trashed scene, and must leave the encoded state byte-identical.
  type Fixture = ReturnType<typeof novel> & { id: (title: string) => string };
  const cases: Array<[string, (f: Fixture) => unknown]> = [
    ['not_empty', (f) => ProjectStructure.create(f.doc, { title: 'x', type: 'blank', language: 'fr' })],
    ['no_roots', (f) => {
      f.doc.getMap('nodes').delete(f.id('Corbeille'));
      return () => f.structure.trashNode(f.id('Scène 1'));
    }],
    ['not_found', (f) => f.structure.addNode({ type: 'scene', title: 'x', position: { parentId: 'nope' } })],
    ['not_found', (f) => f.structure.updateNode('nope', { title: 'x' })],
    ['not_found', (f) => f.structure.moveNodes([f.id('Scène 1'), 'nope'], { parentId: f.id('Partie 1') })],
    ['invalid_parent', (f) => f.structure.moveNode(f.id('Chapitre 1'), { parentId: f.id('Chapitre 1 bis') })],
    ['invalid_parent', (f) => f.structure.addNode({ type: 'note', title: 'x', position: { parentId: f.id('Manuscrit') } })],
    ['invalid_parent', (f) => f.structure.addNode({ type: 'manuscript' as 'note', title: 'x', position: { parentId: f.id('Manuscrit') } })],
    ['invalid_parent', (f) => f.structure.moveNode(f.id('Personnages'), { parentId: f.id('Manuscrit') })],
    ['invalid_parent', (f) => f.structure.moveNode(f.id('Scène 1'), { parentId: f.id('Corbeille') })],
    ['invalid_position', (f) => f.structure.addNode({ type: 'scene', title: 'x', position: { parentId: f.id('Chapitre 1'), beforeId: f.id('Partie 1') } })],
    ['invalid_position', (f) => f.structure.moveNode(f.id('Scène 1'), { parentId: f.id('Chapitre 1 bis'), beforeId: f.id('Scène 1') })],
    ['cycle', (f) => f.structure.moveNode(f.id('Partie 1'), { parentId: f.id('Chapitre 1') })],
    ['cycle', (f) => f.structure.moveNodes([f.id('Lieux'), f.id('Partie 1')], { parentId: f.id('Partie 1') })],
    ['root_locked', (f) => f.structure.moveNode(f.id('Manuscrit'), { parentId: f.id('Lieux') })],
    ['root_locked', (f) => f.structure.trashNode(f.id('Recherche'))],
    ['root_locked', (f) => f.structure.deleteForever(f.id('Corbeille'))],
    ['in_trash', (f) => f.structure.trashNode(f.id('Jetée'))],
    ['not_in_trash', (f) => f.structure.restoreNode(f.id('Scène 1'))],
    ['not_in_trash', (f) => f.structure.restoreNode(f.id('Corbeille'))],
    ['not_in_trash', (f) => f.structure.deleteForever(f.id('Chapitre 1'))],
    ['invalid_words', (f) => f.structure.setWords(f.id('Scène 1'), -1)],
    ['invalid_words', (f) => f.structure.setWords(f.id('Scène 1'), 2.5)],
    ['invalid_words', (f) => f.structure.setWords('nope', Number.NaN)],
  ];

  it.each(cases)('%s leaves the document unchanged', (code, act) => {
    const f = novel() as Fixture;
    const s = f.structure;
    f.id = (title) => byTitle(s, title);
    s.addNode({ type: 'chapter', title: 'Chapitre 1 bis', position: { parentId: f.id('Partie 1') } });
    s.addNode({ type: 'note', title: 'Fiche', position: { parentId: f.id('Personnages') } });
    s.trashNode(s.addNode({ type: 'scene', title: 'Jetée', position: { parentId: f.id('Chapitre 1') } }));
    // A case may prepare the document and hand back the call to refuse.
    let run = () => act(f);
    if (code === 'no_roots') run = act(f) as () => unknown;
    const before = Y.encodeStateAsUpdate(f.doc);
    let updates = 0;
    f.doc.on('update', () => updates++);
    expect(run).toThrow(new CodedError(code));
    expect(Y.encodeStateAsUpdate(f.doc)).toEqual(before);
    expect(updates).toBe(0);
  });
});

describe('order keys', () => {
  it('shows equal keys by identifier and renumbers them in the insertion transaction', () => {
    const { doc, structure } = novel();
    const chapter = byTitle(structure, 'Chapitre 1');
    const ids = ['x', 'y', 'z', 'w'].map((title) => structure.addNode({ type: 'scene', title, position: { parentId: chapter } }));
    // Two devices gave three siblings the same key.
    doc.transact(() => {
      for (const id of ids.slice(0, 3)) (doc.getMap('nodes').get(id) as Y.Map<unknown>).set('order', 'a1');
    }, REMOTE_ORIGIN);
    expect(structure.children(chapter).map((n) => n.title)).toEqual(['Scène 1', 'x', 'y', 'z', 'w']);

    const origins: unknown[] = [];
    doc.on('afterTransaction', (tr) => origins.push(tr.origin));
    structure.addNode({ type: 'scene', title: 'new', position: { parentId: chapter, beforeId: ids[1] } });
    expect(origins).toEqual([LOCAL_ORIGIN]);
    const children = structure.children(chapter);
    expect(children.map((n) => n.title)).toEqual(['Scène 1', 'x', 'new', 'y', 'z', 'w']);
    const keys = children.map((n) => n.order);
    expect(keys[1]).toBe('a1');
    expect([...keys].sort()).toEqual(keys);
    expect(new Set(keys).size).toBe(keys.length);
  });

  it('moves several nodes as heads, in reading order, before a given sibling', () => {
    const { structure } = novel();
    const part = byTitle(structure, 'Partie 1');
    const c1 = byTitle(structure, 'Chapitre 1');
    const c2 = structure.addNode({ type: 'chapter', title: 'c2', position: { parentId: part } });
    const c3 = structure.addNode({ type: 'chapter', title: 'c3', position: { parentId: part } });
    const b = structure.addNode({ type: 'scene', title: 'b', position: { parentId: c3 } });
    const a = structure.addNode({ type: 'scene', title: 'a', position: { parentId: c2 } });
    structure.moveNodes([b, a, c3, b], { parentId: structure.roots().manuscript, beforeId: part });
    expect(outline(structure.tree()).slice(0, 8)).toEqual([
      'Manuscrit', '  a', '  c3', '    b', '  Partie 1', '    Chapitre 1', '      Scène 1', '    c2',
    ]);
    // Before itself under its own parent: nothing to do.
    const update = structure.meta().updatedAt;
    structure.moveNode(c1, { parentId: part, beforeId: c1 });
    expect(structure.meta().updatedAt).toBe(update);
  });
});

describe('display repair and trash', () => {
  it('shows an A/B cycle from two devices under the manuscript until the head is moved', () => {
    const { doc, structure } = novel();
    const root = structure.roots().manuscript;
    const a = structure.addNode({ type: 'folder', title: 'A', position: { parentId: root } });
    const b = structure.addNode({ type: 'folder', title: 'B', position: { parentId: root } });
    const other = new Y.Doc();
    sync(doc, other);
    structure.moveNode(a, { parentId: b });
    new ProjectStructure(other).moveNode(b, { parentId: a });
    sync(other, doc);
    expect(structure.node(a)!.parentId).toBe(root);
    expect(structure.children(a).map((n) => n.id)).toEqual([b]);
    expect(structure.ancestors(b).map((n) => n.id)).toEqual([root, a]);

    structure.moveNode(a, { parentId: structure.roots().research });
    expect(structure.ancestors(b).map((n) => n.title)).toEqual(['Recherche', 'A']);
    expect(doc.getMap('nodes').get(a)).toBeInstanceOf(Y.Map);
    expect((doc.getMap('nodes').get(a) as Y.Map<unknown>).get('parentId')).toBe(structure.roots().research);
  });

  it('restores a scene whose chapter was deleted for ever at the end of the manuscript', () => {
    const { structure } = novel();
    const scene = byTitle(structure, 'Scène 1');
    const chapter = byTitle(structure, 'Chapitre 1');
    structure.trashNode(scene);
    expect(structure.node(scene)!.trashedFrom).toBe(chapter);
    expect(structure.scenesInOrder()).toEqual([]);
    structure.trashNode(chapter);
    structure.deleteForever(chapter);
    structure.restoreNode(scene);
    const manuscript = structure.children(structure.roots().manuscript);
    expect(manuscript.map((n) => n.title)).toEqual(['Partie 1', 'Scène 1']);
    expect(manuscript[1]!.trashedFrom).toBeNull();
  });

  it('answers every text of a branch deleted for ever, depth-first', () => {
    const { doc, structure } = novel();
    const chapter = byTitle(structure, 'Chapitre 1');
    const folder = structure.addNode({ type: 'folder', title: 'f', position: { parentId: chapter } });
    const inner = structure.addNode({ type: 'scene', title: 's2', position: { parentId: folder } });
    const last = structure.addNode({ type: 'scene', title: 's3', position: { parentId: chapter } });
    const expected = [byTitle(structure, 'Scène 1'), inner, last].map((id) => structure.node(id)!.docId);
    structure.trashNode(chapter);
    expect(structure.deleteForever(chapter)).toEqual(expected);
    expect(doc.getMap('nodes').has(inner)).toBe(false);
    expect(outline(structure.tree())).toEqual(['Manuscrit', '  Partie 1', 'Recherche', '  Personnages', '  Lieux', 'Corbeille']);
  });

  it('keeps a branch holding a note inside research', () => {
    const { structure } = novel();
    const people = byTitle(structure, 'Personnages');
    structure.addNode({ type: 'note', title: 'n', position: { parentId: people } });
    expect(() => structure.moveNode(people, { parentId: byTitle(structure, 'Partie 1') })).toThrow('invalid_parent');
    structure.moveNode(people, { parentId: byTitle(structure, 'Lieux') });
    structure.trashNode(people);
    structure.restoreNode(people);
    expect(structure.ancestors(people).map((n) => n.title)).toEqual(['Recherche', 'Lieux']);
  });
});

// A member's client may nest thousands of folders, each inside the previous
// one: the view shows the branch past the depth limit flattened under its
// ancestor at the limit, and moves, trashing and deleting still follow the
// branch as stored.
describe('a binder nested past the depth limit', () => {
  /** `length` folders from another device, each inside the previous one under `parentId`, and a scene at the bottom. */
  function chain(doc: Y.Doc, parentId: string, length: number, prefix = 'f') {
    const nodes = doc.getMap('nodes');
    const blank = readNode('', new Y.Map());
    doc.transact(() => {
      for (let i = 0; i < length; i++) {
        const id = `${prefix}${i}`;
        nodes.set(id, createNodeMap({ ...blank, id, type: 'folder', parentId: i === 0 ? parentId : `${prefix}${i - 1}`, order: 'a0', title: id }));
      }
      nodes.set(`${prefix}scene`, createNodeMap({ ...blank, id: `${prefix}scene`, type: 'scene', parentId: `${prefix}${length - 1}`, order: 'a0', title: 'Fond', docId: `${prefix}doc`, words: 7 }));
    }, REMOTE_ORIGIN);
  }

  const deepest = (nodes: readonly { children: readonly unknown[] }[]): number => {
    let max = 0;
    const stack: Array<[(typeof nodes)[number], number]> = nodes.map((node) => [node, 0]);
    while (stack.length > 0) {
      const [node, depth] = stack.pop()!;
      max = Math.max(max, depth);
      for (const child of node.children as typeof nodes) stack.push([child, depth + 1]);
    }
    return max;
  };

  it('shows 10,000 nested folders and the scene at their bottom, no deeper than the limit', () => {
    const { doc, structure } = novel();
    const manuscript = structure.roots().manuscript;
    chain(doc, manuscript, 10_000);
    const tree = structure.tree();
    expect(deepest(tree)).toBe(BINDER_DEPTH_LIMIT);
    expect(structure.treeIndex().nodes.size).toBe(doc.getMap('nodes').size);
    expect(structure.scenesInOrder().map((scene) => scene.title)).toEqual(['Scène 1', 'Fond']);
    expect(structure.manuscriptWords()).toBe(7);
    expect(structure.node('fscene')).toMatchObject({ docId: 'fdoc' });
    // The holder at the level above the limit lists its whole branch in reading order.
    const holder = `f${BINDER_DEPTH_LIMIT - 2}`;
    expect(structure.ancestors(holder)).toHaveLength(BINDER_DEPTH_LIMIT - 1);
    expect(structure.ancestors('fscene').map((node) => node.id).at(-1)).toBe(holder);
    const flat = structure.children(holder).map((node) => node.id);
    expect(flat.slice(0, 3)).toEqual([`f${BINDER_DEPTH_LIMIT - 1}`, `f${BINDER_DEPTH_LIMIT}`, `f${BINDER_DEPTH_LIMIT + 1}`]);
    expect(flat.at(-1)).toBe('fscene');
    // Nothing was written: the view alone is flattened.
    expect((doc.getMap('nodes').get('fscene') as Y.Map<unknown>).get('parentId')).toBe('f9999');
  });

  it('refuses to move a flattened folder into its own branch, and trashes, restores and deletes the branch as stored', () => {
    const { doc, structure } = novel();
    const manuscript = structure.roots().manuscript;
    chain(doc, manuscript, 300);
    expect(() => structure.moveNode('f100', { parentId: 'f200' })).toThrow('cycle');
    expect(() => structure.moveNodes(['f150', 'f100'], { parentId: 'f200' })).toThrow('cycle');

    structure.trashNode('f100');
    expect(structure.scenesInOrder().map((scene) => scene.title)).toEqual(['Scène 1']);
    expect(structure.node('f100')!.trashedFrom).toBe('f99');
    structure.restoreNode('f100');
    expect((doc.getMap('nodes').get('f100') as Y.Map<unknown>).get('parentId')).toBe('f99');
    expect(structure.scenesInOrder().map((scene) => scene.title)).toEqual(['Scène 1', 'Fond']);

    structure.trashNode('f250');
    expect(structure.deleteForever('f250')).toEqual(['fdoc']);
    const left = new Set(doc.getMap('nodes').keys());
    expect(Array.from({ length: 50 }, (_, i) => `f${250 + i}`).filter((id) => left.has(id))).toEqual([]);
    expect(structure.node('f249')).toBeDefined();
  });

  it('flattens a branch that a move takes past the limit, as a fresh reading would', () => {
    const { doc, structure } = novel();
    const research = structure.roots().research;
    chain(doc, structure.roots().manuscript, 40, 'a');
    chain(doc, research, 40, 'b');
    structure.sharedTree();
    structure.moveNode('b0', { parentId: 'a39' });
    const fresh = new ProjectStructure(doc);
    expect(structure.tree()).toEqual(fresh.tree());
    expect(deepest(structure.tree())).toBe(BINDER_DEPTH_LIMIT);
    expect(structure.scenesInOrder().map((scene) => scene.title)).toEqual(['Scène 1', 'Fond', 'Fond']);
    fresh.dispose();
  });
});

describe('node fields', () => {
  it('writes words only when they change, without touching the project', () => {
    const { doc, structure } = novel();
    const scene = byTitle(structure, 'Scène 1');
    let updates = 0;
    doc.on('update', () => updates++);
    structure.setWords(scene, 0);
    expect(updates).toBe(0);
    structure.setWords(scene, 120);
    expect(updates).toBe(1);
    expect(structure.manuscriptWords()).toBe(120);
    expect(structure.meta().updatedAt).toBe(NOW);
    structure.setMentions(scene, ['e1', '', 'e2', 'e1']);
    structure.setMentions(scene, ['e1', 'e2']);
    expect(updates).toBe(2);
    expect(structure.node(scene)!.mentions).toEqual(['e1', 'e2']);
  });

  it('merges keywords added on two devices and writes only changed fields', () => {
    const { doc, structure } = novel();
    const scene = byTitle(structure, 'Scène 1');
    structure.updateNode(scene, { keywords: ['mer'] });
    const other = new Y.Doc();
    sync(doc, other);
    structure.updateNode(scene, { keywords: [' mer ', 'nuit', 'mer', ''] });
    new ProjectStructure(other).updateNode(scene, { keywords: ['mer', 'port'] });
    sync(other, doc);
    expect(structure.node(scene)!.keywords.sort()).toEqual(['mer', 'nuit', 'port']);
    structure.updateNode(scene, { keywords: ['port', 'mer'] });
    expect(structure.node(scene)!.keywords).toEqual(['port', 'mer']);

    let updates = 0;
    doc.on('update', () => updates++);
    structure.updateNode(scene, { keywords: ['port', 'mer'], title: 'Scène 1', status: 'draft' });
    expect(updates).toBe(0);
    structure.updateNode(scene, { status: 'final', label: 3 });
    expect(structure.node(scene)).toMatchObject({ status: 'final', label: 3 });
    expect(structure.meta().updatedAt).toBeGreaterThan(NOW);
  });

  it('reads malformed nodes with defaults and ignores values that are not maps', () => {
    const { doc, structure } = novel();
    const scene = byTitle(structure, 'Scène 1');
    doc.transact(() => {
      const map = doc.getMap('nodes').get(scene) as Y.Map<unknown>;
      map.set('status', 'lost');
      map.set('label', 7);
      map.set('words', 'many');
      map.set('keywords', ['a', 3, ' a ', 'b']);
      map.set('type', 'galaxy');
      doc.getMap('nodes').set('junk', 42);
    }, REMOTE_ORIGIN);
    expect(structure.node(scene)).toMatchObject({ status: 'draft', label: null, words: 0, keywords: ['a', 'b'], type: 'folder' });
    expect(structure.node('junk')).toBeUndefined();
  });
});

describe('observe', () => {
  it('calls once per transaction and reads the new state', () => {
    const { doc, structure } = novel();
    const seen: number[] = [];
    const stop = structure.observe(() => seen.push(structure.children(structure.roots().manuscript).length));
    const root = structure.roots().manuscript;
    structure.addNode({ type: 'scene', title: 'a', position: { parentId: root } });
    doc.transact(() => {
      structure.addNode({ type: 'scene', title: 'b', position: { parentId: root } });
      // The caller's own transaction: the next read already sees the change.
      expect(structure.children(root)).toHaveLength(3);
      structure.updateMeta({ title: 'Nouveau' });
    }, LOCAL_ORIGIN);
    const other = new Y.Doc();
    sync(doc, other);
    new ProjectStructure(other).addNode({ type: 'scene', title: 'c', position: { parentId: root } });
    sync(other, doc);
    expect(seen).toEqual([2, 3, 4]);
    stop();
    structure.updateMeta({});
    expect(seen).toHaveLength(3);
  });
});

describe('the view kept across changes', () => {
  // A novel with a second chapter, a note and a trashed scene; with strays,
  // also an orphan scene whose parent never arrived and an A/B folder cycle
  // left by two devices, which the display repairs. Every change below must
  // leave the view and the shared tree exactly as a structure reading the
  // document afresh would make them, with and without the strays.
  function fixture(strays = true) {
    const { doc, structure } = novel();
    const id = (title: string) => byTitle(structure, title);
    structure.addNode({ type: 'chapter', title: 'Chapitre 1 bis', position: { parentId: id('Partie 1') } });
    structure.addNode({ type: 'scene', title: 'Scène 2', position: { parentId: id('Chapitre 1') } });
    structure.setWords(id('Scène 1'), 100);
    structure.addNode({ type: 'note', title: 'Fiche', position: { parentId: id('Personnages') } });
    structure.trashNode(structure.addNode({ type: 'scene', title: 'Jetée', position: { parentId: id('Chapitre 1') } }));
    const nodes = doc.getMap('nodes');
    const put = (node: Partial<BinderNodeData> & { id: string; parentId: string; type: BinderNodeData['type'] }) =>
      nodes.set(node.id, createNodeMap({ ...readNode(node.id, new Y.Map()), order: 'a0', ...node }));
    if (strays) {
      doc.transact(() => {
        put({ id: 'orphan', type: 'scene', parentId: 'gone', title: 'Orpheline', words: 40 });
        put({ id: 'cycle-a', type: 'folder', parentId: 'cycle-b', title: 'A' });
        put({ id: 'cycle-b', type: 'folder', parentId: 'cycle-a', title: 'B' });
      }, REMOTE_ORIGIN);
    }
    // A node's map by its key ('orphan', 'cycle-a') or its title.
    const map = (name: string) => (nodes.get(name) ?? nodes.get(id(name))) as Y.Map<unknown>;
    return { doc, structure, id, map, put, remote: (change: () => void) => doc.transact(change, REMOTE_ORIGIN) };
  }
  type Fixture = ReturnType<typeof fixture>;

  // [change, its effect, whether it needs the strays]
  const cases: Array<[string, (f: Fixture) => void, boolean?]> = [
    ['a rename', (f) => f.structure.updateNode(f.id('Scène 1'), { title: 'Aube' })],
    ['a point of view', (f) => f.structure.updateNode(f.id('Scène 2'), { pov: 'Anna' })],
    ['a point of view from another device', (f) => f.remote(() => f.map('Scène 1').set('pov', 'Ben'))],
    ['the words of a manuscript scene', (f) => f.structure.setWords(f.id('Scène 2'), 250)],
    ['the words of a trashed scene', (f) => f.structure.setWords(f.id('Jetée'), 80)],
    ['the words of an orphan shown under the manuscript', (f) => f.structure.setWords('orphan', 75), true],
    ['fractional words from another device', (f) => f.remote(() => f.map('Scène 2').set('words', 0.1))],
    ['a malformed value from another device', (f) => f.remote(() => f.map('Scène 1').set('words', 'many'))],
    ['both folders of a repaired cycle renamed', (f) => f.remote(() => ['cycle-a', 'cycle-b'].forEach((key) => f.map(key).set('title', key))), true],
    ['keywords, and then an item pushed into their nested array', (f) => {
      f.structure.updateNode(f.id('Scène 1'), { keywords: ['mer'] });
      f.structure.sharedTree();
      f.remote(() => (f.map('Scène 1').get('keywords') as Y.Array<string>).push(['nuit']));
    }],
    ['two renames without a read between them', (f) => {
      f.structure.updateNode(f.id('Scène 1'), { title: 'Aube' });
      f.structure.updateNode(f.id('Lieux'), { status: 'final', label: 2 });
    }],
    ['changes inside the caller\'s own transaction', (f) => {
      const scene = f.id('Scène 2');
      f.doc.transact(() => {
        f.structure.updateNode(scene, { title: 'Nuit' });
        f.structure.setWords(scene, 9);
      }, LOCAL_ORIGIN);
    }],
    ['a rename, then a move, without a read between them', (f) => {
      f.structure.updateNode(f.id('Scène 2'), { title: 'Nuit' });
      f.structure.moveNode(f.id('Scène 1'), { parentId: f.id('Chapitre 1 bis') });
    }],
    ['a move', (f) => f.structure.moveNode(f.id('Scène 1'), { parentId: f.id('Chapitre 1 bis') })],
    ['a move before a sibling', (f) => f.structure.moveNode(f.id('Scène 2'), { parentId: f.id('Chapitre 1'), beforeId: f.id('Scène 1') })],
    ['a chapter and its scenes moved up to the manuscript', (f) => f.structure.moveNode(f.id('Chapitre 1'), { parentId: f.id('Manuscrit') })],
    ['two scenes moved across chapters by another device', (f) => f.remote(() => {
      f.map('Scène 1').set('parentId', f.id('Chapitre 1 bis'));
      f.map('Scène 2').set('parentId', f.id('Partie 1'));
    })],
    ['a cycle made by two moves of another device', (f) => f.remote(() => {
      f.map('Chapitre 1').set('parentId', f.id('Chapitre 1 bis'));
      f.map('Chapitre 1 bis').set('parentId', f.id('Chapitre 1'));
    })],
    ['an order key equal to a sibling\'s', (f) => f.remote(() => f.map('Scène 2').set('order', f.structure.node(f.id('Scène 1'))!.order))],
    ['a scene turned into a note', (f) => f.remote(() => f.map('Scène 1').set('type', 'note'))],
    ['a scene added', (f) => void f.structure.addNode({ type: 'scene', title: 'Neuve', position: { parentId: f.id('Chapitre 1'), beforeId: f.id('Scène 2') } })],
    ['a node added and another moved under it together', (f) => f.remote(() => {
      f.put({ id: 'new', type: 'chapter', parentId: f.id('Partie 1'), order: 'a5', title: 'Neuf' });
      f.map('Scène 1').set('parentId', 'new');
    })],
    ['a node added under a parent missing', (f) => f.remote(() => f.put({ id: 'lost', type: 'scene', parentId: 'nowhere', title: 'Perdue' }))],
    ['a scene trashed, then restored', (f) => {
      f.structure.trashNode(f.id('Scène 1'));
      f.structure.sharedTree();
      f.structure.restoreNode(f.id('Scène 1'));
    }],
    ['a trashed branch deleted for ever', (f) => {
      f.structure.trashNode(f.id('Chapitre 1'));
      f.structure.sharedTree();
      f.structure.deleteForever(f.id('Chapitre 1'));
    }],
    ['a chapter deleted, its scenes left as orphans', (f) => f.remote(() => f.doc.getMap('nodes').delete(f.id('Chapitre 1')))],
    ['the orphan\'s parent arriving', (f) => f.remote(() => f.put({ id: 'gone', type: 'chapter', parentId: f.id('Partie 1'), order: 'a9', title: 'Retrouvé' })), true],
    ['a second manuscript root from another device', (f) => f.remote(() => f.put({ id: 'root2', type: 'manuscript', parentId: null as never, title: 'Autre' }))],
    ['the project\'s title alone', (f) => f.structure.updateMeta({ title: 'Autre' })],
  ];

  describe.each([true, false])('strays %s', (strays) => {
    it.each(cases.filter(([, , needsStrays]) => strays || needsStrays !== true))('%s', (_name, change) => {
      const f = fixture(strays);
      f.structure.sharedTree();
      f.structure.knownPovs();
      change(f);
      const all = new Map<string, BinderNodeData>();
      f.doc.getMap('nodes').forEach((value, key) => {
        if (value instanceof Y.Map) all.set(key, readNode(key, value));
      });
      const fresh = new ProjectStructure(f.doc);
      expect(f.structure.treeIndex()).toEqual(buildTreeIndex(all));
      expect(f.structure.sharedTree()).toEqual(fresh.tree());
      expect(f.structure.tree()).toEqual(fresh.tree());
      expect(f.structure.manuscriptWords()).toBe(fresh.manuscriptWords());
      expect(f.structure.knownPovs()).toEqual(fresh.knownPovs());
      fresh.dispose();
    });
  });

  it('answers the same points of view until a scene’s point of view or place changes', () => {
    const f = fixture();
    f.structure.updateNode(f.id('Scène 2'), { pov: ' Anna ' });
    f.structure.updateNode(f.id('Jetée'), { pov: 'Jetée' });
    const first = f.structure.knownPovs();
    expect(first).toEqual(['Anna']);
    f.structure.updateNode(f.id('Scène 2'), { title: 'Nuit' });
    f.structure.setWords(f.id('Scène 1'), 300);
    expect(f.structure.knownPovs()).toBe(first);

    f.structure.updateNode(f.id('Scène 1'), { pov: 'Ben' });
    expect(f.structure.knownPovs()).toEqual(['Ben', 'Anna']);
    f.structure.moveNode(f.id('Nuit'), { parentId: f.id('Chapitre 1'), beforeId: f.id('Scène 1') });
    expect(f.structure.knownPovs()).toEqual(['Anna', 'Ben']);
    f.structure.trashNode(f.id('Nuit'));
    f.structure.restoreNode(f.id('Jetée'));
    expect(f.structure.knownPovs()).toEqual(['Ben', 'Jetée']);
  });

  it('keeps the shared nodes of the branches a change left alone', () => {
    const f = fixture();
    const before = f.structure.sharedTree();
    const [manuscript, research, trash] = before;
    f.structure.updateNode(f.id('Scène 2'), { title: 'Nuit' });
    const renamed = f.structure.sharedTree();
    expect(renamed[0]).not.toBe(manuscript);
    expect(renamed.slice(1)).toEqual([research, trash]);
    expect(renamed[1]).toBe(research);
    expect(renamed[2]).toBe(trash);
    const chapter = (tree: readonly (typeof renamed)[number][]) => tree[0]!.children[0]!.children[0]!;
    expect(chapter(renamed).children[0]).toBe(chapter(before).children[0]);
    expect(chapter(renamed).children[1]!.title).toBe('Nuit');
    // Read again without a change: the very same tree.
    expect(f.structure.sharedTree()).toBe(renamed);

    // A move makes the view again, and still keeps what it did not touch.
    f.structure.moveNode(f.id('Fiche'), { parentId: f.id('Lieux') });
    const moved = f.structure.sharedTree();
    expect(moved[0]).toBe(renamed[0]);
    expect(moved[1]).not.toBe(research);
    expect(moved[2]).toBe(trash);
  });
});
