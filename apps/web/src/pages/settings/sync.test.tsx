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
import { SettingsSyncPage } from './Sync';

const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  vi.unstubAllGlobals();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

const user = { id: 'u1', name: 'Ada', email: 'ada@example.test', locale: 'fr', timezone: 'Europe/Paris', identities: [] } as unknown as User;

async function mount(sync: Partial<Workspace['sync']>) {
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
              <SettingsSyncPage />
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
}

test('offline: the forced sync is disabled and says why; without a storage estimate the space used is a row, no meter', async () => {
  vi.stubGlobal('navigator', { ...navigator, onLine: false, storage: undefined });
  await mount({});
  expect((screen.getByRole('button', { name: 'Synchroniser' }) as HTMLButtonElement).disabled).toBe(true);
  expect(screen.getByText(/Disponible au retour du réseau\.$/)).toBeTruthy();
  expect(await screen.findByText('2 Ko')).toBeTruthy();
  expect(screen.queryByRole('meter')).toBeNull();
});

test('a refused strategy shows the previous one again, with the failure', async () => {
  await mount({ strategy: () => 'crdt', setStrategy: () => Promise.reject(new Error('refused')) });
  const lww = screen.getAllByRole('radio')[1] as HTMLInputElement;
  fireEvent.click(lww);
  expect(await screen.findByText('La préférence n’a pas pu être enregistrée. Réessayez.')).toBeTruthy();
  expect((screen.getAllByRole('radio')[0] as HTMLInputElement).checked).toBe(true);
});
