// The tree view of a binder: canonical roots, sorted children, reading order,
// and the display-only repair of groups that merges left detached (cycles
// from concurrent moves, orphans of a parent deleted elsewhere). Every device
// computes the same view from the same nodes; nothing is written.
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
  /** Whether some node is not shown under its stored parent (placed by the repair, or hidden). */
  repaired: boolean;
}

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

  return { nodes, children, roots, ...walk(roots, nodes, children), repaired: detached.length > 0 };
}

/** Roots, ranks, reading order and total, from a depth-first walk of manuscript, research and trash. */
function walk(
  roots: TreeIndex['roots'],
  nodes: TreeIndex['nodes'],
  children: TreeIndex['children'],
): Pick<TreeIndex, 'rootOf' | 'rank' | 'scenes' | 'words'> {
  const rootOf = new Map<string, string>();
  const rank = new Map<string, number>();
  const scenes: string[] = [];
  let words = 0;
  for (const type of ROOT_TYPES) {
    const root = roots[type];
    if (root === undefined) continue;
    const stack = [root];
    while (stack.length > 0) {
      const id = stack.pop()!;
      rootOf.set(id, root);
      rank.set(id, rank.size);
      const node = nodes.get(id)!;
      if (type === 'manuscript' && node.type === 'scene') {
        scenes.push(id);
        words += node.words;
      }
      const list = children.get(id)!;
      for (let i = list.length - 1; i >= 0; i--) stack.push(list[i]!);
    }
  }
  return { rootOf, rank, scenes, words };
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
 * need the repair (an orphan, a cycle): the view is then built again.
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
  const walked = walk(index.roots, nodes, children);
  // A node the walk missed hangs in a cycle, or lost its parent.
  if (walked.rank.size !== nodes.size) return null;
  for (const id of remade) if (!nodes.has(id)) remade.delete(id);
  return { index: { nodes, children, roots: index.roots, ...walked, repaired: false }, remade };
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

/** True when `id` is `ancestor` or lies in its branch. */
export function isWithin(index: TreeIndex, id: string, ancestor: string): boolean {
  let current: string | null | undefined = id;
  while (current != null) {
    if (current === ancestor) return true;
    current = index.nodes.get(current)?.parentId;
  }
  return false;
}

/** The node and its descendants, depth-first in sibling order. */
export function branch(index: TreeIndex, id: string): string[] {
  if (!index.nodes.has(id)) return [];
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
