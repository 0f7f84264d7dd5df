// Outbox entries written before entries carried a project get one, so that
// they can leave. The update is then stored twice; replicated updates are
// idempotent and the copy goes at the next compaction.
import { commentsDocName, projectDocName, textDocName } from '@ombrail/core';
import type { StorageAdapter } from '@ombrail/storage';
import { collectDocIds, loadDetachedDoc } from '../local';

export async function attachLegacyOutbox(storage: StorageAdapter, tick: () => string): Promise<{ attached: number; orphans: number }> {
  const legacy = (await storage.outboxEntries()).filter((entry) => entry.projectId === '');
  if (legacy.length === 0) return { attached: 0, orphans: 0 };

  const owner = new Map<string, string>();
  for (const record of await storage.listProjects()) {
    owner.set(projectDocName(record.id), record.id);
    const structure = await loadDetachedDoc(storage, projectDocName(record.id));
    if (!structure) continue;
    for (const docId of collectDocIds(structure)) {
      owner.set(textDocName(docId), record.id);
      owner.set(commentsDocName(docId), record.id);
    }
    structure.destroy();
  }

  let attached = 0;
  for (const entry of legacy) {
    const projectId = owner.get(entry.docName);
    // Without a project record the server would never learn the project: leave it.
    if (projectId === undefined) continue;
    await storage.appendUpdate(entry.docName, entry.update, { projectId, hlc: entry.hlc || tick() });
    await storage.ackOutbox([entry.id]);
    attached += 1;
  }
  return { attached, orphans: legacy.length - attached };
}
