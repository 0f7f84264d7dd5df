import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Binder, type BinderProps } from './Binder';
import type { BinderNode } from './binder-tree';

afterEach(cleanup);

const TREE: BinderNode[] = [
  {
    id: 'M',
    title: 'Manuscrit',
    type: 'manuscript',
    words: 1500,
    open: true,
    children: [
      { id: 'P', title: 'Partie', type: 'part', words: 1500, children: [{ id: 'a', title: 'Aube', type: 'scene', words: 1500 }] },
      { id: 'z', title: 'Zéro', type: 'scene', words: 0, comments: 2, conflict: true },
      { id: 'n', title: 'Note', type: 'scene' },
    ],
  },
];

const row = (title: string) => screen.getByText(title).closest<HTMLElement>('[role="treeitem"]')!;
// French texts carry no-break spaces; the cases are written with plain ones.
const plain = (text: string | null | undefined) => text?.replace(/[\u00a0\u202f]/g, ' ') ?? null;
const live = () => plain(document.querySelector('[aria-live="polite"]')!.textContent);

function renderBinder(props: Partial<BinderProps> = {}) {
  const calls = { onMove: vi.fn(), onRename: vi.fn(), onDelete: vi.fn(), onSelectionChange: vi.fn(), onToggle: vi.fn(), onSelect: vi.fn() };
  render(<Binder tree={TREE} {...calls} {...props} />);
  return calls;
}

describe('Binder rows', () => {
  it('shows "—" for 0 words, no count on parts nor without words, and the comment and conflict marks', () => {
    renderBinder();
    const count = (title: string) => plain(row(title).querySelector('.om-bnode-count')?.textContent);
    expect([count('Manuscrit'), count('Partie'), count('Zéro'), count('Note')]).toEqual(['1 500', null, '—', null]);
    expect(within(row('Zéro')).getByText('2 commentaires').className).toBe('om-sr');
    expect(within(row('Zéro')).getByText('Conflit à résoudre').className).toBe('om-sr');
    expect(row('Partie').getAttribute('aria-expanded')).toBe('false');
    expect(row('Note').hasAttribute('aria-expanded')).toBe(false);
  });

  it('never drags, renames, deletes or selects a root', () => {
    const calls = renderBinder();
    const root = row('Manuscrit');
    expect([root.hasAttribute('draggable'), row('Zéro').getAttribute('draggable')]).toEqual([false, 'true']);
    fireEvent.keyDown(root, { key: 'F2' });
    fireEvent.doubleClick(root);
    expect(screen.queryByRole('textbox')).toBeNull();
    fireEvent.keyDown(root, { key: 'Delete' });
    expect(calls.onDelete).not.toHaveBeenCalled();
    fireEvent.click(row('Zéro'), { ctrlKey: true });
    fireEvent.click(root, { ctrlKey: true });
    expect(calls.onSelectionChange.mock.calls.map(([ids]) => ids)).toEqual([['z'], ['z']]);
    fireEvent.keyDown(row('Note'), { key: 'Delete' });
    expect(calls.onDelete).toHaveBeenCalledExactlyOnceWith('n');
  });

  it('a plain click while several rows are selected clears the selection and makes the row current', () => {
    const calls = renderBinder({ selection: ['z', 'n'] });
    expect(row('Zéro').className).toContain('om-bnode--active');
    fireEvent.click(row('Manuscrit'));
    expect(calls.onSelect).toHaveBeenCalledExactlyOnceWith('M');
    expect(calls.onSelectionChange).toHaveBeenCalledExactlyOnceWith([]);
  });

  it('Shift+click selects the displayed run from the anchor, roots left out', () => {
    const calls = renderBinder();
    fireEvent.click(row('Partie'));
    fireEvent.click(row('Note'), { shiftKey: true });
    fireEvent.click(row('Manuscrit'), { shiftKey: true });
    expect(calls.onSelectionChange.mock.calls.map(([ids]) => ids)).toEqual([['P', 'z', 'n'], ['P']]);
  });

  it('an empty tree shows the empty text and keeps the header', () => {
    render(<Binder project="Les Ombres" />);
    expect(screen.queryByRole('tree')).toBeNull();
    expect(screen.getByText('Aucun élément dans ce projet.')).toBeTruthy();
    expect(screen.getByText('Les Ombres')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Ajouter un élément' })).toBeTruthy();
  });
});

describe('Binder renaming', () => {
  it.each([
    ['a new title, committed by Enter then blur', '  Crépuscule ', 'Enter', [['z', 'Crépuscule']]],
    ['a new title, committed by leaving the field', 'Midi', 'blur', [['z', 'Midi']]],
    ['a blank title', '   ', 'Enter', []],
    ['the same title', 'Zéro', 'Enter', []],
    ['a cancelled edit', 'Midi', 'Escape', []],
  ])('%s', (_, typed, how, reported) => {
    const calls = renderBinder();
    fireEvent.keyDown(row('Zéro'), { key: 'F2' });
    const field = screen.getByRole('textbox', { name: /^Nouveau titre de «.Zéro.»$/ });
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: typed } });
    if (how === 'blur') act(() => field.blur());
    else fireEvent.keyDown(field, { key: how });
    fireEvent.blur(field);
    expect(calls.onRename.mock.calls).toEqual(reported);
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(document.activeElement === row('Zéro')).toBe(how !== 'blur');
    expect(live()).toBe(reported.length > 0 ? `Renommé en « ${reported[0]![1]} ».` : '');
  });

  it('keys typed in the field never reach the tree', () => {
    const calls = renderBinder();
    fireEvent.keyDown(row('Zéro'), { key: 'F2' });
    fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Delete' });
    fireEvent.keyDown(screen.getByRole('textbox'), { key: 'ArrowDown', altKey: true });
    expect([calls.onDelete.mock.calls.length, calls.onMove.mock.calls.length]).toEqual([0, 0]);
  });
});

