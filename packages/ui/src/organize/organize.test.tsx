import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatNumber } from '../utils';
import { Sheet } from '../base/feedback';
import { Corkboard } from './Corkboard';
import { EntityCard } from './entities';
import { InlineText } from './InlineText';
import { Inspector } from './Inspector';
import { parseDayTime, parseGoal } from './inspector-text';
import { ProjectCard } from './items';
import { OutlineTable } from './OutlineTable';
import type { CorkboardColumnData, Entity, OutlineTableRow, Project } from './types';

afterEach(cleanup);

describe('text readers of the inspector', () => {
  it.each([
    ['J3 · 08:20', { day: 3, time: '08:20' }],
    ['D3 · 08:20', { day: 3, time: '08:20' }],
    ['  Jour 12·soir ', { day: 12, time: 'soir' }],
    ['J3 ·', { day: 3, time: '' }],
    ['08:20', { time: '08:20' }],
    [' à l’aube ', { time: 'à l’aube' }],
  ])('parseDayTime(%j)', (text, expected) => {
    expect(parseDayTime(text)).toEqual(expected);
  });

  it.each([
    ['12\u00a0000', 12000],
    ['12\u202f000', 12000],
    [' 1 500 ', 1500],
    ['   ', null],
    ['', null],
    ['0', undefined],
    ['2.5', undefined],
    ['-4', undefined],
    ['douze', undefined],
  ])('parseGoal(%j) is %j', (text, expected) => {
    expect(parseGoal(text)).toBe(expected);
  });
});

const card = (id: string, title = id.toUpperCase()) => ({ id, title, synopsis: '', status: 'draft' as const, words: 0 });

describe('Corkboard', () => {
  it('says an empty board is empty, and keeps empty columns with their add buttons', () => {
    const { unmount } = render(<Corkboard columns={[]} />);
    expect(screen.getByText('Aucune scène pour l’instant.')).toBeTruthy();
    unmount();
    const onAddTo = vi.fn();
    render(<Corkboard columns={[{ id: 'c1', title: 'Un', scenes: [] }, { id: 'c2', title: 'Deux', scenes: [] }]} onAddTo={onAddTo} />);
    const adds = screen.getAllByRole('button', { name: 'Nouvelle scène' });
    expect(screen.getAllByRole('heading', { level: 2 }).map((h) => h.textContent)).toEqual(['Un', 'Deux']);
    fireEvent.click(adds[1]!);
    expect(onAddTo).toHaveBeenCalledWith('c2');
  });

  it('selects by click, Shift + click and Ctrl + click, reporting single choices', () => {
    const onSelectionChange = vi.fn();
    const onSelect = vi.fn();
    const columns: CorkboardColumnData[] = [{ id: 'c1', title: 'Un', scenes: [card('a'), card('b'), card('c')] }];
    render(<Corkboard columns={columns} onSelectionChange={onSelectionChange} onSelect={onSelect} />);
    const at = (title: string) => document.querySelector(`[aria-label^="Scène\u00a0: ${title}"]`)!;
    fireEvent.click(at('A'));
    fireEvent.click(at('C'), { shiftKey: true });
    fireEvent.click(at('B'), { ctrlKey: true });
    expect(onSelectionChange.mock.calls.map(([ids]) => ids)).toEqual([['a'], ['a', 'b', 'c'], ['a', 'c']]);
    expect(onSelect.mock.calls).toEqual([['a']]);
    expect(at('A').getAttribute('aria-label')).toBe('Scène\u00a0: A, sélectionnée');
  });

  it('a grab dropped at once is announced unchanged and moves nothing; Down then Space moves', () => {
    const onMove = vi.fn();
    const columns: CorkboardColumnData[] = [{ id: 'c1', title: 'Un', scenes: [card('a'), card('b')] }];
    render(<Corkboard columns={columns} onMove={onMove} />);
    const a = document.querySelector('[data-card="a"]')!;
    const region = screen.getByRole('status');
    fireEvent.keyDown(a, { key: ' ' });
    expect(region.textContent).toMatch(/^«\u00a0A\u00a0» prise\. .* Position 1 sur 2 dans «\u00a0Un\u00a0»\.$/);
    fireEvent.keyDown(a, { key: ' ' });
    expect(region.textContent).toBe('Fiches laissées à leur place.');
    fireEvent.keyDown(a, { key: ' ' });
    fireEvent.keyDown(a, { key: 'ArrowDown' });
    fireEvent.keyDown(a, { key: 'Enter' });
    expect(onMove).toHaveBeenCalledTimes(1);
    expect(onMove).toHaveBeenCalledWith(['a'], { columnId: 'c1', beforeId: null });
    expect(region.textContent).toBe('«\u00a0A\u00a0» déplacée dans «\u00a0Un\u00a0».');
  });

  it('Escape in a card menu inside a sheet closes the menu and leaves the sheet open', () => {
    const onClose = vi.fn();
    const columns: CorkboardColumnData[] = [{ id: 'c1', title: 'Un', scenes: [card('a'), card('b')] }];
    render(
      <Sheet title="Plan" onClose={onClose}>
        <Corkboard columns={columns} onMove={() => {}} />
      </Sheet>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Déplacer «\u00a0B\u00a0»' }));
    const menu = screen.getByRole('menu');
    expect(within(menu).getAllByRole('menuitem').map((item) => item.textContent)).toEqual(['Monter']);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    // The click on the menu button did not select the card either.
    expect(document.querySelector('[data-card="b"]')!.getAttribute('aria-current')).toBeNull();
  });
});

describe('InlineText', () => {
  const setup = (multiline = false) => {
    const onCommit = vi.fn();
    render(<InlineText value="Le port" label="Titre" multiline={multiline} onCommit={onCommit} />);
    fireEvent.click(screen.getByRole('button', { name: 'Titre' }));
    return { onCommit, field: screen.getByRole('textbox', { name: 'Titre' }) as HTMLInputElement };
  };

  it('commits the trimmed text on Enter, only when it changed', () => {
    const { onCommit, field } = setup();
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: '  Le port  ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onCommit).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Titre' }));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: ' La gare ' } });
    fireEvent.blur(screen.getByRole('textbox'));
    expect(onCommit).toHaveBeenCalledWith('La gare');
  });

  it('Escape cancels; Shift + Enter in a text area does not commit', () => {
    const first = setup();
    fireEvent.change(first.field, { target: { value: 'Autre' } });
    fireEvent.keyDown(first.field, { key: 'Escape' });
    expect(first.onCommit).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Titre' })).toBeTruthy();
    cleanup();
    const second = setup(true);
    fireEvent.change(second.field, { target: { value: 'ligne 1' } });
    fireEvent.keyDown(second.field, { key: 'Enter', shiftKey: true });
    expect(second.onCommit).not.toHaveBeenCalled();
    expect(screen.getByRole('textbox')).toBe(second.field);
    fireEvent.keyDown(second.field, { key: 'Enter' });
    expect(second.onCommit).toHaveBeenCalledWith('ligne 1');
  });
});

