// A project whose binder a member's modified client nested 10,000 folders
// deep, each inside the previous one, with a scene at the bottom, for the
// browser test: the corkboard, the outline and the scene page over it.
// `window.deep` says where the scene is and moves between the pages.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import { newId, REMOTE_ORIGIN } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { RouterProvider } from '@tanstack/react-router';
import { createRoot } from 'react-dom/client';
import * as Y from 'yjs';
import { projectPath } from '../../lib/addresses';
import { createOrganisation } from '../../lib/organisation';
import { createWorkspace } from '../../lib/workspace/workspace';
import { projectRouter } from '../../project/project-router.fixture';
import { CorkboardPage } from '../plan/Corkboard';
import { OutlinerPage } from '../plan/Outliner';
import { EditorPage } from '../project/editor/Editor';

const DEPTH = 10_000;

declare global {
  interface Window {
    deep?: { projectId: string; sceneId: string; go: (path: string) => Promise<void> };
  }
}

async function show() {
  const workspace = createWorkspace('u1', new MemoryStorage(), { onError: (error) => console.error(error), organisation: createOrganisation });
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
  const open = await workspace.openProject(projectId);
  const doc = open.structure.doc;
  const nodes = doc.getMap('nodes');
  // The fields the other client chose to write, the rest left to the readers' defaults.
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

  const { router } = projectRouter(`/p/${projectId}/plan/cork`, workspace, {
    node: ({ projectId: id, nodeId }) => <EditorPage projectId={id!} nodeId={nodeId!} />,
    others: {
      'plan/cork': ({ projectId: id }) => <CorkboardPage projectId={id!} />,
      'plan/outline': ({ projectId: id }) => <OutlinerPage projectId={id!} />,
    },
  });
  createRoot(document.getElementById('root')!).render(
    <I18nProvider locale="en">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  window.deep = { projectId, sceneId, go: (path) => router.navigate({ href: `${projectPath(projectId)}/${path}` }) };
}

void show();
