// The class through which screens, workspace and sync runtime read and change
// a project's description and binder. Pure logic over a live document: it
// never loads or stores anything. Every change is one LOCAL_ORIGIN
// transaction, and every check runs before anything is written.
import { generateNKeysBetween } from 'fractional-indexing';
import * as Y from 'yjs';
import { newId } from '../ids/ids';
import { MapModel } from '../shared/map-model';
import { cleanMentions, copyNode as copy, createNodeMap, patchNodeMap, readMeta, readNode, sameList } from './codec';
import { canPlace, canPlaceBranch } from './rules';
import { ROOT_TITLES, contentLanguage, projectTemplate, type TemplateNode } from './templates';
import {
  branch,
  buildSharedTree,
  buildTreeIndex,
  isWithin,
  patchSharedTree,
  patchTreeIndex,
  placeTreeIndex,
  samePlace,
  treeParent,
  type BuiltTreeNode,
  type TreeIndex,
} from './tree-index';
import {
  DEFAULT_COVER_TONE,
  DEFAULT_STATUS,
  TEXT_NODE_TYPES,
  fail,
  isRootType,
  type BinderNodeData,
  type BinderNodePatch,
  type BinderTreeNode,
  type NewNode,
  type NewProject,
  type NodePosition,
  type NodeType,
  type ProjectMeta,
  type ProjectMetaPatch,
  type ProjectRoots,
  type SharedTreeNode,
} from './types';

const META_PATCH_FIELDS = ['title', 'subtitle', 'language', 'wordGoal', 'deadline', 'coverTone'] as const;

function freshNode(type: NodeType, parentId: string | null, order: string, title: string, now: number): BinderNodeData {
  const id = newId(now);
  return {
    id,
    type,
    parentId,
    order,
    title,
    docId: TEXT_NODE_TYPES.includes(type) ? newId(now) : null,
    synopsis: '',
    status: DEFAULT_STATUS,
    label: null,
    pov: '',
    when: '',
    wordGoal: null,
    keywords: [],
    words: 0,
    notes: '',
    mentions: [],
    trashedFrom: null,
    createdAt: now,
    updatedAt: now,
  };
}

interface Slot {
  /** Keys for the inserted nodes, in order. */
  keys: string[];
  /** Siblings sharing the key at the insertion point, with their new keys. */
  renumber: Array<[id: string, key: string]>;
}

/**
 * The order keys for `count` nodes placed under `parentId` before `beforeId`
 * (null: at the end), the `moving` nodes excluded. Equal keys left by two
 * devices at the insertion point are spread out in the same write, so the
 * key library never receives equal bounds.
 */
function insertionSlot(
  index: TreeIndex,
  parentId: string,
  beforeId: string | null,
  count: number,
  moving: ReadonlySet<string>,
): Slot {
  const all = index.children.get(parentId) ?? [];
  const siblings = all.filter((id) => !moving.has(id));
  let at = siblings.length;
  if (beforeId !== null) {
    const given = all.indexOf(beforeId);
    if (given < 0) fail('invalid_position');
    const next = all.slice(given).find((id) => !moving.has(id));
    if (next !== undefined) at = siblings.indexOf(next);
  }
  const key = (i: number) => index.nodes.get(siblings[i]!)!.order;
  const lower = at > 0 ? key(at - 1) : null;
  const upper = at < siblings.length ? key(at) : null;
  if (lower === null || upper === null || lower < upper) {
    return { keys: generateNKeysBetween(lower, upper, count), renumber: [] };
  }
  let end = at;
  while (end < siblings.length && key(end) <= lower) end++;
  const keys = generateNKeysBetween(lower, end < siblings.length ? key(end) : null, end - at + count);
  return {
    keys: keys.slice(0, count),
    renumber: siblings.slice(at, end).map((id, i) => [id, keys[count + i]!]),
  };
}

