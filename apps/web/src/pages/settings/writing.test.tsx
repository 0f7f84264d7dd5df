import type { ApiClient, User } from '@ombrail/api-client';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { RouterProvider, createMemoryHistory, createRootRoute, createRoute, createRouter } from '@tanstack/react-router';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { WorkspaceProvider } from '../../lib/local/provider';
import { PlatformProvider, webPlatform } from '../../lib/platform';
import { browserServices, ServicesProvider } from '../../lib/services';
import { ME_KEY } from '../../lib/session';
import { createWorkspace, type Workspace } from '../../lib/workspace/workspace';
import { SettingsWritingPage } from './Writing';

const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  vi.unstubAllGlobals();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

const user = { id: 'u1', name: 'Ada', email: 'ada@example.test', locale: 'fr', timezone: 'Europe/Paris', identities: [] } as unknown as User;

async function mount(sync: Partial<Workspace['sync']> = {}) {
  const real = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0 });
  made.push(real);
  // The controller's own methods stay; only the calls under test are answered here.
  Object.assign(real.sync, { usage: async () => 2048, ...sync });
  const workspace = real;
  const queryClient = new QueryClient();
  queryClient.setQueryData(ME_KEY, user);
  const root = createRootRoute({
    component: () => (
      <PlatformProvider value={webPlatform}>
        <ServicesProvider value={browserServices({ devices: () => new Promise(() => undefined) } as unknown as ApiClient, [])}>
          <QueryClientProvider client={queryClient}>
            <WorkspaceProvider userId="u1" workspace={workspace}>
              <SettingsWritingPage />
            </WorkspaceProvider>
          </QueryClientProvider>
        </ServicesProvider>
      </PlatformProvider>
    ),
  });
  const router = createRouter({ routeTree: root.addChildren([createRoute({ getParentRoute: () => root, path: '/' })]), history: createMemoryHistory({ initialEntries: ['/'] }) });
  render(
    <I18nProvider locale="fr">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  await act(() => router.load());
  return real;
}

const type = (name: string, text: string) => fireEvent.change(document.querySelector(`input[name="${name}"]`)!, { target: { value: text } });

test('an out-of-range session saves nothing and shows the bounds; each valid entry is saved; a spaced goal reads whole; a cleared goal is none', async () => {
  const workspace = await mount();
  const stored = async () => {
    const { sessionMinutes, dailyGoal } = await workspace.preferences();
    return { sessionMinutes, dailyGoal };
  };
  const before = await stored();
  type('sessionMinutes', '130');
  expect(await screen.findByText(/^Entre 5 et 120\.$/)).toBeTruthy();
  expect(await stored()).toEqual(before);
  type('sessionMinutes', '12');
  await vi.waitFor(async () => expect((await stored()).sessionMinutes).toBe(12));
  type('sessionMinutes', '120');
  await vi.waitFor(async () => expect((await stored()).sessionMinutes).toBe(120));
  type('dailyGoal', '2 000');
  await vi.waitFor(async () => expect((await stored()).dailyGoal).toBe(2000));
  type('dailyGoal', '');
  await vi.waitFor(async () => expect((await stored()).dailyGoal).toBeNull());
});
