// The bell in a top bar, over a scripted account, for the browser tests.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import type { ApiClient } from '@ombrail/api-client';
import { I18nProvider } from '@ombrail/i18n/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { RouterProvider, createMemoryHistory, createRootRoute, createRouter } from '@tanstack/react-router';
import { createRoot } from 'react-dom/client';
import { idleCollabService } from '../../lib/collab/service.fixture';
import { WorkspaceEvents } from '../../lib/local';
import { ServicesProvider, type Services } from '../../lib/services';
import { WorkspaceProvider, type Workspace } from '../../lib/workspace';
import { NotificationBell } from '../NotificationBell';

const service = idleCollabService({ onError: (error) => console.error(error) });
service.setUnread(3);
const workspace = { userId: 'u1', storage: {}, events: new WorkspaceEvents(), collab: service } as unknown as Workspace;

const items = Array.from({ length: 40 }, (_, i) => ({
  id: `n${i}`,
  type: 'mention',
  project_id: 'p1',
  data: { actor_name: 'Ana', project_title: 'Roman', node_title: `Scène ${i + 1}` },
  read_at: i < 3 ? null : '2026-12-01T00:00:00Z',
  created_at: '2026-12-01T00:00:00Z',
}));
const api = { notifications: async () => ({ items, unread: 3 }) } as Partial<ApiClient> as ApiClient;

// The panel's rows lead somewhere: the bell lives under a router, as in the application.
const router = createRouter({
  routeTree: createRootRoute({
    component: () => (
      <div className="om-root">
        <header style={{ display: 'flex', justifyContent: 'flex-end', alignItems: 'center', height: 48, padding: '0 8px' }}>
          <NotificationBell />
        </header>
        <main id="outside" style={{ height: 400 }}>
          outside
        </main>
      </div>
    ),
  }),
  history: createMemoryHistory({ initialEntries: ['/'] }),
});

createRoot(document.getElementById('root')!).render(
  <I18nProvider locale="en">
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <ServicesProvider value={{ api } as Services}>
        <WorkspaceProvider userId="u1" workspace={workspace}>
          <RouterProvider router={router} />
        </WorkspaceProvider>
      </ServicesProvider>
    </QueryClientProvider>
  </I18nProvider>,
);