export class ProjectStructure extends MapModel {
  private readonly metaMap: Y.Map<unknown>;
  private readonly nodesMap: Y.Map<unknown>;
  /** Copies of every node map, read once and refreshed per transaction. */
  private copies: Map<string, BinderNodeData> | null = null;
  private view: TreeIndex | null = null;
  /** Nodes changed since the view was made: the view is patched for them. */
  private readonly stale = new Set<string>();
  /** Whether one of them appeared, left, moved or changed type. */
  private replaced = false;
  /** The shared tree of `shown`, and the nodes it was built from. */
  private shown: { index: TreeIndex; roots: SharedTreeNode[] } | null = null;
  private built = new Map<string, BuiltTreeNode>();
  /** The points of view of `knownPovs`, until a scene's point of view, place or kind changes. */
  private povs: readonly string[] | null = null;

  constructor(doc: Y.Doc) {
    super(doc, [doc.getMap('meta'), doc.getMap('nodes')]);
    this.metaMap = doc.getMap('meta');
    this.nodesMap = doc.getMap('nodes');
  }

  /** Fills an empty document with a new project and its template binder. */
  static create(doc: Y.Doc, input: NewProject, now: number = Date.now()): ProjectStructure {
    const structure = new ProjectStructure(doc);
    if (structure.metaMap.size > 0 || structure.nodesMap.size > 0) {
      structure.dispose();
      fail('not_empty');
    }
    const lang = contentLanguage(input.language);
    const template = projectTemplate(input.type, input.language);
    const titles = ROOT_TITLES[lang];
    const nodes = structure.nodesMap;
    const add = (type: NodeType, parentId: string | null, order: string, title: string) => {
      const node = freshNode(type, parentId, order, title, now);
      nodes.set(node.id, createNodeMap(node));
      return node.id;
    };
    // Depth-first: a node, its children, then its next sibling.
    const addAll = (list: TemplateNode[], parentId: string) => {
      const keys = generateNKeysBetween(null, null, list.length);
      list.forEach((item, i) => addAll(item.children, add(item.type, parentId, keys[i]!, item.title)));
    };
    const meta = structure.metaMap;
    structure.write(() => {
      meta.set('id', newId(now));
      meta.set('title', typeof input.title === 'string' ? input.title.trim() : '');
      meta.set('subtitle', typeof input.subtitle === 'string' ? input.subtitle.trim() : '');
      meta.set('type', input.type);
      meta.set('language', input.language);
      meta.set('wordGoal', input.wordGoal ?? null);
      meta.set('deadline', input.deadline ?? null);
      meta.set('coverTone', input.coverTone ?? DEFAULT_COVER_TONE);
      meta.set('createdAt', now);
      meta.set('updatedAt', now);
      const first = generateNKeysBetween(null, null, 1)[0]!;
      addAll(template.manuscript, add('manuscript', null, first, titles.manuscript));
      addAll(template.research, add('research', null, first, titles.research));
      add('trash', null, first, titles.trash);
    });
    return structure;
  }

  protected override dropCaches(): void {
    this.copies = null;
    this.view = null;
    this.stale.clear();
    this.replaced = false;
    this.shown = null;
    this.built = new Map();
    this.povs = null;
  }

  // Re-reads only the nodes the transaction touched; the next read patches
  // the view for them (see `index`).
  protected override transactionEnded(transaction: Y.Transaction): void {
    const copies = this.copies;
    if (copies === null) return;
    const touched = new Set<string>();
    for (const [type, keys] of transaction.changed) {
      if ((type as unknown) === this.nodesMap) {
        for (const key of keys) if (key !== null) touched.add(key);
        continue;
      }
      const key = this.nodeKeyOf(type);
      if (key !== null) touched.add(key);
    }
    if (touched.size === 0) return;
    for (const id of touched) {
      const before = copies.get(id);
      const map = this.nodesMap.get(id);
      const after = map instanceof Y.Map ? readNode(id, map) : undefined;
      if (after !== undefined) copies.set(id, after);
      else copies.delete(id);
      if (before === undefined || after === undefined || !samePlace(before, after)) this.replaced = true;
      if (before === undefined || after === undefined || !samePlace(before, after) || before.pov !== after.pov || before.type !== after.type) this.povs = null;
      this.stale.add(id);
    }
  }