describe('Binder keyboard moves', () => {
  it('a move into a collapsed parent expands it through onToggle and announces the place', () => {
    const calls = renderBinder();
    fireEvent.keyDown(row('Zéro'), { key: 'ArrowRight', altKey: true });
    expect(calls.onMove).toHaveBeenCalledExactlyOnceWith('z', { parentId: 'P', beforeId: null });
    expect(calls.onToggle).toHaveBeenCalledExactlyOnceWith('P', true);
    expect(live()).toBe('« Zéro » déplacé dans « Partie », position 2 sur 2.');
  });

  it.each([
    ['Alt+Up on the first sibling', 'Partie', 'ArrowUp'],
    ['Alt+Down on the last sibling', 'Note', 'ArrowDown'],
    ['Alt+Left on a child of a root', 'Zéro', 'ArrowLeft'],
  ])('%s is refused and announced', (_, title, key) => {
    const calls = renderBinder();
    fireEvent.keyDown(row(title), { key, altKey: true });
    expect(calls.onMove).not.toHaveBeenCalled();
    expect(live()).toBe(`Impossible de déplacer « ${title} » à cet endroit.`);
  });

  it('a destination refused by canMove is announced; a group goes to onMoveMany', () => {
    const onMoveMany = vi.fn();
    const calls = renderBinder({ canMove: (id) => id !== 'n', selection: ['z', 'n'], onMoveMany });
    fireEvent.keyDown(row('Zéro'), { key: 'ArrowUp', altKey: true });
    expect(live()).toBe('Impossible de déplacer ces 2 éléments à cet endroit.');
    cleanup();
    renderBinder({ selection: ['z', 'n'], onMoveMany });
    fireEvent.keyDown(row('Note'), { key: 'ArrowUp', altKey: true });
    expect(onMoveMany).toHaveBeenCalledExactlyOnceWith(['z', 'n'], { parentId: 'M', beforeId: 'P' });
    expect(calls.onMove).not.toHaveBeenCalled();
    expect(live()).toBe('2 éléments déplacés dans « Manuscrit ».');
  });
});

describe('Binder of many rows', () => {
  it('draws every row after the first ones, and End reaches the last', async () => {
    const scenes = Array.from({ length: 400 }, (_, i): BinderNode => ({ id: `s${i}`, title: `Scène ${i}`, type: 'scene' }));
    render(<Binder tree={[{ id: 'M', title: 'Manuscrit', type: 'manuscript', open: true, children: scenes }]} />);
    expect(await screen.findByText('Scène 399')).toBeTruthy();
    expect(screen.getAllByRole('treeitem')).toHaveLength(401);
    fireEvent.keyDown(row('Manuscrit'), { key: 'End' });
    expect(document.activeElement).toBe(row('Scène 399'));
  });
});
