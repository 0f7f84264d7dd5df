// Mounts a project screen the way the signed-in layout does (see
// project-router.fixture), over a workspace on a memory store.
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { RouterProvider } from '@tanstack/react-router';
import { act, cleanup, render } from '@testing-library/react';
import { createWorkspace, type Workspace } from '../lib/workspace/workspace';
import { projectRouter, type ProjectPages } from './project-router.fixture';

export { Landed, TEST_USER, type ProjectPages } from './project-router.fixture';

const made: Workspace[] = [];

export function localWorkspace(): Workspace {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined });
  made.push(workspace);
  return workspace;
}

export async function closeWorkspaces(): Promise<void> {
  cleanup();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
}

export async function mountProject(path: string, workspace: Workspace, pages: ProjectPages, locale: 'en' | 'fr' = 'en') {
  const { router, queryClient } = projectRouter(path, workspace, pages);
  const view = render(
    <I18nProvider locale={locale}>
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  await act(() => router.load());
  return { router, view, queryClient };
}
