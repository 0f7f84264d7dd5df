import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppShell } from './AppShell';
import { PageHead } from './PageHead';

afterEach(cleanup);

const marked = (landmark: string) =>
  within(screen.getByRole('navigation', { name: landmark }))
    .queryAllByRole('link')
    .filter((link) => link.getAttribute('aria-current') === 'page')
    .map((link) => link.getAttribute('aria-label') ?? link.textContent);

describe('AppShell', () => {
  it.each([
    ['write', undefined, ['Écrire'], ['Écrire']],
    ['stats', undefined, ['Statistiques'], []],
    ['stats', 'more', ['Statistiques'], ['Plus']],
    ['notifications', undefined, [], []],
    ['account', undefined, ['Mon compte'], []],
  ] as const)('current %s with tab %s marks the rail %j and the tabs %j', (current, tab, rail, tabs) => {
    render(<AppShell current={current} tab={tab} extraItems={[{ id: 'activity', icon: 'activity', label: 'Activité' }]} />);
    expect(marked('Navigation principale')).toEqual(rail);
    expect(marked('Onglets principaux')).toEqual(tabs);
  });

  it('lays out its columns from its props', () => {
    const { container, rerender } = render(<AppShell inspector={<p>Inspecteur</p>} flush />);
    const app = container.querySelector('.om-app')!;
    expect(app.className).toBe('om-app om-app--binder om-app--inspector');
    expect(within(container.querySelector<HTMLElement>('.om-app-binder')!).getByText('Aucun élément dans ce projet.')).toBeTruthy();
    expect(screen.getByRole('main').className).toBe('om-app-content om-app-content--flush');
    rerender(<AppShell binder={false} inspector={false} />);
    expect([app.className, container.querySelector('.om-app-binder'), container.querySelector('.om-app-inspector')]).toEqual(['om-app', null, null]);
    rerender(<AppShell binder={<aside>Panneau</aside>} />);
    expect(container.querySelector('.om-app-binder')!.textContent).toBe('Panneau');
  });

  it('routes plain clicks of the rail and the tabs, and leaves the others to the browser', () => {
    const onNavigate = vi.fn();
    const onTabNavigate = vi.fn();
    render(<AppShell hrefFor={(id) => `/r/${id}`} onNavigate={onNavigate} onTabNavigate={onTabNavigate} />);
    const rail = within(screen.getByRole('navigation', { name: 'Navigation principale' }));
    const plan = rail.getByRole('link', { name: 'Plan' });
    expect(plan.getAttribute('href')).toBe('/r/plan');
    fireEvent.click(plan, { ctrlKey: true });
    fireEvent.click(plan, { button: 1 });
    fireEvent.click(plan);
    fireEvent.click(rail.getByRole('link', { name: 'Ombrail, bibliothèque' }));
    fireEvent.click(rail.getByRole('link', { name: 'Mon compte' }));
    fireEvent.click(within(screen.getByRole('navigation', { name: 'Onglets principaux' })).getByRole('link', { name: 'Scanner' }));
    expect(onNavigate.mock.calls).toEqual([['plan'], ['library'], ['account']]);
    expect(onTabNavigate.mock.calls).toEqual([['scan']]);
    expect(rail.getByRole('link', { name: 'Ombrail, bibliothèque' }).hasAttribute('aria-current')).toBe(false);
  });
});

describe('PageHead', () => {
  it('makes the title the first-level heading, with overline, sub-title and actions', () => {
    render(<PageHead title="Statistiques" overline="Projet" sub="Cette semaine" actions={<button type="button">Exporter</button>} />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Statistiques');
    expect(document.querySelector('.om-phead')!.textContent).toBe('ProjetStatistiquesCette semaineExporter');
  });
});
