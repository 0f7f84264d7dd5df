import { createTranslator } from '@ombrail/i18n';
import { cleanup, createEvent, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { richText } from '../templates/rich';
import { BarChart, LineChart, StreakCalendar, niceMax } from './charts';
import { navLink } from './nav';
import { CommandPalette, filterCommands, type CommandItem } from './palette';
import { StatCard } from './stats';
import { ProjectTopBar } from './topbars';

afterEach(cleanup);

describe('navLink', () => {
  const click = (init: MouseEventInit) => {
    const onNavigate = vi.fn();
    render(<a {...navLink('stats', { onNavigate, hrefFor: (id) => `/p/1/${id}` })}>Stats</a>);
    const link = screen.getByRole('link');
    const event = createEvent.click(link, init);
    fireEvent(link, event);
    return { navigated: onNavigate.mock.calls.length === 1, prevented: event.defaultPrevented, href: link.getAttribute('href') };
  };

  it('a plain click navigates in place', () => {
    expect(click({ button: 0 })).toEqual({ navigated: true, prevented: true, href: '/p/1/stats' });
  });

  it.each([['ctrlKey'], ['metaKey'], ['shiftKey'], ['altKey']])('a click with %s is left to the browser', (key) => {
    expect(click({ button: 0, [key]: true })).toMatchObject({ navigated: false, prevented: false });
  });

  it('a middle click is left to the browser', () => {
    expect(click({ button: 1 })).toMatchObject({ navigated: false, prevented: false });
  });

  it('without hrefFor the address is "#"; only the current entry is marked', () => {
    expect(navLink('a', {}, 'a')).toEqual({ href: '#', 'aria-current': 'page' });
    expect(navLink('b', {}, 'a')).toEqual({ href: '#' });
    expect(navLink('a', {})).toEqual({ href: '#' });
  });
});

describe('ProjectTopBar', () => {
  it('hands a plain click on a crumb to the router and lists only online people', () => {
    const onCrumbNavigate = vi.fn();
    render(
      <ProjectTopBar
        crumbs={[{ label: 'Roman', href: '/p/1' }, 'Scène']}
        people={[{ name: 'Ana', online: true }, { name: 'Ben' }]}
        onCrumbNavigate={onCrumbNavigate}
      />,
    );
    fireEvent.click(screen.getByRole('link', { name: 'Roman' }), { button: 0 });
    fireEvent.click(screen.getByRole('link', { name: 'Roman' }), { button: 0, ctrlKey: true });
    expect(onCrumbNavigate).toHaveBeenCalledExactlyOnceWith('/p/1');
    expect(screen.getByRole('group').getAttribute('aria-label')).toBe('1 personne sur ce projet');
  });
});

const items: CommandItem[] = [
  { id: 'write', group: 'actions', icon: 'pen-line', label: 'Écrire…' },
  { id: 'stats', group: 'actions', icon: 'chart-line', label: 'Statistiques', keywords: ['objectifs quotidiens'] },
  { id: 's1', group: 'scenes', icon: 'file-text', label: 'Le port', hint: 'Chapitre 2' },
  { id: 's2', group: 'scenes', icon: 'file-text', label: 'La gare' },
];

describe('filterCommands', () => {
  it.each([
    ['ecrire', ['write']],
    ['ÉCRI', ['write']],
    ['quoti', ['stats']],
    ['chapitre', ['s1']],
    ['   ', ['write', 'stats', 's1', 's2']],
    ['zzz', []],
  ])('%j finds %j', (query, ids) => {
    expect(filterCommands(items, query).map((item) => item.id)).toEqual(ids);
  });
});

describe('CommandPalette', () => {
  it('puts scenes before actions and wraps ArrowDown from the last action to the first scene', () => {
    const onSelect = vi.fn();
    render(<CommandPalette items={items} onSelect={onSelect} />);
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['Le portChapitre 2', 'La gare', 'Écrire…', 'Statistiques']);
    const input = screen.getByRole('combobox');
    for (let i = 0; i < 4; i += 1) fireEvent.keyDown(input, { key: 'ArrowDown' });
    const active = document.getElementById(input.getAttribute('aria-activedescendant')!)!;
    expect(active.textContent).toBe('Le portChapitre 2');
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onSelect).toHaveBeenCalledWith(items[2]);
  });

  it('Enter with no result does nothing and is not prevented; Escape calls onClose', () => {
    const onSelect = vi.fn();
    const onClose = vi.fn();
    render(<CommandPalette items={items} defaultQuery="zzz" onSelect={onSelect} onClose={onClose} />);
    const input = screen.getByRole('combobox');
    expect(screen.getByRole('status').textContent).toBe(createTranslator('fr').t('ui.commandPalette.empty', { query: 'zzz' }));
    const enter = createEvent.keyDown(input, { key: 'Enter' });
    fireEvent(input, enter);
    expect(enter.defaultPrevented).toBe(false);
    expect(onSelect).not.toHaveBeenCalled();
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('a new query brings the cursor back to the first result and is reported', () => {
    const onQueryChange = vi.fn();
    render(<CommandPalette items={items} onQueryChange={onQueryChange} />);
    const input = screen.getByRole('combobox');
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.change(input, { target: { value: 'a' } });
    expect(onQueryChange).toHaveBeenCalledWith('a');
    expect(document.getElementById(input.getAttribute('aria-activedescendant')!)!.textContent).toBe('Le portChapitre 2');
  });
});

describe('charts', () => {
  it.each([
    [0, 1],
    [7, 10],
    [12, 20],
    [130, 200],
    [480, 500],
    [1500, 2000],
    [1000, 1000],
    [-3, 1],
  ])('niceMax(%d) is %d', (v, top) => {
    expect(niceMax(v)).toBe(top);
  });

  const labelsOf = (container: HTMLElement) => [...container.querySelectorAll('.om-chart-label')].map((node) => node.textContent);
  const days = (n: number) => Array.from({ length: n }, (_, i) => `J${i + 1}`);

  it('a line chart of 30 labels writes every fifth from the first; one label sits in the middle', () => {
    const { container } = render(<LineChart title="Mots" labels={days(30)} series={[{ name: 'Mots', data: [] }]} />);
    expect(labelsOf(container)).toEqual(['J1', 'J6', 'J11', 'J16', 'J21', 'J26']);
    cleanup();
    const single = render(<LineChart title="Mots" labels={['Lun']} series={[{ name: 'Mots', data: [5] }]} />).container;
    expect(single.querySelector('.om-s1')?.getAttribute('d')).toMatch(/^M340 /);
  });

  it('a bar chart of 30 days writes every third label counted back from the last', () => {
    const { container } = render(<BarChart title="Mots" labels={days(30)} data={[]} />);
    expect(labelsOf(container)).toEqual(['J3', 'J6', 'J9', 'J12', 'J15', 'J18', 'J21', 'J24', 'J27', 'J30']);
  });

  it('a bar chart of twelve weeks thins labels too wide for their slot, still ending on the last', () => {
    const weeks = Array.from({ length: 12 }, (_, i) => `${10 + i} sept.`);
    const { container } = render(<BarChart title="Mots" labels={weeks} data={[]} />);
    expect(labelsOf(container)).toEqual(['11 sept.', '13 sept.', '15 sept.', '17 sept.', '19 sept.', '21 sept.']);
    cleanup();
    // Short labels in the same slots all show.
    expect(labelsOf(render(<BarChart title="Mots" labels={days(12)} data={[]} />).container)).toHaveLength(12);
  });

  it('a bar chart with a goal marks only the bars that reach it and scales to hold it', () => {
    const { container } = render(<BarChart title="Mots" labels={['a', 'b', 'c']} data={[1200, 1800, 0]} goal={1500} />);
    const bars = [...container.querySelectorAll('.om-bar')].map((bar) => bar.getAttribute('class'));
    expect(bars).toEqual(['om-bar', 'om-bar om-bar--goal']);
    expect([...container.querySelectorAll('svg > g > text')].map((node) => node.textContent)).toContain('2\u202f000');
    expect(container.querySelector('caption')?.textContent).toBe('Mots (objectif\u00a0: 1\u202f500)');
  });

  it.each([
    ['fewer days than cells leaves the first cells empty', [2, 1], 'om-streak-l0', 'om-streak-l1', 2],
    ['an intensity of 7 shows level 3', [7], 'om-streak-l0', 'om-streak-l3', 1],
    ['an empty last day ends the streak', [3, 3, 0], 'om-streak-l0', 'om-streak-l0', 0],
  ])('streak calendar: %s', (_, data, first, last, streak) => {
    const { container } = render(<StreakCalendar weeks={2} days={data} />);
    const cells = [...container.querySelectorAll('.om-streak-grid > span')].map((cell) => cell.className);
    expect(cells).toHaveLength(14);
    expect([cells[0], cells[13]]).toEqual([first, last]);
    expect(screen.getByRole('img').getAttribute('aria-label')).toContain(`${streak} jour`);
  });

  it('StatCard shows a fall with the minus sign U+2212', () => {
    const { container } = render(<StatCard label="Mots" value="12 000" delta={-4} />);
    expect(container.querySelector('.om-kpi-delta')?.className).toContain('om-kpi-delta--down');
    expect(container.querySelector('.om-kpi-delta')?.textContent).toContain('\u22124\u00a0%');
  });
});

describe('richText', () => {
  const t = createTranslator('fr', {
    messages: { lead: '{link} puis {name}.', legal: 'Voir {terms}.' },
  }).t;

  it('an element that begins the sentence comes first, with no empty text before it', () => {
    const pieces = richText(t, 'lead', { link: <a href="/x">Lien</a> }, { name: 'Ana' });
    expect(pieces).toHaveLength(2);
    expect(typeof pieces[0]).toBe('object');
    expect(pieces[1]).toBe(' puis Ana.');
  });

  it('a plain value holding U+0000 or a marker cannot place an element', () => {
    const pieces = richText(t, 'lead', { link: <b>L</b> }, { name: '\u0000link\u0000 and \u0000' });
    expect(pieces.filter((piece) => typeof piece === 'object')).toHaveLength(1);
    expect(pieces[1]).toBe(' puis \uFFFDlink\uFFFD and \uFFFD.');
  });
});
