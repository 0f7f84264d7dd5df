// A project whose binder a member's modified client nested 10,000 folders
// deep, each inside the previous one, with a scene at the bottom, for the
// browser test: the corkboard, the outline and the scene page over it.
// `window.deep` says where the scene is and moves between the pages.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { RouterProvider } from '@tanstack/react-router';
import { createRoot } from 'react-dom/client';
import { projectPath } from '../../lib/addresses';
import { createOrganisation } from '../../lib/organisation';
import { createWorkspace } from '../../lib/workspace/workspace';
import { projectRouter } from '../../project/project-router.fixture';
import { CorkboardPage } from '../plan/Corkboard';
import { OutlinerPage } from '../plan/Outliner';
import { deepProject } from '../deep-binder.fixture';
import { EditorPage } from '../project/editor/Editor';


declare global {
  interface Window {
    deep?: { projectId: string; sceneId: string; go: (path: string) => Promise<void> };
  }
}

async function show() {
  const workspace = createWorkspace('u1', new MemoryStorage(), { onError: (error) => console.error(error), organisation: createOrganisation });
  const { projectId, sceneId } = await deepProject(workspace);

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
