// The binder model: pure reads of a project structure that decide what the
// binder shows, where nodes may go and where new ones land. The writing
// screens share it so menus, drag and drop and keyboard moves offer the same
// places the structure itself accepts.
import type { BinderNodeData, BinderTreeNode, LabelIndex, NodePosition, NodeType, ProjectStructure, SharedTreeNode } from '@ombrail/core';
import type { BinderNode } from '@ombrail/ui';

export type AddableType = 'part' | 'chapter' | 'scene' | 'folder' | 'note';

/** The types an author can add, in menu order. */
export const ADDABLE_TYPES: readonly AddableType[] = ['scene', 'chapter', 'part', 'folder', 'note'];

/** The children each parent type accepts; notes also need a parent inside research. */
export const CHILD_TYPES: Readonly<Record<NodeType, readonly NodeType[]>> = {
  manuscript: ['part', 'chapter', 'scene', 'folder'],
  part: ['chapter', 'scene', 'folder'],
  chapter: ['scene', 'folder'],
  folder: ['part', 'chapter', 'scene', 'folder', 'note'],
  research: ['folder', 'note', 'scene'],
  trash: [],
  scene: [],
  note: [],
};

/** Label `n` is named by `project.labels.<n>` and drawn with the token `label-<n>`. */
export const LABEL_INDEXES: readonly LabelIndex[] = [1, 2, 3, 4, 5, 6];

/** A container can hold children; the trash is one too, though nothing is placed in it by hand. */
export function isContainerType(type: NodeType): boolean {
  return type === 'trash' || CHILD_TYPES[type].length > 0;
}

export function isTextNode(node: Pick<BinderNodeData, 'type'>): boolean {
  return node.type === 'scene' || node.type === 'note';
}

/** A scene counts its own words; any other node the sum of its children's, so notes never count. */
export function branchWords(node: BinderTreeNode): number {
  if (node.type === 'scene') return node.words;
  let total = 0;
  for (const child of node.children) total += branchWords(child);
  return total;
}

/** The root a node lies under (the node itself for a root); undefined for an unknown id. */
function rootOf(structure: ProjectStructure, id: string): BinderNodeData | undefined {
  const node = structure.node(id);
  if (!node) return undefined;
  return structure.ancestors(id)[0] ?? node;
}

export function inTrash(structure: ProjectStructure, id: string): boolean {
  return rootOf(structure, id)?.type === 'trash';
}

/** Only a node directly under the trash root is restored; its descendants follow it. */
export function canRestore(structure: ProjectStructure, id: string): boolean {
  const parentId = structure.node(id)?.parentId;
  return parentId != null && structure.node(parentId)?.type === 'trash';
}

export function inResearch(structure: ProjectStructure, id: string): boolean {
  return rootOf(structure, id)?.type === 'research';
}

/** Whether a node of `type` may go under `parent`, the research rule for notes included. */
function accepts(structure: ProjectStructure, parent: BinderNodeData, type: NodeType): boolean {
  if (!CHILD_TYPES[parent.type].includes(type)) return false;
  return type !== 'note' || inResearch(structure, parent.id);
}

function branchHoldsNote(structure: ProjectStructure, id: string): boolean {
  const stack = [id];
  while (stack.length > 0) {
    for (const child of structure.children(stack.pop()!)) {
      if (child.type === 'note') return true;
      stack.push(child.id);
    }
  }
  return false;
}

export function canMoveTo(structure: ProjectStructure, id: string, to: Pick<NodePosition, 'parentId'>): boolean {
  const node = structure.node(id);
  const parent = structure.node(to.parentId);
  if (!node || !parent || node.parentId === null) return false;
  if (inTrash(structure, id) || inTrash(structure, parent.id)) return false;
  if (parent.id === id || structure.ancestors(parent.id).some((up) => up.id === id)) return false;
  if (!accepts(structure, parent, node.type)) return false;
  if (node.type === 'note' || inResearch(structure, parent.id)) return true;
  return !branchHoldsNote(structure, id);
}

export interface InsertionPoint {
  parentId: string;
  beforeId: string | null;
}

/** Where a new item lands for the selected node: inside a container, else right after the node. */
export function insertionPoint(structure: ProjectStructure, selectedId?: string): InsertionPoint {
  const end = { parentId: structure.roots().manuscript, beforeId: null };
  const node = selectedId ? structure.node(selectedId) : undefined;
  if (!node || inTrash(structure, node.id)) return end;
  if (CHILD_TYPES[node.type].length > 0) return { parentId: node.id, beforeId: null };
  if (node.parentId === null) return end;
  const siblings = structure.children(node.parentId);
  const at = siblings.findIndex((sibling) => sibling.id === node.id);
  return { parentId: node.parentId, beforeId: siblings[at + 1]?.id ?? null };
}

