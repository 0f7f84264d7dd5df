// The tree view of a binder: canonical roots, sorted children, reading order,
// and the display-only repair of groups that merges left detached (cycles
// from concurrent moves, orphans of a parent deleted elsewhere). Every device
// computes the same view from the same nodes; nothing is written.
//
// The view is also never deeper than `BINDER_DEPTH_LIMIT`: a branch nested
// past it (thousands of folders each inside the previous one, sent by a
// member) is shown flattened under its ancestor at the limit, so every
// reader of the tree, recursive or not, stays within a small depth and every
// node stays in view.
import { ROOT_TYPES, type BinderNodeData, type RootType, type SharedTreeNode } from './types';

export interface TreeIndex {
  /** Visible nodes, copies whose `parentId` is the effective parent. */
  nodes: Map<string, BinderNodeData>;
  /** Sorted child identifiers of every visible node. */
  children: Map<string, string[]>;
  /** The canonical roots that exist. */
  roots: Partial<Record<RootType, string>>;
  /** The root above every visible node (a root is its own). */
  rootOf: Map<string, string>;
  /** Position of every visible node in a depth-first walk of manuscript, research, trash. */
  rank: Map<string, number>;
  /** Manuscript scenes in reading order. */
  scenes: string[];
  /** Sum of `words` of the manuscript's scenes. */
  words: number;
  /** Whether some node is not shown under its stored parent (placed by the repair, flattened, or hidden). */
  repaired: boolean;
  /**
   * The nodes shown flattened under an ancestor at `BINDER_DEPTH_LIMIT - 1`,
   * with the parent and depth they would have had: ancestry and branches are
   * read through them, so a move can never make a cycle out of the view.
   */
  flattened: Map<string, FlattenedPlace>;
}

/** Where a flattened node would stand in a tree without a depth limit. */
export interface FlattenedPlace {
  parent: string;
  depth: number;
}

/**
 * The deepest level the view shows a node at (a root is at 0). Real binders
 * stay a few levels deep; the bound keeps the readers that walk the tree by
 * recursion (the shared tree, the binder, the plan views) far from the stack's.
 */
export const BINDER_DEPTH_LIMIT = 64;

/** A view changed in place, and the nodes whose shared tree node must be made again. */
export interface PatchedIndex {
  index: TreeIndex;
  remade: Set<string>;
}

