import { ApiError, type ApiClient, type User } from '@ombrail/api-client';
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { createMemoryHistory } from '@tanstack/react-router';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { App, createAppContext } from '../App';
import { createLocaleStore } from '../lib/locale';
import { IpcError, webPlatform, type LocalBackup, type Platform } from '../lib/platform';
import { browserServices } from '../lib/services';
import { LAST_USER_KEY, rememberLastUser, useLogout, type LogoutOptions } from '../lib/session';
import { opensSignedIn } from './router';

// The routes are under test, not the pages: a page that names itself and
// its props stands in, without the local store the real one opens.
vi.mock('../pages/library/Library', async () => {
  const { placeholderPage } = await import('../pages/placeholder');
  return { LibraryPage: placeholderPage('LibraryPage') };
});
vi.mock('../pages/project/home/ProjectHome', async () => {
  const { placeholderPage } = await import('../pages/placeholder');
  return { ProjectHomePage: placeholderPage('ProjectHomePage') };
});
vi.mock('../pages/project/versions/Versions', async () => {
  const { placeholderPage } = await import('../pages/placeholder');
  return { VersionsPage: placeholderPage('VersionsPage') };
});
vi.mock('../pages/stats/Stats', async () => {
  const { placeholderPage } = await import('../pages/placeholder');
  return { StatsPage: placeholderPage('StatsPage') };
});
vi.mock('../pages/settings/Account', async () => {
  const { placeholderPage } = await import('../pages/placeholder');
  return { SettingsAccountPage: placeholderPage('SettingsAccountPage') };
});
vi.mock('../pages/plan/Corkboard', async () => {
  const { placeholderPage } = await import('../pages/placeholder');
  return { CorkboardPage: placeholderPage('CorkboardPage') };
});
vi.mock('../pages/invite/InviteAccept', async () => {
  const { placeholderPage } = await import('../pages/placeholder');
  return { InviteAcceptPage: placeholderPage('InviteAcceptPage') };
});
vi.mock('../pages/library/NewProject', async () => {
  const { placeholderPage } = await import('../pages/placeholder');
  return { NewProjectPage: placeholderPage('NewProjectPage') };
});
vi.mock('../pages/project/home/ProjectHome', async () => {
  const { placeholderPage } = await import('../pages/placeholder');
  return { ProjectHomePage: placeholderPage('ProjectHomePage') };
});

const user: User = {
  id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true, locale: 'en', timezone: 'Europe/Paris',
  role: 'user', has_password: true, two_factor_enabled: false, identities: [], created_at: '2026-01-01T00:00:00Z',
};
const DAY = 86_400_000;
const SIGN_IN = 'Welcome back to the studio';
const down = () => Promise.reject(new ApiError({ status: 0, code: 'network_error' }));
const nobody = () => Promise.reject(new ApiError({ status: 401, code: 'unauthenticated' }));

function start(path: string, api: Partial<ApiClient>, platform: Platform = webPlatform) {
  const client = api as ApiClient;
  const history = createMemoryHistory({ initialEntries: [`/app${path}`] });
  const context = createAppContext(client, history);
  render(
    <App services={browserServices(client, [])} locale={createLocaleStore('en')} queryClient={context.queryClient} router={context.router} start={context.start} platform={platform} />,
  );
  return context;
}