export function addableAt(structure: ProjectStructure, position: Pick<NodePosition, 'parentId'>): AddableType[] {
  const parent = structure.node(position.parentId);
  if (!parent || inTrash(structure, parent.id)) return [];
  return ADDABLE_TYPES.filter((type) => accepts(structure, parent, type));
}

/** The kind of text added inside a container: a note in research, else a scene, else none. */
export function textChildType(structure: ProjectStructure, node: BinderNodeData): 'note' | 'scene' | null {
  if (inResearch(structure, node.id) && accepts(structure, node, 'note')) return 'note';
  if (accepts(structure, node, 'scene')) return 'scene';
  return null;
}

/** Breadcrumbs: the ancestors from the root down to the parent, the manuscript root left out. */
export function visibleAncestors(structure: ProjectStructure, id: string): BinderNodeData[] {
  return structure.ancestors(id).filter((node) => node.type !== 'manuscript');
}

/** The nearest chapter or part above a node. */
export function chapterOf(structure: ProjectStructure, id: string): BinderNodeData | undefined {
  return structure
    .ancestors(id)
    .reverse()
    .find((node) => node.type === 'chapter' || node.type === 'part');
}

/** The node to open on arriving in a project. */
export function landingNode(structure: ProjectStructure, lastNodeId: string | null | undefined): string {
  if (lastNodeId && structure.node(lastNodeId) && !inTrash(structure, lastNodeId)) return lastNodeId;
  return structure.scenesInOrder()[0]?.id ?? structure.roots().manuscript;
}

/** The picked manuscript scenes (outside research and trash), in reading order. */
export function mergeableScenes(structure: ProjectStructure, ids: readonly string[]): BinderNodeData[] {
  const picked = new Set(ids);
  // Nothing picked, the usual case on every binder change: no need to copy every scene.
  if (picked.size === 0) return [];
  return structure.scenesInOrder().filter((scene) => picked.has(scene.id));
}

export function findTreeNode(tree: readonly BinderTreeNode[], id: string): BinderTreeNode | undefined {
  const stack = [...tree].reverse();
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (node.id === id) return node;
    for (let i = node.children.length - 1; i >= 0; i--) stack.push(node.children[i]!);
  }
  return undefined;
}

const NO_CONFLICTS: ReadonlySet<string> = new Set();

/**
 * Display nodes already made from shared tree nodes (see the structure's
 * `sharedTree`), for one untitled text and one conflict set: a branch the
 * structure kept is then shown by the same display nodes, which the binder
 * view does not draw again.
 */
export type BinderTreeMemo = WeakMap<SharedTreeNode, [BinderNode, number]>;

/**
 * The binder view's tree. Branch totals are summed once on the way up, so
 * the whole tree costs one walk however deep it is; with a memo, only the
 * branches not met before are walked.
 */
export function toBinderTree(
  tree: readonly SharedTreeNode[],
  untitled: string,
  conflicts: ReadonlySet<string> = NO_CONFLICTS,
  memo?: BinderTreeMemo,
): BinderNode[] {
  // Returns the display node and the branch's word total.
  const build = (node: SharedTreeNode): [BinderNode, number] => {
    const known = memo?.get(node);
    if (known !== undefined) return known;
    const made = make(node);
    memo?.set(node, made);
    return made;
  };
  const make = (node: SharedTreeNode): [BinderNode, number] => {
    const out: BinderNode = { id: node.id, title: node.title.trim() || untitled, type: 'scene' };
    if (node.label !== null) out.label = node.label;
    if (conflicts.has(node.id)) out.conflict = true;
    if (node.type === 'scene' || node.type === 'note') {
      out.words = node.words;
      if (node.type === 'scene') out.status = node.status;
      else out.icon = 'sticky-note';
      return [out, node.type === 'scene' ? node.words : 0];
    }
    let total = 0;
    const children: BinderNode[] = [];
    for (const child of node.children) {
      const [shown, words] = build(child);
      children.push(shown);
      total += words;
    }
    out.children = children;
    if (node.type === 'research') {
      out.type = 'folder';
      out.icon = 'book-marked';
    } else if (node.type === 'trash') {
      out.type = 'trash';
    } else {
      out.type = node.type;
      out.words = total;
    }
    return [out, total];
  };
  return tree.map((node) => build(node)[0]);
}