describe('OutlineTable', () => {
  const rows: OutlineTableRow[] = [
    { id: 'ch', kind: 'container', depth: 0, title: 'Chapitre 1', synopsis: '', status: 'final', label: 2, pov: 'Marthe', words: 1200, cells: { when: 'J1' } },
    { id: 's1', kind: 'scene', depth: 1, title: 'Le port', synopsis: 'Nuit.', status: 'draft', label: null, pov: 'Marthe', words: 0, cells: { when: 'J1 · 08:20' } },
  ];

  it('container rows show words and computed cells, no status, label or point of view', () => {
    render(<OutlineTable rows={rows} columns={['title', 'status', 'label', 'pov', 'when', 'words']} selected="s1" />);
    const [, group, scene] = screen.getAllByRole('row');
    expect([...group!.querySelectorAll('td')].map((td) => td.textContent)).toEqual(['Chapitre 1', '', '', '', 'J1', formatNumber(1200)]);
    expect(group!.hasAttribute('aria-selected')).toBe(false);
    expect(scene!.getAttribute('aria-selected')).toBe('true');
    expect([...scene!.querySelectorAll('td')].slice(1).map((td) => td.textContent)).toEqual(['Brouillon', '', 'Marthe', 'J1 · 08:20', '—']);
  });

  it('a cleared title reports nothing, a cleared synopsis reports an empty one', () => {
    const onChange = vi.fn();
    render(<OutlineTable rows={rows} onChange={onChange} />);
    for (const name of ['Modifier le titre de «\u00a0Le port\u00a0»', 'Modifier le synopsis de «\u00a0Le port\u00a0»']) {
      fireEvent.click(screen.getByRole('button', { name }));
      const field = screen.getByRole('textbox', { name });
      fireEvent.change(field, { target: { value: '   ' } });
      fireEvent.keyDown(field, { key: 'Enter' });
    }
    expect(onChange.mock.calls).toEqual([['s1', { synopsis: '' }]]);
    fireEvent.change(screen.getByRole('combobox', { name: 'Étiquette de «\u00a0Le port\u00a0»' }), { target: { value: '' } });
    fireEvent.change(screen.getByRole('combobox', { name: 'Statut de «\u00a0Le port\u00a0»' }), { target: { value: 'final' } });
    expect(onChange.mock.calls.slice(1)).toEqual([['s1', { label: null }], ['s1', { status: 'final' }]]);
  });
});

