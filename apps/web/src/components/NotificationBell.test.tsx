import type { ApiClient } from '@ombrail/api-client';
import { I18nProvider } from '@ombrail/i18n/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { RouterProvider, createMemoryHistory, createRootRoute, createRouter } from '@tanstack/react-router';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import { idleCollabService } from '../lib/collab/service.fixture';
import { WorkspaceEvents } from '../lib/local';
import { ServicesProvider, type Services } from '../lib/services';
import { WorkspaceProvider, type Workspace } from '../lib/workspace';
import { NotificationBell } from './NotificationBell';

afterEach(cleanup);

// The panel's rows and link lead somewhere: the bell lives under a router.
function bellRouter() {
  const root = createRootRoute({
    component: () => (
      <>
        <NotificationBell />
        <p>outside</p>
      </>
    ),
  });
  return createRouter({ routeTree: root, history: createMemoryHistory({ initialEntries: ['/'] }) });
}

async function mount(unread: number, items: unknown[] = []) {
  const service = idleCollabService();
  service.setUnread(unread);
  const workspace = { userId: 'u1', storage: {}, events: new WorkspaceEvents(), collab: service } as unknown as Workspace;
  const api = { notifications: async () => ({ items, unread }) } as Partial<ApiClient> as ApiClient;
  render(
    <I18nProvider locale="en">
      <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
        <ServicesProvider value={{ api } as Services}>
          <WorkspaceProvider userId="u1" workspace={workspace}>
            <RouterProvider router={bellRouter()} />
          </WorkspaceProvider>
        </ServicesProvider>
      </QueryClientProvider>
    </I18nProvider>,
  );
  return (await screen.findAllByRole('button'))[0]!;
}

test('more than 99 unread shows 99+', async () => {
  const bell = await mount(100);
  expect(bell.textContent).toBe('99+');
});

test('the panel opens under the bell, closes on Escape with the focus back, and on a press outside', async () => {
  const bell = await mount(2);
  expect(bell.getAttribute('aria-expanded')).toBe('false');
  fireEvent.click(bell);
  const panel = screen.getByRole('dialog', { name: 'Notifications' });
  expect(bell.getAttribute('aria-controls')).toBe(panel.id);
  await waitFor(() => expect(panel.textContent).toContain('No notifications'));
  act(() => {
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
  });
  expect(screen.queryByRole('dialog')).toBeNull();
  expect(document.activeElement).toBe(bell);

  fireEvent.click(bell);
  expect(screen.getByRole('dialog')).toBeTruthy();
  fireEvent.pointerDown(screen.getByText('outside'));
  expect(screen.queryByRole('dialog')).toBeNull();
});

test('a notification whose date the server wrote badly shows an unknown date, and the panel stands', async () => {
  const item = (id: string, created_at: string) => ({
    id,
    type: 'mention',
    project_id: 'p1',
    data: { actor_name: 'Ana', project_title: 'Roman', node_title: `Scène ${id}` },
    read_at: '2026-12-01T00:00:00Z',
    created_at,
  });
  const bell = await mount(0, [item('a', 'x'), item('b', '2026-12-01T00:00:00Z')]);
  fireEvent.click(bell);
  const panel = screen.getByRole('dialog', { name: 'Notifications' });
  await waitFor(() => expect(panel.querySelectorAll('time')).toHaveLength(2));
  const [bad, good] = [...panel.querySelectorAll('time')];
  expect(bad!.textContent).toBe('unknown date');
  expect(good!.textContent).not.toBe('unknown date');
  expect(panel.textContent).toContain('Scène a');
});
