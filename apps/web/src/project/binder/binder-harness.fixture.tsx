// Renders binder pieces inside a router and the English catalogue, without a
// workspace: the structure comes from the binder fixture.
import { I18nProvider } from '@ombrail/i18n/react';
import { RouterProvider, createMemoryHistory, createRootRoute, createRoute, createRouter } from '@tanstack/react-router';
import { act, render } from '@testing-library/react';
import type { ReactElement } from 'react';

export async function renderInRouter(ui: () => ReactElement) {
  const root = createRootRoute({ component: ui });
  const node = createRoute({ getParentRoute: () => root, path: 'p/$projectId/n/$nodeId' });
  const router = createRouter({ routeTree: root.addChildren([node]), history: createMemoryHistory({ initialEntries: ['/'] }) });
  const view = render(
    <I18nProvider locale="en">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  await act(() => router.load());
  return { router, view };
}
