// The search page over a project whose query finds more hits than the list
// holds, for the browser tests: sixty scenes, each naming the lighthouse.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import { contentOf, nodeFromJson } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { RouterProvider } from '@tanstack/react-router';
import { createRoot } from 'react-dom/client';
import { address } from '../../../lib/addresses';
import { createOrganisation } from '../../../lib/organisation';
import { createWorkspace } from '../../../lib/workspace/workspace';
import { projectRouter } from '../../../project/project-router.fixture';
import { SearchPage } from '../Search';

async function show() {
  const workspace = createWorkspace('u1', new MemoryStorage(), { onError: (error) => console.error(error), organisation: createOrganisation });
  const projectId = await workspace.createProject({ title: 'Le Phare', type: 'blank', language: 'fr' });
  const open = await workspace.openProject(projectId);
  const { structure } = open;
  const chapter = structure.addNode({ type: 'chapter', title: 'Chapitre 1', position: { parentId: structure.roots().manuscript } });
  for (let n = 1; n <= 60; n += 1) {
    const id = structure.addNode({ type: 'scene', title: `Scène ${n}`, position: { parentId: chapter } });
    const text = await workspace.openText(projectId, structure.node(id)!.docId!);
    const said = `La nuit tombe sur la côte ${n} et le phare veille, sa lumière passant sur les rochers où la mer se brise sans fin.`;
    contentOf(text.doc).insert(0, [nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text: said }] })]);
    await text.release();
  }
  await open.release();
  await workspace.flush();

  const { router } = projectRouter(`${address('/p/$projectId/search', { projectId })}?q=phare`, workspace, {
    others: { search: () => <SearchPage projectId={projectId} q="phare" /> },
  });
  createRoot(document.getElementById('root')!).render(
    <I18nProvider locale="fr">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
}

void show();