  /** The node whose map holds a nested type, or null outside `nodes`. */
  private nodeKeyOf(type: Y.AbstractType<any>): string | null {
    let current: Y.AbstractType<any> = type;
    while (current._item !== null) {
      const parent = current._item.parent as Y.AbstractType<any>;
      if ((parent as unknown) === this.nodesMap) return current._item.parentSub;
      current = parent;
    }
    return null;
  }

  private touch(): void {
    this.metaMap.set('updatedAt', Date.now());
  }

  private index(): TreeIndex {
    if (this.view === null) {
      if (this.copies === null) {
        const copies = new Map<string, BinderNodeData>();
        this.nodesMap.forEach((value, key) => {
          if (value instanceof Y.Map) copies.set(key, readNode(key, value));
        });
        this.copies = copies;
      }
      this.view = buildTreeIndex(this.copies);
    } else if (this.stale.size > 0) {
      // A change of fields (a rename, a count, a status) patches the nodes;
      // one of places patches the child lists too, unless a root or the
      // display repair is involved: the view is then made again.
      const shownIsCurrent = this.shown?.index === this.view;
      const patched = this.replaced
        ? placeTreeIndex(this.view, this.copies!, this.stale)
        : patchTreeIndex(this.view, this.copies!, this.stale);
      if (patched === null) {
        this.view = buildTreeIndex(this.copies!);
      } else {
        this.view = patched.index;
        // The shared tree of the view just patched follows it along the changed paths.
        if (shownIsCurrent) this.shown = { index: this.view, roots: patchSharedTree(this.view, this.shown!.roots, this.built, patched.remade) };
      }
    }
    this.stale.clear();
    this.replaced = false;
    return this.view;
  }

  private nodeMap(id: string): Y.Map<unknown> {
    const map = typeof id === 'string' ? this.nodesMap.get(id) : undefined;
    if (!(map instanceof Y.Map)) fail('not_found');
    return map;
  }

  private visible(index: TreeIndex, id: unknown): BinderNodeData {
    const node = typeof id === 'string' ? index.nodes.get(id) : undefined;
    if (!node) fail('not_found');
    return node;
  }

  private requireRoots(index: TreeIndex): ProjectRoots {
    const { manuscript, research, trash } = index.roots;
    if (manuscript === undefined || research === undefined || trash === undefined) fail('no_roots');
    return { manuscript, research, trash };
  }

  private static isRoot(index: TreeIndex, node: BinderNodeData): boolean {
    return isRootType(node.type) || Object.values(index.roots).includes(node.id);
  }

  private renumber(slot: Slot): void {
    for (const [id, key] of slot.renumber) this.nodeMap(id).set('order', key);
  }

  /**
   * The current tree view itself, for the views derived inside this package:
   * shared, never to be changed by a reader, read at once (a later change
   * may patch it in place), copied before it leaves the package.
   */
  treeIndex(): Readonly<TreeIndex> {
    return this.index();
  }

  meta(): ProjectMeta {
    return readMeta(this.metaMap);
  }

  /** Stores each given field as given and touches the project, even for an empty patch. */
  updateMeta(patch: ProjectMetaPatch): void {
    this.write(() => {
      for (const field of META_PATCH_FIELDS) {
        const value = patch?.[field];
        if (value !== undefined) this.metaMap.set(field, value);
      }
      this.touch();
    });
  }

  roots(): ProjectRoots {
    return this.requireRoots(this.index());
  }

  /** A copy of a visible node, with its effective parent. */
  node(id: string): BinderNodeData | undefined {
    const node = this.index().nodes.get(id);
    return node && copy(node);
  }

  /** The roots manuscript, research and trash that exist, in this order, with their branches. */
  tree(): BinderTreeNode[] {
    const own = (node: SharedTreeNode): BinderTreeNode => ({
      ...node,
      keywords: [...node.keywords],
      mentions: [...node.mentions],
      children: node.children.map(own),
    });
    return this.sharedTree().map(own);
  }

