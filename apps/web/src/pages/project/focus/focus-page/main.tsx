// Focus mode on a long scene, for the browser tests: sixty paragraphs, the
// caret put at the end on entering. `?typewriter=0` stores the typewriter mode
// off before the page opens.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import type { ApiClient } from '@ombrail/api-client';
import { contentOf, nodeFromJson } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { RouterProvider } from '@tanstack/react-router';
import { createRoot } from 'react-dom/client';
import { focusPath } from '../../../../lib/addresses';
import { createOrganisation } from '../../../../lib/organisation';
import { createWorkspace } from '../../../../lib/workspace/workspace';
import { projectRouter } from '../../../../project/project-router.fixture';
import { FocusPage } from '../Focus';

async function show() {
  const workspace = createWorkspace('u1', new MemoryStorage(), { onError: (error) => console.error(error), organisation: createOrganisation });
  await workspace.setPreferences({ typewriter: new URLSearchParams(location.search).get('typewriter') !== '0' });
  const projectId = await workspace.createProject({ title: 'Le Phare', type: 'blank', language: 'fr' });
  const open = await workspace.openProject(projectId);
  const { structure } = open;
  const chapter = structure.addNode({ type: 'chapter', title: 'Chapitre 1', position: { parentId: structure.roots().manuscript } });
  const scene = structure.addNode({ type: 'scene', title: 'La nuit', position: { parentId: chapter } });
  const text = await workspace.openText(projectId, structure.node(scene)!.docId!);
  const paragraphs = Array.from({ length: 60 }, (_, n) =>
    nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text: `La nuit tombe sur la côte ${n} et le phare veille, sa lumière passant sur les rochers.` }] }),
  );
  contentOf(text.doc).insert(0, paragraphs);
  await text.release();
  await open.release();
  await workspace.flush();

  const api = { listMembers: async () => [] } as unknown as ApiClient;
  const { router } = projectRouter(focusPath(projectId, scene), workspace, {
    others: { 'n/$nodeId/focus': () => <FocusPage projectId={projectId} nodeId={scene} /> },
  }, { api });
  createRoot(document.getElementById('root')!).render(
    <I18nProvider locale="fr">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
}

void show();
