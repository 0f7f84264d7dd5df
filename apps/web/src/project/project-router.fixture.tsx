// The signed-in layout around a project's pages, as the page tests and the
// benchmark pages mount it: the services over a stub API, the account in the
// query cache, the workspace, and a memory router whose project routes
// render the given pages.
import type { ApiClient, User } from '@ombrail/api-client';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { Outlet, createMemoryHistory, createRootRoute, createRoute, createRouter, useParams } from '@tanstack/react-router';
import type { ReactElement } from 'react';
import { browserServices, ServicesProvider } from '../lib/services';
import { ME_KEY } from '../lib/session';
import { StartProvider, createStartPlan, type StartPlan } from '../lib/start';
import { WorkspaceProvider } from '../lib/workspace';
import type { Workspace } from '../lib/workspace/workspace';

export const TEST_USER = { id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true, locale: 'en' } as User;

type Params = Record<string, string>;

export interface ProjectPages {
  home?: (params: Params) => ReactElement;
  node?: (params: Params) => ReactElement;
  /** Any other project path, e.g. `activity` or `n/$nodeId/focus`. */
  others?: Record<string, (params: Params) => ReactElement>;
  /** What the library's address `/` shows: a component mounted alone under the layout. A stand-in otherwise. */
  library?: () => ReactElement;
  /** Paths outside any project, e.g. `settings/sync`. */
  outside?: Record<string, (params: Params) => ReactElement>;
}

export interface LayoutOptions {
  /** The signed-in account; TEST_USER unless given. */
  user?: User;
  /** The API the services call; by default it answers only `me`, with the account. */
  api?: ApiClient;
  /** By default a cache that retries nothing. */
  queryClient?: QueryClient;
  /** Drawn above every page and kept across navigations: a component that navigates away and says what it did. */
  beside?: ReactElement;
  /** The start's plan the screens follow; by default one with nothing planned. */
  start?: StartPlan;
}

/** Shows the path and the params: where a navigation landed. */
export function Landed(params: Params) {
  return <output data-testid="landed">{JSON.stringify(params)}</output>;
}

function Page({ show }: { show: (params: Params) => ReactElement }) {
  return show(useParams({ strict: false }) as Params);
}

/** The router at `path`, not yet rendered, and the query cache its layout holds. */
export function projectRouter(path: string, workspace: Workspace, pages: ProjectPages, options: LayoutOptions = {}) {
  const user = options.user ?? TEST_USER;
  const api = options.api ?? ({ me: async () => user } as unknown as ApiClient);
  const queryClient = options.queryClient ?? new QueryClient({ defaultOptions: { queries: { retry: false } } });
  queryClient.setQueryData(ME_KEY, user);
  const start = options.start ?? createStartPlan();
  const root = createRootRoute({
    component: () => (
      <ServicesProvider value={browserServices(api, [])}>
        <QueryClientProvider client={queryClient}>
          <StartProvider value={start}>
            <WorkspaceProvider userId="u1" workspace={workspace}>
              {options.beside}
              <Outlet />
            </WorkspaceProvider>
          </StartProvider>
        </QueryClientProvider>
      </ServicesProvider>
    ),
  });
  const project = createRoute({ getParentRoute: () => root, path: 'p/$projectId' });
  const page = (at: string, show: (params: Params) => ReactElement) =>
    createRoute({ getParentRoute: () => project, path: at, component: () => <Page show={show} /> });
  const routes = [page('/', pages.home ?? Landed), page('n/$nodeId', pages.node ?? Landed)];
  for (const [at, show] of Object.entries(pages.others ?? {})) routes.push(page(at, show));
  const library = createRoute({ getParentRoute: () => root, path: '/', component: pages.library ?? (() => <output data-testid="landed">library</output>) });
  const outside = Object.entries(pages.outside ?? {}).map(([at, show]) =>
    createRoute({ getParentRoute: () => root, path: at, component: () => <Page show={show} /> }),
  );
  const router = createRouter({
    routeTree: root.addChildren([library, ...outside, project.addChildren(routes)]),
    history: createMemoryHistory({ initialEntries: [path] }),
  });
  return { router, queryClient };
}
