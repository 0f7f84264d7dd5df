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

  it.each(['Enter', 'Escape'])('%s hands the focus to the row while the field is still in it', (key) => {
    renderBinder();
    fireEvent.keyDown(row('Zéro'), { key: 'F2' });
    const field = screen.getByRole('textbox');
    const item = field.closest('[role="treeitem"]');
    const left: { to: EventTarget | null; inPlace: boolean }[] = [];
    field.addEventListener('focusout', (event) => left.push({ to: event.relatedTarget, inPlace: field.isConnected }));
    fireEvent.change(field, { target: { value: 'Midi' } });
    fireEvent.keyDown(field, { key });
    expect(left).toEqual([{ to: item, inPlace: true }]);
    expect(document.activeElement).toBe(item);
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

describe('Binder of many rows', () => {
  // Happy-dom lays nothing out: rows of 32 px in a 320 px scrolling column, the tree scrolled by `scrolled`.
  const ROW = 32;
  let scrolled = 0;
  const box = (top: number, height: number) => ({ top, bottom: top + height, left: 0, right: 300, width: 300, height, x: 0, y: top, toJSON: () => ({}) }) as DOMRect;
  function renderLong() {
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.getAttribute('role') === 'treeitem' ? ROW : 0;
    });
    vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
      if (this.getAttribute('data-testid') === 'column') return box(0, 320);
      if (this.getAttribute('role') === 'tree') return box(-scrolled, 401 * ROW);
      return box(0, 0);
    });
    scrolled = 0;
    const scenes = Array.from({ length: 400 }, (_, i): BinderNode => ({ id: `s${i}`, title: `Scène ${i}`, type: 'scene' }));
    render(
      <div data-testid="column" style={{ overflowY: 'auto' }}>
        <Binder tree={[{ id: 'M', title: 'Manuscrit', type: 'manuscript', open: true, children: scenes }]} />
      </div>,
    );
  }
  const scrollTo = (top: number) =>
    act(() => {
      scrolled = top;
      screen.getByTestId('column').dispatchEvent(new Event('scroll'));
    });
  const gaps = () => [...document.querySelectorAll<HTMLElement>('.om-bgap')].reduce((sum, gap) => sum + parseFloat(gap.style.height), 0);
  afterEach(() => vi.restoreAllMocks());

  it('draws the rows near the view, keeps the full height with gaps, and tells each row its place', () => {
    renderLong();
    const drawn = screen.getAllByRole('treeitem');
    expect(drawn.length).toBeGreaterThan(10);
    expect(drawn.length).toBeLessThan(100);
    expect(gaps() + drawn.length * ROW).toBe(401 * ROW);
    // The list holds that height itself too, whatever rows are there while they are swapped.
    expect(screen.getByRole('tree').style.minHeight).toBe(`${401 * ROW}px`);
    expect(screen.queryByText('Scène 300')).toBeNull();
    expect([row('Manuscrit'), row('Scène 5')].map((r) => `${r.getAttribute('aria-level')} ${r.getAttribute('aria-posinset')}/${r.getAttribute('aria-setsize')}`)).toEqual(['1 1/1', '2 6/400']);

    scrollTo(300 * ROW);
    expect(row('Scène 300').getAttribute('aria-posinset')).toBe('301');
    expect(screen.queryByText('Scène 5')).toBeNull();
    expect(gaps() + screen.getAllByRole('treeitem').length * ROW).toBe(401 * ROW);
  });

  it('moves the focus across the edge of the drawn rows, and keeps the focused row drawn when scrolled away', () => {
    renderLong();
    const drawn = screen.getAllByRole('treeitem');
    const lastDrawn = drawn[drawn.length - 1]!;
    act(() => lastDrawn.focus());
    fireEvent.keyDown(lastDrawn, { key: 'ArrowDown' });
    const next = `s${Number(lastDrawn.dataset.id!.slice(1)) + 1}`;
    expect((document.activeElement as HTMLElement).dataset.id).toBe(next);

    fireEvent.keyDown(document.activeElement!, { key: 'End' });
    expect(document.activeElement).toBe(row('Scène 399'));
    scrollTo(0);
    expect(row('Manuscrit')).toBeTruthy();
    expect(document.activeElement).toBe(row('Scène 399'));
    expect(gaps() + screen.getAllByRole('treeitem').length * ROW).toBe(401 * ROW);

    fireEvent.keyDown(row('Scène 399'), { key: 'Home' });
    expect(document.activeElement).toBe(row('Manuscrit'));
  });
});
