import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EditorStatusBar, FocusBar, PomodoroTimer } from './bars';
import { parseClock } from './commands';
import { EditorToolbar } from './EditorToolbar';
import { FootnoteDialog } from './FootnoteDialog';
import { Manuscript } from './Manuscript';
import { ParagraphStyleMenu } from './ParagraphStyle';
import { SlashMenu } from './SlashMenu';

afterEach(cleanup);

describe('EditorToolbar', () => {
  it('a disabled command stays reachable, says it is coming, and emits nothing', () => {
    const onCommand = vi.fn();
    render(<EditorToolbar disabled={['highlight']} onCommand={onCommand} />);
    const button = screen.getByRole('button', { name: 'Surligner' });
    expect(button.hasAttribute('disabled')).toBe(false);
    expect(button.getAttribute('aria-disabled')).toBe('true');
    expect(button.title).toBe('Surligner (Bientôt)');
    fireEvent.click(button);
    expect(onCommand).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Gras' }));
    expect(onCommand).toHaveBeenCalledWith('bold');
  });

  it('shows the active toggles pressed and one-off actions without a pressed state', () => {
    render(<EditorToolbar active={['italic']} />);
    expect(screen.getByRole('button', { name: 'Italique' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByRole('button', { name: 'Gras' }).getAttribute('aria-pressed')).toBe('false');
    expect(screen.getByRole('button', { name: 'Annuler' }).hasAttribute('aria-pressed')).toBe(false);
  });

  it('names the shortcuts in the menus’ notation and the interface’s language', () => {
    render(<EditorToolbar />);
    expect(['Annuler', 'Rétablir', 'Commenter'].map((name) => screen.getByRole('button', { name }).title)).toEqual([
      'Annuler (Ctrl+Z)',
      'Rétablir (Maj+Ctrl+Z)',
      'Commenter (Ctrl+Alt+M)',
    ]);
  });

  it.each([
    ['without a style reads “Paragraphe”', undefined, 'Paragraphe'],
    ['with a style shows its name', 'quote' as const, 'Citation'],
  ])('without onParagraphStyle the paragraph button emits paragraphStyle; %s', (_, style, text) => {
    const onCommand = vi.fn();
    const { container } = render(<EditorToolbar paragraphStyle={style} onCommand={onCommand} />);
    const button = container.querySelector<HTMLButtonElement>('.om-etool-select')!;
    expect(button.textContent).toBe(text);
    expect(button.hasAttribute('aria-haspopup')).toBe(false);
    fireEvent.click(button);
    expect(onCommand).toHaveBeenCalledWith('paragraphStyle');
  });

  it('with onParagraphStyle the paragraph button opens the menu and reports the choice', () => {
    const onCommand = vi.fn();
    const onParagraphStyle = vi.fn();
    render(<EditorToolbar paragraphStyle="normal" onParagraphStyle={onParagraphStyle} onCommand={onCommand} />);
    const button = screen.getByRole('button', { name: /^Style de paragraphe\s:\sNormal$/ });
    fireEvent.click(button);
    expect(button.getAttribute('aria-expanded')).toBe('true');
    expect(document.activeElement?.textContent).toBe('Normal');
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Lettre ou document' }));
    expect(onParagraphStyle).toHaveBeenCalledWith('letter');
    expect(onCommand).not.toHaveBeenCalled();
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(button);
  });

  it('the compact toolbar has six buttons and no switch, whatever showRevisions says', () => {
    const { container } = render(<EditorToolbar compact showRevisions />);
    expect([...container.querySelectorAll('button')].map((b) => b.getAttribute('aria-label'))).toEqual([
      'Gras',
      'Italique',
      'Souligné',
      'Barré',
      'Commenter',
      'Citation',
    ]);
  });

  it('the revisions switch keeps its own state and reports; a given value wins', () => {
    const onRevisionsChange = vi.fn();
    const { rerender } = render(<EditorToolbar onRevisionsChange={onRevisionsChange} />);
    const toggle = () => screen.getByRole('button', { name: 'Révisions marquées' });
    fireEvent.click(toggle());
    expect(toggle().getAttribute('aria-pressed')).toBe('true');
    expect(onRevisionsChange).toHaveBeenLastCalledWith(true);
    rerender(<EditorToolbar revisions={false} onRevisionsChange={onRevisionsChange} />);
    fireEvent.click(toggle());
    expect(toggle().getAttribute('aria-pressed')).toBe('false');
    expect(onRevisionsChange).toHaveBeenLastCalledWith(true);
  });
});

describe('menus and dialog', () => {
  it('Escape in the style menu closes it and never reaches a parent', () => {
    const onClose = vi.fn();
    const parent = vi.fn((event: { key: string }) => event.key === 'Escape');
    document.addEventListener('keydown', parent);
    render(
      <div onKeyDown={parent}>
        <ParagraphStyleMenu value="quote" autoFocus onClose={onClose} />
      </div>,
    );
    expect(document.activeElement?.textContent).toBe('Citation');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
    expect(document.activeElement?.textContent).toBe('Lettre ou document');
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    document.removeEventListener('keydown', parent);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(parent.mock.results.some((result) => result.value === true)).toBe(false);
  });

  it('an empty slash menu has a status and no list box; a full one names its options', () => {
    const { container, rerender } = render(<SlashMenu id="sl" items={[]} />);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(container.querySelector('[id^="sl"]')).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('Aucun bloc ne correspond.');
    const onActiveChange = vi.fn();
    rerender(<SlashMenu id="sl" items={['quote', 'footnote']} active={1} onActiveChange={onActiveChange} />);
    const options = screen.getAllByRole('option');
    expect(options.map((o) => [o.id, o.getAttribute('aria-selected')])).toEqual([
      ['sl-0', 'false'],
      ['sl-1', 'true'],
    ]);
    const press = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    options[0]!.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    fireEvent.mouseEnter(options[0]!);
    expect(onActiveChange).toHaveBeenCalledWith(0);
  });

  it('a footnote of spaces cannot be submitted; a real one is trimmed and the field cleared', () => {
    const onSubmit = vi.fn();
    render(<FootnoteDialog onSubmit={onSubmit} />);
    const field = screen.getByLabelText('Texte de la note') as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: '   ' } });
    const insert = screen.getByRole('button', { name: 'Insérer la note' }) as HTMLButtonElement;
    expect(insert.disabled).toBe(true);
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: '  Voir Balzac. ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onSubmit).toHaveBeenCalledWith('Voir Balzac.');
    expect(field.value).toBe('');
  });
});

