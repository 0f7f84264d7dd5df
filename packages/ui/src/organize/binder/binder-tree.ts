import type { IconName } from '../../icons';
import type { LabelIndex, Status } from '../../types';

export type BinderNodeType = 'manuscript' | 'part' | 'chapter' | 'scene' | 'folder' | 'entity' | 'trash';

/**
 * One row of the binder's display tree; a `children` list, even empty, marks
 * a container. Trees are values: a change gives a new roots array, never an
 * edit in place (lookups keep one index per roots array).
 */
export interface BinderNode {
  id: string;
  title: string;
  type: BinderNodeType;
  icon?: IconName;
  words?: number;
  status?: Status;
  label?: LabelIndex;
  conflict?: boolean;
  comments?: number;
  open?: boolean;
  active?: boolean;
  children?: readonly BinderNode[];
}

/** Where a node goes: under `parentId`, before `beforeId` (null: at the end). */
export interface BinderMove {
  parentId: string;
  beforeId: string | null;
}

export type DropZone = 'before' | 'inside' | 'after';
export type KeyMove = 'up' | 'down' | 'in' | 'out';

export interface VisibleNode {
  node: BinderNode;
  depth: number;
  parent: string | null;
  /** Place among its siblings, from 1, and their number: a long binder draws only some rows, so the tree says them itself. */
  position: number;
  siblings: number;
}

export interface NodeLocation {
  node: BinderNode;
  parent: BinderNode | null;
  siblings: readonly BinderNode[];
  index: number;
}

export const isContainer = (node: BinderNode): boolean => node.children !== undefined;
export const hasChildren = (node: BinderNode): boolean => (node.children?.length ?? 0) > 0;

/** The deepest level a row is drawn further in than its parent. */
export const INDENT_LEVELS = 8;
/**
 * How far in a row at `depth` is drawn: past `INDENT_LEVELS` rows stand at
 * that level's indent (their level is still announced), so a branch nested
 * far deeper than any real binder keeps its titles inside their column.
 */
export const indentLevel = (depth: number): number => Math.min(depth, INDENT_LEVELS);

/** The displayed order: each expanded node with children is followed by its children. */
export function visibleNodes(nodes: readonly BinderNode[], expanded: ReadonlySet<string>): VisibleNode[] {
  const out: VisibleNode[] = [];
  const walk = (list: readonly BinderNode[], depth: number, parent: string | null) => {
    list.forEach((node, index) => {
      out.push({ node, depth, parent, position: index + 1, siblings: list.length });
      if (node.children !== undefined && node.children.length > 0 && expanded.has(node.id)) walk(node.children, depth + 1, node.id);
    });
  };
  walk(nodes, 0, null);
  return out;
}

/** The identifiers of every node, depth first in display order, for which the predicate holds. */
export function collect(nodes: readonly BinderNode[], predicate: (node: BinderNode) => boolean): string[] {
  const out: string[] = [];
  const walk = (list: readonly BinderNode[]) => {
    for (const node of list) {
      if (predicate(node)) out.push(node.id);
      if (node.children !== undefined) walk(node.children);
    }
  };
  walk(nodes);
  return out;
}

// Trees are display values, rebuilt by the caller on each change: one index
// per tree answers every lookup of a key press or a drag instead of a walk.
const indexes = new WeakMap<readonly BinderNode[], Map<string, NodeLocation>>();

function indexOf(nodes: readonly BinderNode[]): Map<string, NodeLocation> {
  let index = indexes.get(nodes);
  if (index === undefined) {
    const built = new Map<string, NodeLocation>();
    const walk = (list: readonly BinderNode[], parent: BinderNode | null) => {
      list.forEach((node, i) => {
        if (!built.has(node.id)) built.set(node.id, { node, parent, siblings: list, index: i });
        if (node.children !== undefined) walk(node.children, node);
      });
    };
    walk(nodes, null);
    index = built;
    indexes.set(nodes, index);
  }
  return index;
}

/** A node with its parent, sibling list and place among them; undefined when absent. */
export function locate(nodes: readonly BinderNode[], id: string): NodeLocation | undefined {
  return indexOf(nodes).get(id);
}

/** Whether `id` is `ancestor` itself or one of its descendants. */
export function isWithin(nodes: readonly BinderNode[], ancestor: string, id: string): boolean {
  const index = indexOf(nodes);
  if (!index.has(ancestor)) return false;
  for (let at = index.get(id); at !== undefined; at = at.parent === null ? undefined : index.get(at.parent.id)) {
    if (at.node.id === ancestor) return true;
  }
  return false;
}

/** Where a dragged row lands, from the pointer's height in the row (0.5 when the row has none). */
export function dropZone(node: BinderNode, depth: number, offsetY: number, height: number): DropZone {
  if (depth === 0) return 'inside';
  const fraction = height > 0 ? offsetY / height : 0.5;
  if (isContainer(node)) return fraction < 0.25 ? 'before' : fraction > 0.75 ? 'after' : 'inside';
  return fraction < 0.5 ? 'before' : 'after';
}

/** The move a drop on `targetId` in `zone` means for `draggedId`; undefined when none. */
export function dropMove(nodes: readonly BinderNode[], draggedId: string, targetId: string, zone: DropZone): BinderMove | undefined {
  const target = locate(nodes, targetId);
  if (target === undefined || isWithin(nodes, draggedId, targetId)) return undefined;
  if (zone === 'inside') return isContainer(target.node) ? { parentId: target.node.id, beforeId: null } : undefined;
  if (target.parent === null) return undefined;
  if (zone === 'before') return { parentId: target.parent.id, beforeId: target.node.id };
  // After: before the next sibling, skipping the dragged node so it never lands before itself.
  const next = target.siblings.slice(target.index + 1).find((sibling) => sibling.id !== draggedId);
  return { parentId: target.parent.id, beforeId: next?.id ?? null };
}

/** The move of Alt + an arrow; undefined when the node cannot go that way (roots never move). */
export function keyMove(nodes: readonly BinderNode[], id: string, direction: KeyMove): BinderMove | undefined {
  const at = locate(nodes, id);
  if (at === undefined || at.parent === null) return undefined;
  const { parent, siblings, index } = at;
  switch (direction) {
    case 'up': {
      const previous = siblings[index - 1];
      return previous === undefined ? undefined : { parentId: parent.id, beforeId: previous.id };
    }
    case 'down': {
      if (index + 1 >= siblings.length) return undefined;
      return { parentId: parent.id, beforeId: siblings[index + 2]?.id ?? null };
    }
    case 'in': {
      const previous = siblings[index - 1];
      return previous !== undefined && isContainer(previous) ? { parentId: previous.id, beforeId: null } : undefined;
    }
    case 'out': {
      const up = locate(nodes, parent.id);
      if (up === undefined || up.parent === null) return undefined;
      return { parentId: up.parent.id, beforeId: up.siblings[up.index + 1]?.id ?? null };
    }
  }
}

/** The position announced for a move, counted among the destination's children without the node. */
export function movedPosition(nodes: readonly BinderNode[], id: string, move: BinderMove): { position: number; total: number } {
  const children = (locate(nodes, move.parentId)?.node.children ?? []).filter((child) => child.id !== id);
  const at = move.beforeId === null ? -1 : children.findIndex((child) => child.id === move.beforeId);
  return { position: (at < 0 ? children.length : at) + 1, total: children.length + 1 };
}