  /**
   * The tree of `tree()`, shared by every reader and never to be changed: a
   * change rebuilds only the branches it touched, and the others keep their
   * identity, so a reader that only reads can skip them.
   */
  sharedTree(): readonly SharedTreeNode[] {
    const index = this.index();
    if (this.shown?.index !== index) {
      const { roots, built } = buildSharedTree(index, this.built);
      this.shown = { index, roots };
      this.built = built;
    }
    return this.shown.roots;
  }

  children(parentId: string): BinderNodeData[] {
    const index = this.index();
    return (index.children.get(parentId) ?? []).map((id) => copy(index.nodes.get(id)!));
  }

  /** Manuscript scenes in reading order. */
  scenesInOrder(): BinderNodeData[] {
    const index = this.index();
    return index.scenes.map((id) => copy(index.nodes.get(id)!));
  }

  /**
   * The points of view already used in the manuscript, in order of first
   * appearance. The same list is answered until a scene's point of view,
   * place or kind changes: a rename or a count leaves it as it is.
   */
  knownPovs(): readonly string[] {
    const index = this.index();
    if (this.povs === null) {
      const seen = new Set<string>();
      for (const id of index.scenes) {
        const pov = index.nodes.get(id)!.pov.trim();
        if (pov !== '') seen.add(pov);
      }
      this.povs = [...seen];
    }
    return this.povs;
  }

  /** From the root down to the direct parent; empty for a root or an unknown node. */
  ancestors(id: string): BinderNodeData[] {
    const index = this.index();
    const out: BinderNodeData[] = [];
    let parent = index.nodes.get(id)?.parentId ?? null;
    while (parent !== null) {
      const node = index.nodes.get(parent)!;
      out.push(copy(node));
      parent = node.parentId;
    }
    return out.reverse();
  }

  manuscriptWords(): number {
    return this.index().words;
  }

  addNode(input: NewNode): string {
    const index = this.index();
    const parentId = input.position?.parentId;
    this.visible(index, parentId);
    const type = input.type as NodeType;
    if (isRootType(type) || !canPlace(index, parentId, type)) fail('invalid_parent');
    const slot = insertionSlot(index, parentId, input.position.beforeId ?? null, 1, new Set());
    const node = freshNode(type, parentId, slot.keys[0]!, input.title ?? '', Date.now());
    this.write(() => {
      this.nodesMap.set(node.id, createNodeMap(node));
      this.renumber(slot);
      this.touch();
    });
    return node.id;
  }

  /** Writes the given fields that differ (a node hidden by a broken tree included). */
  updateNode(id: string, patch: BinderNodePatch): void {
    const map = this.nodeMap(id);
    this.write(() => {
      if (!patchNodeMap(map, patch ?? {})) return;
      map.set('updatedAt', Date.now());
      this.touch();
    });
  }

  /** The word count of a text; writes nothing for the same count and leaves the project's time alone. */
  setWords(id: string, words: number): void {
    if (typeof words !== 'number' || !Number.isInteger(words) || words < 0) fail('invalid_words');
    const map = this.nodeMap(id);
    if (map.get('words') === words) return;
    this.write(() => {
      map.set('words', words);
      map.set('updatedAt', Date.now());
    });
  }

  setMentions(id: string, entityIds: readonly string[]): void {
    const map = this.nodeMap(id);
    const mentions = cleanMentions(entityIds);
    if (sameList(mentions, this.index().nodes.get(id)?.mentions ?? [])) return;
    this.write(() => {
      map.set('mentions', mentions);
      map.set('updatedAt', Date.now());
    });
  }

  moveNode(id: string, to: NodePosition): void {
    const index = this.index();
    const node = this.visible(index, id);
    if (ProjectStructure.isRoot(index, node)) fail('root_locked');
    const parentId = to?.parentId;
    this.visible(index, parentId);
    if (isWithin(index, parentId, id)) fail('cycle');
    if (!canPlaceBranch(index, parentId, id)) fail('invalid_parent');
    const beforeId = to.beforeId ?? null;
    if (beforeId === id) {
      if (node.parentId === parentId) return;
      fail('invalid_position');
    }
    const slot = insertionSlot(index, parentId, beforeId, 1, new Set([id]));
    this.write(() => {
      this.place(id, node, parentId, slot.keys[0]!);
      this.renumber(slot);
      this.touch();
    });
  }