describe('bars and static views', () => {
  it.each([
    ['25:00', 25],
    ['7', 7],
    ['', 0],
    ['18:42', 18.7],
    ['x:30', 0.5],
  ])('parseClock(%j) = %d', (text, minutes) => {
    expect(parseClock(text)).toBeCloseTo(minutes, 10);
  });

  it('the pomodoro shows 12.5 elapsed minutes of 25 with 12:30 left', () => {
    render(<PomodoroTimer remaining="12:30" total={25} />);
    const bar = screen.getByRole('progressbar', { name: 'Temps écoulé' });
    expect(bar.getAttribute('aria-valuenow')).toBe('12.5');
    expect(bar.getAttribute('aria-valuemax')).toBe('25');
  });

  it.each([[undefined], [0]])('a focus bar with goal %s shows neither ring nor count', (goal) => {
    const { container } = render(<FocusBar goal={goal} today={300} />);
    expect(container.querySelector('.om-ring')).toBeNull();
    expect(container.textContent).not.toContain('300');
  });

  it('the focus bar pause button inverts its own state and reports it', () => {
    const onRunningChange = vi.fn();
    render(<FocusBar onRunningChange={onRunningChange} />);
    fireEvent.click(screen.getByRole('button', { name: 'Mettre en pause' }));
    expect(onRunningChange).toHaveBeenCalledWith(false);
    expect(screen.getByRole('button', { name: 'Reprendre' })).toBeTruthy();
  });

  it('the status bar shows the selection only when there is one', () => {
    const { container, rerender } = render(<EditorStatusBar wordsScene={1200} selection={0} />);
    expect(container.querySelector('strong')).toBeNull();
    rerender(<EditorStatusBar wordsScene={1200} selection={3} goal={0} />);
    expect(container.querySelector('strong')?.textContent).toBe('3');
    expect(container.querySelector('.om-statusbar-goal')).toBeNull();
  });

  it.each([
    [true, 'La nuit tombait était tombée.', 1, 1],
    [false, 'La nuit était tombée.', 0, 0],
  ])('a Manuscript with revisions %s', (revisions, text, adds, dels) => {
    const { container } = render(
      <Manuscript revisions={revisions} blocks={[{ t: 'p', c: [['La nuit '], ['tombait ', 'del'], ['était tombée', 'add'], ['.']] }]} />,
    );
    expect(container.querySelector('p')?.textContent).toBe(text);
    expect(container.querySelectorAll('ins.om-rev-add')).toHaveLength(adds);
    expect(container.querySelectorAll('del.om-rev-del')).toHaveLength(dels);
  });

  it.each([
    [true, ['Curseur de Lise Marchand']],
    [false, []],
  ])('co-authors’ carets stand at the end of their paragraph when presence is %s', (presence, names) => {
    const { container } = render(
      <Manuscript
        presence={presence}
        cursors={[{ block: 0, name: 'Lise Marchand', color: 'presence-2' }]}
        blocks={[{ t: 'p', c: [['Un.']] }, { t: 'quote', c: [['Deux.']] }]}
      />,
    );
    const carets = [...container.querySelectorAll('p:first-of-type .om-pcursor')];
    expect(carets.map((c) => c.getAttribute('aria-label'))).toEqual(names);
    if (presence) expect(carets[0]!.textContent).toBe('Lise');
    // The last block is a quotation: no blinking caret.
    expect(container.querySelector('.om-caret')).toBeNull();
  });

  it('a placeholder shows the prompt and nothing else', () => {
    const { container } = render(<Manuscript placeholder blocks={[{ t: 'p', c: [['Texte']] }]} />);
    expect(container.querySelector('.om-ms-ph')).not.toBeNull();
    expect(container.textContent).not.toContain('Texte');
    expect(container.querySelector('.om-ms-break')).toBeNull();
  });
});
