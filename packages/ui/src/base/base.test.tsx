import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Icon } from '../Icon';
import type { IconName } from '../icons';
import { Button, IconButton } from './actions';
import { BookCover } from './brand';
import { Avatar, AvatarStack, Chip, GoalRing, Progress } from './display';
import { Modal, SyncIndicator, Toast } from './feedback';
import { Menu, Tabs } from './navigation';

afterEach(cleanup);

describe('Icon', () => {
  it('draws the help circle for an unknown name', () => {
    const unknown = render(<Icon name={'no-such-icon' as IconName} />).container.innerHTML;
    cleanup();
    const help = render(<Icon name="circle-help" />).container.innerHTML;
    expect(unknown).toBe(help);
    expect(help).toContain('<path');
  });

  it('is hidden without a title and announced with one', () => {
    const { container } = render(<Icon name="bell" />);
    expect(container.querySelector('svg')?.getAttribute('aria-hidden')).toBe('true');
    render(<Icon name="bell" title="Notifications" />);
    expect(screen.getByRole('img', { name: 'Notifications' })).toBeTruthy();
  });
});

describe('Button', () => {
  it('marks an icon-only button and hides the right icon while loading', () => {
    const { container, rerender } = render(<Button icon="plus" aria-label="Ajouter" />);
    const button = container.querySelector('button')!;
    expect(button.className).toBe('om-btn om-btn--primary om-btn--icon');
    expect(button.type).toBe('button');
    rerender(
      <Button icon="plus" iconRight="chevron-down" loading size="sm">
        Créer
      </Button>,
    );
    expect(button.getAttribute('aria-busy')).toBe('true');
    expect(button.querySelectorAll('svg')).toHaveLength(1);
    expect(button.querySelector('svg')?.getAttribute('class')).toBe('om-icon om-spin');
    expect(button.className).not.toContain('om-btn--icon');
  });

  it('an icon button is its tooltip, except while the menu it opens is shown over where the tooltip would be', () => {
    const { rerender } = render(<IconButton icon="more-horizontal" label="Plus" aria-expanded={false} />);
    const button = screen.getByRole('button', { name: 'Plus' });
    expect(button.getAttribute('title')).toBe('Plus');
    rerender(<IconButton icon="more-horizontal" label="Plus" aria-expanded />);
    expect([button.getAttribute('title'), button.getAttribute('aria-label')]).toEqual([null, 'Plus']);
  });
});

describe('display', () => {
  it('an empty name draws no initials', () => {
    render(<Avatar name="" />);
    expect(screen.getByRole('img').textContent).toBe('');
  });

  it('a decorative avatar leaves its initials to the sheet', () => {
    const { container } = render(<Avatar name="Anne Carson" decorative />);
    const avatar = container.firstElementChild!;
    expect(avatar.getAttribute('aria-hidden')).toBe('true');
    expect(avatar.getAttribute('data-initials')).toBe('AC');
    expect(avatar.textContent).toBe('');
  });

  it('AvatarStack of five with max 3 shows three avatars and +2, named for five', () => {
    const people = ['Ana', 'Ben', 'Chloé', 'Dan', 'Eve'].map((name) => ({ name }));
    render(<AvatarStack people={people} />);
    const group = screen.getByRole('group', { name: '5 personnes sur ce projet' });
    expect(within(group).getAllByRole('img')).toHaveLength(3);
    expect(group.lastElementChild?.textContent).toBe('+2');
  });

  it.each([
    [0, 0, '0'],
    [1500, 1000, '100'],
    [250, 1000, '25'],
  ])('GoalRing of %i for a goal of %i shows %s %%', (value, goal, percent) => {
    const { container } = render(<GoalRing value={value} goal={goal} />);
    expect(container.querySelector('.om-ring-text')?.textContent).toBe(`${percent}%`);
    const dash = container.querySelector('.om-ring-val')?.getAttribute('stroke-dasharray') ?? '';
    const [filled, whole] = dash.split(' ').map(Number);
    expect(filled! / whole!).toBeCloseTo(Number(percent) / 100);
  });

  it('GoalRing is named with the formatted figures', () => {
    render(<GoalRing value={1200} goal={1500} />);
    expect(screen.getByRole('img').getAttribute('aria-label')).toBe('Objectif du jour\u00a0: 1\u202f200 sur 1\u202f500 mots');
  });

  it('Progress with max 0 is empty', () => {
    const { container } = render(<Progress value={5} max={0} />);
    expect((container.querySelector('.om-progress > span') as HTMLElement).style.width).toBe('0%');
  });

  it('Chip keeps its own state without `selected` and reports each click', () => {
    const onToggle = vi.fn();
    render(<Chip onToggle={onToggle}>Nuit</Chip>);
    const chip = screen.getByRole('button');
    fireEvent.click(chip);
    fireEvent.click(chip);
    fireEvent.click(chip);
    expect(onToggle.mock.calls).toEqual([[true], [false], [true]]);
    expect(chip.getAttribute('aria-pressed')).toBe('true');
  });

  it('BookCover names the untitled cover', () => {
    render(<BookCover title="  " tone="unknown" />);
    const cover = screen.getByRole('img', { name: 'Couverture\u00a0: Sans titre' });
    expect(cover.style.background).toBe('#1e3a8a');
  });
});

