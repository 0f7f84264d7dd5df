// One settings page under the providers it reads, at the address "/": the
// signed-in account, the platform, the services, and a workspace when the
// page needs one (a real one on memory storage; its sync calls under test
// answered by the test).
import type { ApiClient, Device, User } from '@ombrail/api-client';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { RouterProvider, createMemoryHistory, createRootRoute, createRoute, createRouter } from '@tanstack/react-router';
import { act, cleanup, render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, vi } from 'vitest';
import { WorkspaceProvider } from '../../lib/workspace';
import { PlatformProvider, webPlatform, type Platform } from '../../lib/platform';
import { browserServices, ServicesProvider } from '../../lib/services';
import { ME_KEY } from '../../lib/session';
import { createWorkspace, type Workspace } from '../../lib/workspace/workspace';
import { DEVICES_KEY } from './keys';

export const SETTINGS_USER: User = {
  id: 'u1', name: 'Ada Lovelace', email: 'ada@example.test', locale: 'fr', timezone: 'Europe/Paris', role: 'user', created_at: '2025-01-01T00:00:00Z',
  email_verified: true, has_password: true, two_factor_enabled: false, identities: [],
};

export interface SettingsMount {
  user?: Partial<User>;
  providers?: ('google' | 'apple')[];
  desktop?: boolean;
  devices?: Device[];
  /** With it, the page gets a workspace whose sync answers these calls. */
  sync?: Partial<Workspace['sync']>;
}

const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  vi.unstubAllGlobals();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

let mounted: { state: { location: { pathname: string } } } | null = null;

/** The path the last mounted page's router is at. */
export function settingsPath(): string | undefined {
  return mounted?.state.location.pathname;
}

/** Renders `page` and waits for its route; answers the workspace when one was asked for. */
export async function mountSettings(page: ReactElement, options: SettingsMount = {}): Promise<Workspace | null> {
  const queryClient = new QueryClient();
  queryClient.setQueryData(ME_KEY, { ...SETTINGS_USER, ...options.user });
  if (options.devices) queryClient.setQueryData(DEVICES_KEY, options.devices);
  const platform: Platform = options.desktop ? { ...webPlatform, kind: 'desktop', os: 'linux' } : webPlatform;
  let workspace: Workspace | null = null;
  if (options.sync) {
    workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0 });
    made.push(workspace);
    // The controller's own methods stay; only the calls under test are answered here.
    Object.assign(workspace.sync, { usage: async () => 2048, ...options.sync });
  }
  const content = workspace ? (
    <WorkspaceProvider userId="u1" workspace={workspace}>
      {page}
    </WorkspaceProvider>
  ) : (
    page
  );
  const root = createRootRoute({
    component: () => (
      <PlatformProvider value={platform}>
        <ServicesProvider value={browserServices({ devices: () => new Promise(() => undefined) } as unknown as ApiClient, options.providers ?? [])}>
          <QueryClientProvider client={queryClient}>{content}</QueryClientProvider>
        </ServicesProvider>
      </PlatformProvider>
    ),
  });
  const router = createRouter({ routeTree: root.addChildren([createRoute({ getParentRoute: () => root, path: '/' })]), history: createMemoryHistory({ initialEntries: ['/'] }) });
  mounted = router;
  render(
    <I18nProvider locale="fr">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  await act(() => router.load());
  return workspace;
}
