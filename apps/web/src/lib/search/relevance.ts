// Whether a transaction on a project's structure document concerns the
// project's search index and the global one: a mere word count does not.
import type * as Y from 'yjs';

/** Node keys that are never indexed. */
const IGNORED = new Set(['words', 'updatedAt', 'mentions']);
/** Node keys indexed in the project only: the global index shows titles. */
const PROJECT_ONLY = new Set(['synopsis', 'notes', 'keywords', 'pov', 'status', 'label', 'when', 'wordGoal']);

export function searchRelevance(transaction: Y.Transaction, doc: Y.Doc): { project: boolean; global: boolean } {
  const nodes: unknown = doc.getMap('nodes');
  const entities: unknown = doc.getMap('entities');
  const meta: unknown = doc.getMap('meta');
  let project = false;
  let global = false;
  for (const [changed, keys] of transaction.changed) {
    const type: unknown = changed;
    if (type === nodes || type === entities) return { project: true, global: true };
    // Walk up to the type hanging right under a root map, remembering the key it hangs under.
    let child = changed as Y.AbstractType<unknown>;
    let parent = child._item?.parent as Y.AbstractType<unknown> | null | undefined;
    let underNode: string | null = null;
    while (parent && parent !== nodes && parent !== entities && parent !== meta && parent._item) {
      underNode = child._item?.parentSub ?? null;
      child = parent;
      parent = parent._item?.parent as Y.AbstractType<unknown> | null | undefined;
    }
    if (parent === entities) return { project: true, global: true };
    if (parent === nodes && child === type) {
      // A node's own map: each named key counts unless never indexed.
      for (const key of keys) {
        if (key === null || IGNORED.has(key)) continue;
        project = true;
        if (!PROJECT_ONLY.has(key)) global = true;
      }
      continue;
    }
    if (parent === nodes) {
      project = true;
      if (underNode === null || !PROJECT_ONLY.has(underNode)) global = true;
      continue;
    }
    if (type === meta) continue;
    project = true;
  }
  return { project, global };
}