  /** Several nodes at once, all or nothing; a node inside another selected one follows it. */
  moveNodes(ids: readonly string[], to: NodePosition): void {
    const index = this.index();
    const unique = [...new Set(ids)];
    for (const id of unique) {
      const node = this.visible(index, id);
      if (ProjectStructure.isRoot(index, node)) fail('root_locked');
    }
    const parentId = to?.parentId;
    this.visible(index, parentId);
    const selected = new Set(unique);
    const heads = unique.filter((id) => {
      for (let up = treeParent(index, id); up != null; up = treeParent(index, up)) {
        if (selected.has(up)) return false;
      }
      return true;
    });
    for (const id of heads) {
      if (isWithin(index, parentId, id)) fail('cycle');
      if (!canPlaceBranch(index, parentId, id)) fail('invalid_parent');
    }
    if (heads.length === 0) return;
    heads.sort((a, b) => index.rank.get(a)! - index.rank.get(b)!);
    const slot = insertionSlot(index, parentId, to.beforeId ?? null, heads.length, new Set(heads));
    this.write(() => {
      heads.forEach((id, i) => this.place(id, index.nodes.get(id)!, parentId, slot.keys[i]!));
      this.renumber(slot);
      this.touch();
    });
  }

  private place(id: string, node: BinderNodeData, parentId: string, order: string): void {
    const map = this.nodeMap(id);
    map.set('parentId', parentId);
    map.set('order', order);
    if (node.trashedFrom !== null) map.set('trashedFrom', null);
  }

  /** Sends a node and its branch to the end of the trash, remembering where it was. */
  trashNode(id: string): void {
    const index = this.index();
    const node = this.visible(index, id);
    if (ProjectStructure.isRoot(index, node)) fail('root_locked');
    const { trash } = this.requireRoots(index);
    if (isWithin(index, id, trash)) fail('in_trash');
    const slot = insertionSlot(index, trash, null, 1, new Set([id]));
    this.write(() => {
      const map = this.nodeMap(id);
      map.set('parentId', trash);
      map.set('order', slot.keys[0]!);
      map.set('trashedFrom', treeParent(index, id) ?? null);
      this.touch();
    });
  }

  /**
   * Brings a trashed node back under the parent it came from when that can
   * still hold it, else at the end of research (a branch with a note) or of
   * the manuscript.
   */
  restoreNode(id: string): void {
    const index = this.index();
    const node = this.visible(index, id);
    const roots = this.requireRoots(index);
    if (id === roots.trash || !isWithin(index, id, roots.trash)) fail('not_in_trash');
    const from = node.trashedFrom;
    let target: string;
    if (from !== null && index.nodes.has(from) && !isWithin(index, from, roots.trash) && canPlaceBranch(index, from, id)) {
      target = from;
    } else {
      const holdsNote = branch(index, id).some((member) => index.nodes.get(member)!.type === 'note');
      target = holdsNote ? roots.research : roots.manuscript;
    }
    const slot = insertionSlot(index, target, null, 1, new Set([id]));
    this.write(() => {
      const map = this.nodeMap(id);
      map.set('parentId', target);
      map.set('order', slot.keys[0]!);
      map.set('trashedFrom', null);
      this.touch();
    });
  }

  /** Deletes a trashed branch; answers the text documents of its nodes, depth-first, for erasure. */
  deleteForever(id: string): string[] {
    const index = this.index();
    this.visible(index, id);
    const { trash } = this.requireRoots(index);
    if (id === trash) fail('root_locked');
    if (!isWithin(index, id, trash)) fail('not_in_trash');
    const members = branch(index, id);
    this.write(() => {
      for (const member of members) this.nodesMap.delete(member);
      this.touch();
    });
    return members.map((member) => index.nodes.get(member)!.docId).filter((docId): docId is string => docId !== null);
  }
}