/** The page the router landed on, with its props. */
async function landed(): Promise<{ page: string; props: Record<string, string> }> {
  // The library's frame, shown while its page loads, is not where the route lands.
  const main = await waitFor(() => {
    const found = screen.getByRole('main');
    if (found.querySelector('[inert]')) throw new Error('still the frame of the page');
    return found;
  });
  const props: Record<string, string> = {};
  for (const dd of main.querySelectorAll('dd')) props[dd.previousElementSibling!.textContent!] = dd.textContent!;
  // The sign-in page is no placeholder: its link to registration carries the return path.
  const register = main.querySelector<HTMLAnchorElement>('a[href*="/register"]');
  const back = register && new URL(register.href, 'http://page.test').searchParams.get('redirect');
  if (back) props['redirect'] = back;
  return { page: main.dataset['page'] ?? main.querySelector('h1')?.textContent ?? '', props };
}

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('guards and routes', () => {
  test.each([
    ['/p/p1', nobody, SIGN_IN, { redirect: '/p/p1' }],
    ['/login?redirect=%2F%2Fevil.example', nobody, SIGN_IN, {}],
    ['/login', () => Promise.resolve(user), 'LibraryPage', {}],
    ['/?email_verified=2', () => Promise.resolve(user), 'LibraryPage', {}],
    ['/?email_verified=1', () => Promise.resolve(user), 'LibraryPage', { emailVerified: '1' }],
    ['/projects/new?type=poem', () => Promise.resolve(user), 'NewProjectPage', {}],
    ['/projects/new?type=saga', () => Promise.resolve(user), 'NewProjectPage', { type: 'saga' }],
    ['/p/p1/plan', () => Promise.resolve(user), 'CorkboardPage', { projectId: 'p1' }],
    ['/settings', () => Promise.resolve(user), 'SettingsAccountPage', {}],
    ['/p/p%201/n/n2/versions', () => Promise.resolve(user), 'VersionsPage', { projectId: 'p 1', nodeId: 'n2' }],
    ['/stats?project=p1', () => Promise.resolve(user), 'StatsPage', { projectId: 'p1' }],
    ['/invite?token=0123', nobody, 'InviteAcceptPage', { token: '0123' }],
    ['/login', down, SIGN_IN, {}],
  ])('%s lands on %s', async (path, me, page, props) => {
    start(path, { me: me as ApiClient['me'] });
    expect(await landed()).toEqual({ page, props });
  });

  test('while the local store opens, the library shows in its own layout with nothing to act on yet', async () => {
    const opening = new Promise<never>(() => undefined);
    start('/', { me: () => Promise.resolve(user) }, { ...webPlatform, openStorage: () => opening });
    const column = await waitFor(() => {
      const found = document.querySelector('.om-app .om-wrap');
      if (!found) throw new Error('no page column yet');
      return found;
    });
    expect(screen.getByRole('navigation', { name: 'Main navigation' })).toBeTruthy();
    expect(column.querySelector('h1')?.textContent).toBe('Library');
    expect([column.hasAttribute('inert'), column.getAttribute('aria-hidden')]).toEqual([true, 'true']);
    expect(screen.getAllByRole('status').map((status) => status.textContent)).toContain('Loading…');
    expect(column.querySelectorAll('a[href]')).toHaveLength(0);
    expect(document.querySelector('[data-page="LibraryPage"]')).toBeNull();
  });

  test.each([
    ['/', true],
    ['/p/p1/plan', true],
    ['/settings', true],
    ['/login', false],
    ['/register', false],
    ['/invite?token=0123', false],
  ])('%s is a signed-in page: %s', (path, signedIn) => {
    const { router } = createAppContext({ me: nobody } as unknown as ApiClient, createMemoryHistory({ initialEntries: [`/app${path}`] }));
    expect(opensSignedIn(router)).toBe(signedIn);
  });

  test.each([
    ['the desktop', 'This device’s data is damaged'],
    ['a browser', 'Something went wrong'],
  ])('a local store that cannot be read: on %s, the signed-in pages say %s', async (where, title) => {
    const damaged = new IpcError('sql_error', 'database disk image is malformed');
    const backup = { list: async () => [], setAside: vi.fn() } as unknown as LocalBackup;
    const platform: Platform = { ...webPlatform, backup: where === 'the desktop' ? backup : null, openStorage: () => Promise.reject(damaged) };
    start('/', { me: () => Promise.resolve(user) }, platform);
    expect((await screen.findByRole('heading', { level: 1, name: title })).textContent).toBe(title);
    expect(screen.queryByRole('button', { name: 'Set the file aside and start again' }) !== null).toBe(where === 'the desktop');
  });

  test('the plan lands on the corkboard with the filter of its address', async () => {
    const { router } = start('/p/p1/plan?status=idea,draft&q=duel', { me: () => Promise.resolve(user) });
    expect((await landed()).page).toBe('CorkboardPage');
    expect(router.state.location.pathname).toBe('/p/p1/plan/cork');
    expect(router.state.location.search).toEqual({ status: 'idea,draft', q: 'duel' });
  });

  test('without network, the last account of the last 30 days opens the library; an older one gives the offline screen', async () => {
    rememberLastUser(user, Date.now() - 29 * DAY);
    start('/', { me: down });
    expect((await landed()).page).toBe('LibraryPage');
    cleanup();

    rememberLastUser(user, Date.now() - 31 * DAY);
    start('/', { me: down });
    expect(await screen.findByRole('heading', { name: 'No connection' })).toBeTruthy();
    expect(localStorage.getItem(LAST_USER_KEY)).toBeNull();
  });

  test('an unauthenticated answer anywhere signs out and comes back after sign-in', async () => {
    const { queryClient, router } = start('/p/p1', { me: () => Promise.resolve(user) });
    expect((await landed()).page).toBe('ProjectHomePage');
    await act(async () => {
      await queryClient.fetchQuery({ queryKey: ['other'], queryFn: nobody, retry: false }).catch(() => undefined);
    });
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/login'));
    expect(router.state.location.search).toEqual({ redirect: '/p/p1' });
  });
});