describe('Inspector', () => {
  const labels = [{ id: 1 as const, name: 'Intrigue', token: 'label-1' }];

  it('controlled: the empty label reports null, the goal its number unless invalid', () => {
    const onChange = vi.fn();
    function Host() {
      const [goal, setGoal] = useState<number | null>(null);
      return (
        <Inspector
          controlled
          scene={{ id: 's', label: 1, words: 300 }}
          labels={labels}
          goal={goal}
          onChange={(patch) => {
            onChange(patch);
            if (patch.goal !== undefined) setGoal(patch.goal);
          }}
        />
      );
    }
    render(<Host />);
    const label = screen.getByRole('combobox', { name: 'Étiquette' }) as HTMLSelectElement;
    expect([...label.options].map((o) => o.text)).toEqual(['Aucune', 'Intrigue']);
    fireEvent.change(label, { target: { value: '' } });
    const goal = screen.getByRole('textbox', { name: 'Objectif de mots' });
    fireEvent.change(goal, { target: { value: '2.5' } });
    fireEvent.change(goal, { target: { value: '1\u202f000' } });
    expect(onChange.mock.calls.map(([patch]) => patch)).toEqual([{ label: null }, { goal: 1000 }]);
    expect((goal as HTMLInputElement).value).toBe('1\u202f000');
    expect(screen.getByText('300 / 1 000')).toBeTruthy();
  });

  it('uncontrolled: no empty label, a point of view select; without scene the meta tab says so', () => {
    const { unmount } = render(<Inspector scene={{ id: 's', label: 1, pov: 'Marthe' }} labels={labels} povs={['Jean']} />);
    expect([...(screen.getByRole('combobox', { name: 'Étiquette' }) as HTMLSelectElement).options].map((o) => o.text)).toEqual(['Intrigue']);
    expect((screen.getByRole('combobox', { name: 'Point de vue' }) as HTMLSelectElement).value).toBe('Marthe');
    unmount();
    render(<Inspector notes={<p>Mes notes</p>} />);
    expect(screen.getByText('Aucun élément sélectionné.')).toBeTruthy();
    const tabs = screen.getAllByRole('tab');
    fireEvent.keyDown(tabs[0]!, { key: 'ArrowRight' });
    expect(screen.getByText('Mes notes')).toBeTruthy();
    expect(document.activeElement).toBe(tabs[1]);
    fireEvent.keyDown(tabs[1]!, { key: 'ArrowRight' });
    expect(screen.getByText('Rien à afficher pour le moment.')).toBeTruthy();
  });

  it('the history line follows the clock: a scene changed now reads five minutes ago five minutes later', () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 15, 10, 0) });
    try {
      const history = { created: new Date(2026, 11, 1, 9, 0).getTime(), modified: Date.now(), by: 'Ada' };
      const { container } = render(<Inspector scene={{ id: 's' }} history={history} />);
      const foot = () => container.querySelector('.om-inspector-foot')?.textContent;
      expect(foot()).toBe('Créée le 1er déc. · modifiée maintenant par Ada');
      act(() => vi.advanceTimersByTime(5 * 60_000));
      expect(foot()).toBe('Créée le 1er déc. · modifiée il y a 5 minutes par Ada');
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('cards', () => {
  const project = (extra: Partial<Project>): Project => ({
    id: 'p', title: 'Le port', kind: 'Roman', words: 1234, updated: 'Il y a 2 jours', tone: 'blue', status: 'Brouillon', sync: 'synced', shared: 0, ...extra,
  });

  it.each([
    ['a relative update reads in lower case', project({}), ['Modifié il y a 2 jours', '1 234 mots']],
    ['a date is placed unchanged', project({ updated: '3 mars 2026' }), ['Modifié le 3 mars 2026']],
    ['a goal of 0 shows the words', project({ goal: 0 }), ['1 234 mots']],
  ])('project card: %s', (_, p, texts) => {
    render(<ProjectCard p={p} />);
    // The matcher reads every kind of space as one blank.
    for (const text of texts) expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByRole('progressbar')).toBeNull();
  });

  const entity: Entity = {
    id: 'e', name: '<b>Marthe</b>', kind: 'Personnage', role: 'Héroïne', tone: 'sage', icon: 'user-round', summary: '', fields: [], scenes: 3, tags: [],
  };

  it('entity card with an address: one tab stop, the name; a Ctrl-click is the browser’s', () => {
    const onSelect = vi.fn();
    const { container } = render(<EntityCard e={entity} href="/w/e" onSelect={onSelect} />);
    const focusable = container.querySelectorAll('a[href], [tabindex="0"]');
    expect([...focusable].map((node) => node.textContent)).toEqual(['<b>Marthe</b>']);
    const link = screen.getByRole('link');
    const ctrl = new MouseEvent('click', { bubbles: true, cancelable: true, ctrlKey: true });
    act(() => void link.dispatchEvent(ctrl));
    expect([ctrl.defaultPrevented, onSelect.mock.calls.length]).toEqual([false, 0]);
    const plain = new MouseEvent('click', { bubbles: true, cancelable: true });
    act(() => void link.dispatchEvent(plain));
    expect([plain.defaultPrevented, onSelect.mock.calls]).toEqual([true, [['e']]]);
  });
});