describe('feedback', () => {
  it('a modal whose onClose is false cannot be closed', () => {
    const { container } = render(
      <Modal title="Choisir" onClose={false}>
        Corps
      </Modal>,
    );
    expect(screen.queryByRole('button', { name: 'Fermer' })).toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(container.querySelector('.om-overlay')!);
    expect(screen.getByRole('dialog', { name: 'Choisir' })).toBeTruthy();
  });

  it('a modal closes by Escape, the backdrop or its button, not by a click inside', () => {
    const onClose = vi.fn();
    const { container } = render(
      <Modal title="Titre" onClose={onClose}>
        Corps
      </Modal>,
    );
    fireEvent.click(screen.getByText('Corps'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(container.querySelector('.om-overlay')!);
    fireEvent.click(screen.getByRole('button', { name: 'Fermer' }));
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it('a toast has a close button only when it can be closed', () => {
    render(<Toast>Enregistré</Toast>);
    expect(screen.queryByRole('button')).toBeNull();
    cleanup();
    const onClose = vi.fn();
    render(<Toast onClose={onClose}>Enregistré</Toast>);
    fireEvent.click(screen.getByRole('button', { name: 'Fermer' }));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('a compact sync indicator keeps its word for screen readers; an unknown state reads as synced', () => {
    const { container } = render(<SyncIndicator state={'paused' as 'synced'} compact />);
    const word = container.querySelector('.om-sr');
    expect(word?.textContent).toBe('Synchronisé');
    expect(container.firstElementChild?.className).toBe('om-sync om-sync--success om-sync--compact');
  });
});

describe('navigation', () => {
  const items = ['a', 'b', 'c', 'd'].map((id) => ({ id, label: id.toUpperCase() }));

  it('Tabs keep their own selection, report it and write aria-selected as true/false', () => {
    const onChange = vi.fn();
    render(<Tabs items={items} onChange={onChange} label="Vues" />);
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((tab) => tab.getAttribute('aria-selected'))).toEqual(['true', 'false', 'false', 'false']);
    act(() => tabs[0]!.focus());
    fireEvent.keyDown(tabs[0]!, { key: 'ArrowLeft' });
    expect(document.activeElement).toBe(tabs[3]);
    expect(tabs[3]!.getAttribute('aria-selected')).toBe('true');
    expect(tabs.map((tab) => tab.tabIndex)).toEqual([-1, -1, -1, 0]);
    expect(onChange).toHaveBeenLastCalledWith('d');
  });

  it('three ArrowRight presses from the first of four tabs reach the fourth', () => {
    render(<Tabs items={items} />);
    act(() => screen.getAllByRole('tab')[0]!.focus());
    for (let i = 0; i < 3; i += 1) fireEvent.keyDown(document.activeElement!, { key: 'ArrowRight' });
    expect(screen.getAllByRole('tab')[3]!.getAttribute('aria-selected')).toBe('true');
    expect(document.activeElement).toBe(screen.getAllByRole('tab')[3]);
  });

  it('a controlled Tabs follows its value', () => {
    const onChange = vi.fn();
    render(<Tabs items={items} value="b" onChange={onChange} />);
    fireEvent.click(screen.getAllByRole('tab')[2]!);
    expect(onChange).toHaveBeenCalledWith('c');
    expect(screen.getAllByRole('tab')[1]!.getAttribute('aria-selected')).toBe('true');
  });

  it('Menu writes aria-checked for check entries only', () => {
    render(<Menu items={[{ group: 'Vue' }, { label: 'Grille', check: false }, '-', { label: 'Supprimer', danger: true }]} label="Options" />);
    expect(screen.getByRole('menuitemcheckbox', { name: 'Grille' }).getAttribute('aria-checked')).toBe('false');
    expect(screen.getByRole('menuitem', { name: 'Supprimer' }).hasAttribute('aria-checked')).toBe(false);
  });
});