describe('signing out', () => {
  function Logout({ options, onDone }: { options: LogoutOptions; onDone: (error: unknown) => void }) {
    const logout = useLogout();
    return <button onClick={() => logout.mutate(options, { onSettled: (_, error) => onDone(error) })}>out</button>;
  }

  async function signOut(api: Partial<ApiClient>, options: LogoutOptions) {
    rememberLastUser(user);
    const context = start('/', { me: () => Promise.resolve(user), ...api });
    await landed();
    const { createRoot } = await import('react-dom/client');
    const { QueryClientProvider } = await import('@tanstack/react-query');
    const { RouterContextProvider } = await import('@tanstack/react-router');
    const { ServicesProvider } = await import('../lib/services');
    const holder = document.createElement('div');
    document.body.append(holder);
    let settled!: (error: unknown) => void;
    const done = new Promise<unknown>((resolve) => (settled = resolve));
    await act(async () => {
      createRoot(holder).render(
        <ServicesProvider value={browserServices(api as ApiClient, [])}>
          <QueryClientProvider client={context.queryClient}>
            <RouterContextProvider router={context.router}>
              <Logout options={options} onDone={settled} />
            </RouterContextProvider>
          </QueryClientProvider>
        </ServicesProvider>,
      );
    });
    await act(async () => holder.querySelector('button')!.click());
    return { error: await done, context };
  }

  test('offline, sign-out fails with its error and the device no longer opens the account offline', async () => {
    const { error, context } = await signOut({ logout: down }, {});
    expect(error).toMatchObject({ code: 'network_error' });
    expect(localStorage.getItem(LAST_USER_KEY)).toBeNull();
    expect(context.router.state.location.pathname).toBe('/');
  });

  test.each([
    ['fails', () => Promise.reject(new Error('disk full')), 0, 1],
    ['succeeds', () => Promise.resolve(), 1, 0],
  ])('when the flush %s, the local store is destroyed %i time(s)', async (_, flushResult, destroyed, logged) => {
    const destroy = vi.fn(async () => undefined);
    const close = vi.fn(async () => undefined);
    const logError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { error, context } = await signOut({ logout: async () => undefined }, { workspace: { flush: vi.fn(flushResult), close, storage: { destroy } }, wipe: true });
    expect(error).toBeNull();
    expect(context.router.state.location.pathname).toBe('/login');
    expect([destroy.mock.calls.length, close.mock.calls.length, logError.mock.calls.length]).toEqual([destroyed, destroyed, logged]);
    logError.mockRestore();
  });
});
