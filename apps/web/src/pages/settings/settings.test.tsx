import type { Device } from '@ombrail/api-client';
import { createFormatter } from '@ombrail/i18n';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DesktopBridge } from '../../components/DesktopBridge';
import { LocaleProvider, LocaleSync, createLocaleStore } from '../../lib/locale';
import { PlatformProvider, webPlatform, type Platform } from '../../lib/platform';
import { ME_KEY, setUser } from '../../lib/session';
import type { AppRouter } from '../../router';
import { SettingsAccountPage } from './Account';
import { mountSettings, settingsPath, SETTINGS_USER } from './settings.fixture';
import { SettingsSecurityPage } from './Security';


const user = SETTINGS_USER;
const mount = mountSettings;

const sections = () => within(screen.getByRole('navigation', { name: 'Réglages' })).getAllByRole('link').map((link) => link.textContent);

describe('settings pages', () => {
  it('offers the desktop section only on the desktop', async () => {
    await mount(<SettingsAccountPage />, { desktop: true });
    expect(sections()).toEqual(['Compte', 'Écriture', 'Synchronisation et hors ligne', 'Sécurité et chiffrement', 'Application de bureau']);
    cleanup();
    await mount(<SettingsAccountPage />);
    expect(sections()).not.toContain('Application de bureau');
  });

  it('the rail’s « Écrire » opens the project last opened (its address the library until then)', async () => {
    const rail = () => within(screen.getByRole('navigation', { name: 'Navigation principale' }));
    const again = (await mount(<SettingsAccountPage />, { sync: {} }))!;
    expect(rail().getByRole('link', { name: 'Écrire' }).getAttribute('href')).toBe('/');
    const older = await again.createProject({ title: 'Ancien', type: 'novel', language: 'fr' });
    const last = await again.createProject({ title: 'Le Port', type: 'novel', language: 'fr' });
    await again.openProject(older);
    await again.openProject(last);
    await act(async () => rail().getByRole('link', { name: 'Écrire' }).click());
    await vi.waitFor(() => expect(settingsPath()).toBe(`/p/${last}`));
  });

  it.each([
    [[], [], null],
    [[], ['apple'], ['Apple']],
    [['google', 'apple'], [], ['Google', 'Apple']],
  ] as const)('with providers %j configured and %j linked, the identities card shows %j', async (providers, identities, shown) => {
    await mount(<SettingsAccountPage />, { providers: [...providers], user: { identities: [...identities] } });
    const card = screen.queryByRole('heading', { name: 'Comptes connectés' })?.closest('section') ?? null;
    expect(card === null ? null : within(card).getAllByText(/^(Google|Apple)$/).map((title) => title.textContent)).toEqual(shown);
  });

  it('lists an account time zone the runtime does not know, first', async () => {
    await mount(<SettingsAccountPage />, { user: { timezone: 'Mars/Olympus_Mons' } });
    const options = within(screen.getByLabelText('Fuseau horaire')).getAllByRole('option');
    expect(options[0]!.textContent).toBe('Mars/Olympus_Mons (UTC+0)');
    expect((screen.getByLabelText('Fuseau horaire') as HTMLSelectElement).value).toBe('Mars/Olympus_Mons');
  });

  it('marks this device without a sign-out, and dates the others by their last visit or, never seen, their creation', async () => {
    const device = (id: string, current: boolean, lastSeen: string | null): Device => ({
      id, name: `Appareil ${id}`, platform: 'linux', app_version: null, current, last_seen_at: lastSeen, last_sync_at: null, storage_bytes: null, created_at: '2020-01-01T00:00:00Z',
    });
    await mount(<SettingsSecurityPage />, { devices: [device('a', true, null), device('b', false, null)] });
    expect(screen.getByText('Cette session')).toBeTruthy();
    expect(screen.getByText('Actuelle')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Déconnecter Appareil a' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Déconnecter Appareil b' })).toBeTruthy();
    expect(screen.getByText(createFormatter('fr').relative(Date.parse('2020-01-01T00:00:00Z')))).toBeTruthy();
  });
});

describe('the account language and the desktop', () => {
  it('a saved account in English re-labels the native menu bar', async () => {
    const install = vi.fn(async () => undefined);
    const platform: Platform = { ...webPlatform, kind: 'desktop', os: 'linux', menu: { install } };
    const queryClient = new QueryClient();
    queryClient.setQueryData(ME_KEY, user);
    render(
      <PlatformProvider value={platform}>
        <QueryClientProvider client={queryClient}>
          <LocaleProvider store={createLocaleStore('fr')}>
            <LocaleSync />
            <DesktopBridge router={{} as AppRouter} />
          </LocaleProvider>
        </QueryClientProvider>
      </PlatformProvider>,
    );
    const fileMenu = () => (install.mock.calls.at(-1) as unknown as [(key: string) => string])[0]('desktop.menu.file');
    await vi.waitFor(() => expect(fileMenu()).toBe('Fichier'));
    // What the profile's save does with the server's answer.
    act(() => setUser(queryClient, { ...user, locale: 'en' }));
    await vi.waitFor(() => expect(fileMenu()).toBe('File'));
  });
});
