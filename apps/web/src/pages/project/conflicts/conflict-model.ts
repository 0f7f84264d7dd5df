// Ties stored conflicts to binder nodes, and reads and writes the two sides
// of a conflicting block as the conflict screen shows and merges them.
import { isRecord, parseBlockKey, type BlockContent, type PmNodeJson, type ProjectStructure, type StoredConflict } from '@ombrail/core';
import { nodeIdOfDoc } from '../../../project/frame/sync-model';

/** The node a conflict is about: the owner of the text, or the node of a structure field; null for project metadata. */
export function conflictNodeId(structure: ProjectStructure, conflict: Pick<StoredConflict, 'docName' | 'block'>): string | null {
  if (conflict.docName.startsWith('doc:')) return nodeIdOfDoc(structure, conflict.docName);
  if (!conflict.docName.startsWith('project:')) return null;
  let key: ReturnType<typeof parseBlockKey>;
  try {
    key = parseBlockKey(conflict.block);
  } catch {
    // A block key that does not read points at no scene.
    return null;
  }
  return key.kind === 'node' && structure.node(key.id) !== undefined ? key.id : null;
}

/** The nodes the binder marks: those of the open conflicts that have one. */
export function conflictedNodeIds(structure: ProjectStructure, conflicts: readonly StoredConflict[]): Set<string> {
  const ids = new Set<string>();
  for (const conflict of conflicts) {
    if (conflict.status !== 'open') continue;
    const id = conflictNodeId(structure, conflict);
    if (id !== null) ids.add(id);
  }
  return ids;
}

/** A side as stored; anything that is not a block content means the block was deleted there. */
export function conflictSide(value: unknown): BlockContent | null {
  return isRecord(value) && (value.kind === 'text' || value.kind === 'field') ? (value as BlockContent) : null;
}

/** A side that holds something: a deleted text block is stored with no node. */
export function presentSide(value: unknown): BlockContent | null {
  const side = conflictSide(value);
  return side && side.kind === 'text' && side.node === null ? null : side;
}

/** A side's text as the merge shows it: a field's value written out, nothing for a deleted block. */
export function sideText(content: BlockContent | null): string {
  if (content === null) return '';
  if (content.kind === 'text') return typeof content.text === 'string' ? content.text : '';
  const { value } = content;
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return String(value);
  return JSON.stringify(value) ?? '';
}

/** Only text can be merged by hand; numbers, lists and objects are kept whole from one side. */
export function isEditable(content: BlockContent | null): boolean {
  if (content === null || content.kind === 'text') return true;
  return typeof content.value === 'string';
}

/** The merged text as the model's kind of block: plain text, no marks. */
export function mergedContent(model: BlockContent | null, text: string): BlockContent {
  if (model?.kind === 'field') return { kind: 'field', value: text };
  const like = model?.kind === 'text' ? model.node : null;
  const node: PmNodeJson = { type: like?.type ?? 'paragraph' };
  if (like?.attrs !== undefined) node.attrs = { ...like.attrs };
  if (text !== '') node.content = [{ type: 'text', text }];
  return { kind: 'text', node, text };
}