/** Sibling order: order key code unit by code unit, then identifier. */
export function compareSiblings(a: BinderNodeData, b: BinderNodeData): number {
  if (a.order !== b.order) return a.order < b.order ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/** Builds the view from copies of all nodes; the copies given are not changed. */
export function buildTreeIndex(all: ReadonlyMap<string, BinderNodeData>): TreeIndex {
  const roots: Partial<Record<RootType, string>> = {};
  for (const node of all.values()) {
    if (node.parentId !== null || !(ROOT_TYPES as readonly string[]).includes(node.type)) continue;
    const type = node.type as RootType;
    const current = roots[type];
    if (current === undefined || node.id < current) roots[type] = node.id;
  }

  const storedChildren = new Map<string, string[]>();
  for (const node of all.values()) {
    if (node.parentId === null) continue;
    const list = storedChildren.get(node.parentId);
    if (list) list.push(node.id);
    else storedChildren.set(node.parentId, [node.id]);
  }

  const parentOf = new Map<string, string | null>();
  // Attaches a node and every stored descendant not yet attached.
  const attach = (id: string, parent: string | null) => {
    parentOf.set(id, parent);
    const stack = [id];
    while (stack.length > 0) {
      const current = stack.pop()!;
      for (const child of storedChildren.get(current) ?? []) {
        if (parentOf.has(child)) continue;
        parentOf.set(child, current);
        stack.push(child);
      }
    }
  };
  for (const type of ROOT_TYPES) {
    const id = roots[type];
    if (id !== undefined) attach(id, null);
  }

  const detached = [...all.keys()].filter((id) => !parentOf.has(id)).sort();
  const settled = new Set<string>();
  for (const id of detached) {
    if (parentOf.has(id) || settled.has(id)) continue;
    const head = groupHead(all, id);
    const home = all.get(head)!.type === 'note' ? roots.research : (roots.manuscript ?? roots.research);
    if (home !== undefined) {
      attach(head, home);
      continue;
    }
    // No root to show it under: the group stays hidden.
    const stack = [head];
    settled.add(head);
    while (stack.length > 0) {
      for (const child of storedChildren.get(stack.pop()!) ?? []) {
        if (!settled.has(child)) {
          settled.add(child);
          stack.push(child);
        }
      }
    }
    settled.add(id);
  }

  const nodes = new Map<string, BinderNodeData>();
  const children = new Map<string, string[]>();
  for (const [id, parent] of parentOf) {
    // Shared with the caller's copies unless the repair moved it: the view is never changed.
    const node = all.get(id)!;
    nodes.set(id, node.parentId === parent ? node : { ...node, parentId: parent });
    children.set(id, []);
  }
  for (const [id, parent] of parentOf) if (parent !== null) children.get(parent)!.push(id);
  for (const list of children.values()) list.sort((a, b) => compareSiblings(nodes.get(a)!, nodes.get(b)!));

  const flattened = containDepth(roots, nodes, children);

  const { deepest: _, ...walked } = walk(roots, nodes, children);
  return { nodes, children, roots, ...walked, repaired: detached.length > 0 || flattened.size > 0, flattened };
}

/**
 * Flattens every branch deeper than the limit: the node at the level above
 * the limit takes all its descendants as children, in the order a reader
 * meets them (a node, its branch, then its next sibling), and they keep none
 * of their own, their copies showing it as their parent. Walked without
 * recursion; answers the nodes it placed.
 */
function containDepth(roots: TreeIndex['roots'], nodes: TreeIndex['nodes'], children: TreeIndex['children']): Map<string, FlattenedPlace> {
  const flattened = new Map<string, FlattenedPlace>();
  const holderDepth = BINDER_DEPTH_LIMIT - 1;
  const stack: Array<[string, number]> = [];
  for (const type of ROOT_TYPES) if (roots[type] !== undefined) stack.push([roots[type], 0]);
  while (stack.length > 0) {
    const [id, depth] = stack.pop()!;
    const list = children.get(id)!;
    if (depth < holderDepth) {
      for (const child of list) stack.push([child, depth + 1]);
      continue;
    }
    if (!list.some((child) => children.get(child)!.length > 0)) continue;
    const flat: string[] = [];
    const below: Array<[string, number]> = [];
    for (let i = list.length - 1; i >= 0; i--) below.push([list[i]!, depth + 1]);
    while (below.length > 0) {
      const [member, level] = below.pop()!;
      flat.push(member);
      const node = nodes.get(member)!;
      flattened.set(member, { parent: node.parentId!, depth: level });
      if (node.parentId !== id) nodes.set(member, { ...node, parentId: id });
      const own = children.get(member)!;
      for (let i = own.length - 1; i >= 0; i--) below.push([own[i]!, level + 1]);
      if (own.length > 0) children.set(member, []);
    }
    children.set(id, flat);
  }
  return flattened;
}



/**
 * Roots, ranks, reading order and total, from a depth-first walk of
 * manuscript, research and trash; and the deepest level met.
 */
function walk(
  roots: TreeIndex['roots'],
  nodes: TreeIndex['nodes'],
  children: TreeIndex['children'],
): Pick<TreeIndex, 'rootOf' | 'rank' | 'scenes' | 'words'> & { deepest: number } {
  const rootOf = new Map<string, string>();
  const rank = new Map<string, number>();
  const scenes: string[] = [];
  let words = 0;
  let deepest = 0;
  for (const type of ROOT_TYPES) {
    const root = roots[type];
    if (root === undefined) continue;
    const stack: Array<[string, number]> = [[root, 0]];
    while (stack.length > 0) {
      const [id, depth] = stack.pop()!;
      if (depth > deepest) deepest = depth;
      rootOf.set(id, root);
      rank.set(id, rank.size);
      const node = nodes.get(id)!;
      if (type === 'manuscript' && node.type === 'scene') {
        scenes.push(id);
        words += node.words;
      }
      const list = children.get(id)!;
      for (let i = list.length - 1; i >= 0; i--) stack.push([list[i]!, depth + 1]);
    }
  }
  return { rootOf, rank, scenes, words, deepest };
}

/** Whether two readings of a node give it the same place in the tree: only then can a view be patched. */
export function samePlace(a: BinderNodeData, b: BinderNodeData): boolean {
  return a.parentId === b.parentId && a.order === b.order && a.type === b.type;
}

/**
 * The view after some nodes changed in fields that leave every node's place
 * as it was (see `samePlace`): what `buildTreeIndex` would answer, for the
 * cost of the changed nodes. `all` holds the new copies. The answer is a new
 * view object over the given view's maps, changed in place (copying them
 * would cost as much as a build): the given view is not to be read again.
 */
export function patchTreeIndex(index: TreeIndex, all: ReadonlyMap<string, BinderNodeData>, ids: Iterable<string>): PatchedIndex {
  const nodes = index.nodes;
  const remade = new Set<string>();
  let recount = false;
  for (const id of ids) {
    const was = index.nodes.get(id);
    const node = all.get(id);
    // A node of a hidden group stays hidden.
    if (was === undefined || node === undefined) continue;
    remade.add(id);
    // The effective parent of a repaired node is kept, as the full build would.
    nodes.set(id, node.parentId === was.parentId ? node : { ...node, parentId: was.parentId });
    if (node.words !== was.words && node.type === 'scene' && index.rootOf.get(id) === index.roots.manuscript) recount = true;
  }
  let words = index.words;
  if (recount) {
    // Summed again in reading order, as the full build does, so the total is the same to the last bit.
    words = 0;
    for (const id of index.scenes) words += nodes.get(id)!.words;
  }
  return { index: { ...index, words }, remade };
}

/**
 * The view after some nodes appeared, left, moved or changed type, for a
 * view that needed no repair: the nodes leave their old places and take
 * their new ones in the sorted child lists, and one walk from the roots
 * ranks everything again. Null when a root is involved or the result would
 * need the repair (an orphan, a cycle, a branch past the depth limit): the
 * view is then built again.
 * Like `patchTreeIndex`, it changes the given view's maps in place.
 */
export function placeTreeIndex(index: TreeIndex, all: ReadonlyMap<string, BinderNodeData>, ids: ReadonlySet<string>): PatchedIndex | null {
  if (index.repaired) return null;
  const { nodes, children } = index;
  for (const id of ids) {
    if (nodes.get(id)?.parentId === null || all.get(id)?.parentId === null) return null;
  }
  const remade = new Set<string>();
  // Every touched node leaves its place...
  for (const id of ids) {
    const was = nodes.get(id);
    if (was === undefined) continue;
    const list = children.get(was.parentId!)!;
    list.splice(list.indexOf(id), 1);
    remade.add(was.parentId!);
  }
  for (const id of ids) {
    const node = all.get(id);
    if (node !== undefined) {
      nodes.set(id, node);
      if (!children.has(id)) children.set(id, []);
    } else if (nodes.has(id)) {
      nodes.delete(id);
      children.delete(id);
    }
  }
  // ...and takes its new one, in sibling order.
  for (const id of ids) {
    const node = all.get(id);
    if (node === undefined) continue;
    const list = children.get(node.parentId!);
    if (list === undefined) return null;
    let at = 0;
    while (at < list.length && compareSiblings(nodes.get(list[at]!)!, node) < 0) at++;
    list.splice(at, 0, id);
    // Its ancestors, the new parent first, are made again with it.
    remade.add(id);
  }
  const { deepest, ...walked } = walk(index.roots, nodes, children);
  // A node the walk missed hangs in a cycle, or lost its parent; a branch past the limit is to be flattened.
  if (walked.rank.size !== nodes.size || deepest > BINDER_DEPTH_LIMIT) return null;
  for (const id of remade) if (!nodes.has(id)) remade.delete(id);
  return { index: { nodes, children, roots: index.roots, ...walked, repaired: false, flattened: index.flattened }, remade };
}

// A node the display repair placed is a new copy at every build: its fields tell whether it changed.
function sameFields(a: BinderNodeData, b: BinderNodeData): boolean {
  if (a === b) return true;
  for (const key of Object.keys(a) as Array<keyof BinderNodeData>) if (a[key] !== b[key]) return false;
  return true;
}

/** A shared tree node with the view node it was made from. */
export interface BuiltTreeNode {
  source: BinderNodeData;
  node: SharedTreeNode;
}

/**
 * The roots manuscript, research and trash that exist, with their branches,
 * as shared nodes. A node built for an earlier view is kept when it was made
 * from the same view node and its children are kept too, so a change rebuilds
 * only the path from the changed nodes up to their roots.
 */
export function buildSharedTree(
  index: TreeIndex,
  previous: ReadonlyMap<string, BuiltTreeNode>,
): { roots: SharedTreeNode[]; built: Map<string, BuiltTreeNode> } {
  const built = new Map<string, BuiltTreeNode>();
  const build = (id: string): SharedTreeNode => {
    const source = index.nodes.get(id)!;
    const ids = index.children.get(id)!;
    const kept = previous.get(id);
    const keptChildren =
      kept !== undefined && sameFields(kept.source, source) && kept.node.children.length === ids.length ? kept.node.children : null;
    // Stays null while every child is the one kept.
    let children: SharedTreeNode[] | null = keptChildren === null ? [] : null;
    for (let i = 0; i < ids.length; i++) {
      const child = build(ids[i]!);
      if (children === null && child !== keptChildren![i]) children = keptChildren!.slice(0, i);
      children?.push(child);
    }
    const entry = children === null ? kept! : { source, node: { ...source, children } };
    built.set(id, entry);
    return entry.node;
  };
  const roots = [index.roots.manuscript, index.roots.research, index.roots.trash]
    .filter((id): id is string => id !== undefined)
    .map(build);
  return { roots, built };
}

/**
 * The shared tree after a patch of its view: the nodes to make again and
 * their ancestors are made from the view, every other node is kept, for the
 * cost of the paths from those nodes up to their roots. `built` is brought
 * up to date in place; the roots given are not changed.
 */
export function patchSharedTree(
  index: TreeIndex,
  roots: readonly SharedTreeNode[],
  built: Map<string, BuiltTreeNode>,
  remade: Iterable<string>,
): SharedTreeNode[] {
  const dirty = new Set<string>();
  for (const id of remade) {
    for (let at: string | null = id; at !== null && !dirty.has(at); at = index.nodes.get(at)!.parentId) dirty.add(at);
  }
  if (dirty.size === 0) return [...roots];
  const make = (id: string): SharedTreeNode => {
    if (!dirty.has(id)) return built.get(id)!.node;
    const source = index.nodes.get(id)!;
    const node = { ...source, children: index.children.get(id)!.map(make) };
    built.set(id, { source, node });
    return node;
  };
  return [index.roots.manuscript, index.roots.research, index.roots.trash].filter((id): id is string => id !== undefined).map(make);
}

/**
 * The head of a detached group: walking up the stored parents, the first node
 * whose parent is null or missing, or the smallest identifier of the cycle
 * the walk runs into.
 */
function groupHead(all: ReadonlyMap<string, BinderNodeData>, start: string): string {
  const path: string[] = [];
  const onPath = new Map<string, number>();
  let id = start;
  for (;;) {
    onPath.set(id, path.length);
    path.push(id);
    const parent = all.get(id)!.parentId;
    if (parent === null || !all.has(parent)) return id;
    const seen = onPath.get(parent);
    if (seen !== undefined) return path.slice(seen).sort()[0]!;
    id = parent;
  }
}

/** The parent a node has in the binder, past a flattening: what moves and trashing reason on. */
export function treeParent(index: TreeIndex, id: string): string | null | undefined {
  return index.flattened.get(id)?.parent ?? index.nodes.get(id)?.parentId;
}

/** True when `id` is `ancestor` or lies in its branch. */
export function isWithin(index: TreeIndex, id: string, ancestor: string): boolean {
  let current: string | null | undefined = id;
  while (current != null) {
    if (current === ancestor) return true;
    current = treeParent(index, current);
  }
  return false;
}

/** The node and its descendants, depth-first in sibling order (a flattened node's included). */
export function branch(index: TreeIndex, id: string): string[] {
  if (!index.nodes.has(id)) return [];
  const place = index.flattened.get(id);
  if (place !== undefined) {
    // Its branch follows it in its holder's list: every node after it that stands deeper.
    const list = index.children.get(index.nodes.get(id)!.parentId!)!;
    const out = [id];
    for (let at = list.indexOf(id) + 1; at < list.length && index.flattened.get(list[at]!)!.depth > place.depth; at++) out.push(list[at]!);
    return out;
  }
  const out: string[] = [];
  const stack = [id];
  while (stack.length > 0) {
    const current = stack.pop()!;
    out.push(current);
    const list = index.children.get(current) ?? [];
    for (let i = list.length - 1; i >= 0; i--) stack.push(list[i]!);
  }
  return out;
}
