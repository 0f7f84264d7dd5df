// Where nodes may be placed in the binder.
import { branch, type TreeIndex } from './tree-index';
import type { NodeType } from './types';

const ALLOWED: ReadonlyMap<NodeType, readonly NodeType[]> = new Map<NodeType, readonly NodeType[]>([
  ['manuscript', ['part', 'chapter', 'scene', 'folder']],
  ['part', ['chapter', 'scene', 'folder']],
  ['chapter', ['scene', 'folder']],
  ['folder', ['part', 'chapter', 'scene', 'folder', 'note']],
  ['research', ['folder', 'note', 'scene']],
]);

function inResearch(index: TreeIndex, parentId: string): boolean {
  const root = index.rootOf.get(parentId);
  return root !== undefined && root === index.roots.research;
}

/**
 * Whether a node of `type` may go under the visible node `parentId`: the
 * placement matrix allows it, nothing goes into the trash's branch (only
 * trashing fills it) and notes stay inside research. Root types never.
 */
export function canPlace(index: TreeIndex, parentId: string, type: NodeType): boolean {
  const parent = index.nodes.get(parentId);
  if (!parent || !ALLOWED.get(parent.type)?.includes(type)) return false;
  const root = index.rootOf.get(parentId);
  if (root === undefined || root === index.roots.trash) return false;
  return type !== 'note' || inResearch(index, parentId);
}

/** Whether the branch of `id` may go under `parentId`: its head may, and outside research it holds no note. */
export function canPlaceBranch(index: TreeIndex, parentId: string, id: string): boolean {
  const head = index.nodes.get(id);
  if (!head || !canPlace(index, parentId, head.type)) return false;
  if (inResearch(index, parentId)) return true;
  return !branch(index, id).some((member) => index.nodes.get(member)!.type === 'note');
}
