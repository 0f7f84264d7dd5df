import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SettingsLayout, type SettingsSection } from './SettingsLayout';

afterEach(cleanup);

const sideLinks = () => within(screen.getByRole('navigation', { name: 'Réglages' })).queryAllByRole('link');

describe('SettingsLayout', () => {
  it.each([
    [undefined, ['Compte', 'Écriture', 'Synchronisation et hors ligne', 'Sécurité et chiffrement', 'Notifications', 'Mes données']],
    [['desktop', 'security', 'account'], ['Compte', 'Sécurité et chiffrement', 'Application de bureau']],
    [['sync', 'prefs', 'account', 'security', 'desktop'], ['Compte', 'Écriture', 'Synchronisation et hors ligne', 'Sécurité et chiffrement', 'Application de bureau']],
    [[], []],
  ] as [SettingsSection[] | undefined, string[]][])('sections %j offer %j in the fixed order', (sections, shown) => {
    render(<SettingsLayout current="account" title="Compte" sections={sections} />);
    expect(sideLinks().map((link) => link.textContent)).toEqual(shown);
  });

  it('marks the current section, gives each its address and hands plain clicks to the router', () => {
    const onNavigate = vi.fn();
    render(
      <SettingsLayout current="security" title="Sécurité et chiffrement" hrefFor={(id) => `/settings/${id}`} onNavigate={onNavigate}>
        <p>Corps</p>
      </SettingsLayout>,
    );
    const links = sideLinks();
    expect(links.filter((link) => link.getAttribute('aria-current') === 'page').map((link) => link.textContent)).toEqual(['Sécurité et chiffrement']);
    expect(links[0]!.getAttribute('href')).toBe('/settings/account');
    fireEvent.click(links[0]!, { button: 0 });
    fireEvent.click(links[1]!, { button: 0, ctrlKey: true });
    expect(onNavigate.mock.calls).toEqual([['account']]);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Sécurité et chiffrement');
    expect(screen.getByRole('main').textContent).toContain('Corps');
  });
});
