import { REMOTE_ORIGIN, newId } from '@ombrail/core';
import * as Y from 'yjs';
import type { Workspace } from '../lib/workspace';

/** How deep another device's client nests the binder: far past anything a writer makes. */
export const DEPTH = 10_000;

/**
 * A new project whose manuscript holds a chain of `DEPTH` folders, each inside
 * the previous one, with a scene at the bottom, as another device's client
 * writes it: only the fields it chooses, the rest left to the readers' defaults.
 */
export async function deepProject(workspace: Workspace): Promise<{ projectId: string; sceneId: string }> {
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
  const open = await workspace.openProject(projectId);
  const doc = open.structure.doc;
  const nodes = doc.getMap('nodes');
  const node = (fields: Record<string, unknown>) => {
    const map = new Y.Map<unknown>();
    for (const [key, value] of Object.entries(fields)) map.set(key, value);
    return map;
  };
  const sceneId = newId();
  let parentId = open.structure.roots().manuscript;
  doc.transact(() => {
    for (let i = 0; i < DEPTH; i++) {
      const id = newId();
      nodes.set(id, node({ id, type: 'folder', parentId, order: 'a0', title: `Dossier ${i}` }));
      parentId = id;
    }
    nodes.set(sceneId, node({ id: sceneId, type: 'scene', parentId, order: 'a0', title: 'Tout au fond', docId: newId() }));
  }, REMOTE_ORIGIN);
  await open.release();
  return { projectId, sceneId };
}
