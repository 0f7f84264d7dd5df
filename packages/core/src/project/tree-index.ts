// The tree view of a binder: canonical roots, sorted children, reading order,
// and the display-only repair of groups that merges left detached (cycles
// from concurrent moves, orphans of a parent deleted elsewhere). Every device
// computes the same view from the same nodes; nothing is written.
import { ROOT_TYPES, type BinderNodeData, type RootType } from './types';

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
  return { nodes, children, roots, rootOf, rank, scenes, words };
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
