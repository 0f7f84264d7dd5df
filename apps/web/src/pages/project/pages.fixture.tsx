// Mounts a project screen the way the signed-in layout does: a workspace over
// a memory store, the query cache holding the account, and a router whose
// project routes render the given pages.
import type { ApiClient, User } from '@ombrail/api-client';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { Outlet, RouterProvider, createMemoryHistory, createRootRoute, createRoute, createRouter, useParams } from '@tanstack/react-router';
import { act, cleanup, render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { browserServices, ServicesProvider } from '../../lib/services';
import { ME_KEY } from '../../lib/session';
import { WorkspaceProvider } from '../../lib/workspace/provider';
import { createWorkspace, type Workspace } from '../../lib/workspace/workspace';

export const TEST_USER = { id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true, locale: 'en' } as User;

type Params = Record<string, string>;

export interface ProjectPages {
  home?: (params: Params) => ReactElement;
  node?: (params: Params) => ReactElement;
  /** Any other project path, e.g. `activity` or `n/$nodeId/focus`. */
  others?: Record<string, (params: Params) => ReactElement>;
}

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

/** Shows the path and the params: where a navigation landed. */
export function Landed(params: Params) {
  return <output data-testid="landed">{JSON.stringify(params)}</output>;
}

function Page({ show }: { show: (params: Params) => ReactElement }) {
  return show(useParams({ strict: false }) as Params);
}

export async function mountProject(path: string, workspace: Workspace, pages: ProjectPages, locale: 'en' | 'fr' = 'en') {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  queryClient.setQueryData(ME_KEY, TEST_USER);
  const api = { me: async () => TEST_USER } as unknown as ApiClient;
  const root = createRootRoute({
    component: () => (
      <ServicesProvider value={browserServices(api, [])}>
        <QueryClientProvider client={queryClient}>
          <WorkspaceProvider userId="u1" workspace={workspace}>
            <Outlet />
          </WorkspaceProvider>
        </QueryClientProvider>
      </ServicesProvider>
    ),
  });
  const project = createRoute({ getParentRoute: () => root, path: 'p/$projectId' });
  const page = (at: string, show: (params: Params) => ReactElement) =>
    createRoute({ getParentRoute: () => project, path: at, component: () => <Page show={show} /> });
  const routes = [page('/', pages.home ?? Landed), page('n/$nodeId', pages.node ?? Landed)];
  for (const [at, show] of Object.entries(pages.others ?? {})) routes.push(page(at, show));
  const library = createRoute({ getParentRoute: () => root, path: '/', component: () => <output data-testid="landed">library</output> });
  const router = createRouter({
    routeTree: root.addChildren([library, project.addChildren(routes)]),
    history: createMemoryHistory({ initialEntries: [path] }),
  });
  const view = render(
    <I18nProvider locale={locale}>
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  await act(() => router.load());
  return { router, view, queryClient };
}
