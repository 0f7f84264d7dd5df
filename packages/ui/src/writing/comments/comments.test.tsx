import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CommentsPanel } from './CommentsPanel';
import { CommentThread } from './CommentThread';
import { mentionParts } from './mentions';
import { filterComments, type CommentFilter, type CommentItem } from './types';

afterEach(cleanup);

describe('mentionParts', () => {
  const cases: [string, string, string[], ReturnType<typeof mentionParts>][] = [
    ['the longer of two names wins', 'Vu @Anne-Marie et @Anne.', ['Anne', 'Anne-Marie'], [
      { text: 'Vu ' }, { text: '@Anne-Marie', mention: true }, { text: ' et ' }, { text: '@Anne', mention: true }, { text: '.' },
    ]],
    ['an unknown name stays plain', 'Merci @Paul', ['Anne'], [{ text: 'Merci @Paul' }]],
    ['no names: one part', 'Merci @Anne', [], [{ text: 'Merci @Anne' }]],
    ['an empty text is one empty part', '', ['Anne'], [{ text: '' }]],
    ['empty names are dropped', '@ et @', ['', 'Anne'], [{ text: '@ et @' }]],
    ['names are text, not patterns', '@A. (B) et @AB (B)', ['A. (B)'], [
      { text: '@A. (B)', mention: true }, { text: ' et @AB (B)' },
    ]],
    ['"@" at the very end', 'Pour @Anne @', ['Anne'], [{ text: 'Pour ' }, { text: '@Anne', mention: true }, { text: ' @' }]],
    ['no boundary needed after the name, mentions side by side', '@Anne@Lou!', ['Lou', 'Anne'], [
      { text: '@Anne', mention: true }, { text: '@Lou', mention: true }, { text: '!' },
    ]],
    ['a name cut short by the end of the text', 'Merci @Ann', ['Anne', 'An'], [{ text: 'Merci ' }, { text: '@An', mention: true }, { text: 'n' }]],
    ['a doubled "@" mentions after the second', '@@Lou', ['Lou'], [{ text: '@' }, { text: '@Lou', mention: true }]],
  ];
  it.each(cases)('%s', (_, text, names, parts) => {
    expect(mentionParts(text, names)).toEqual(parts);
  });

  it('leaves the caller’s list of names in its order', () => {
    const names = ['Anne', 'Anne-Marie'];
    mentionParts('@Anne-Marie', names);
    expect(names).toEqual(['Anne', 'Anne-Marie']);
  });
});

const thread = (id: string, extra: Partial<CommentItem> = {}): CommentItem => ({ id, who: 'Anne', when: 'hier', text: `texte ${id}`, replies: [], ...extra });

describe('filters', () => {
  const all = [
    thread('plain'),
    thread('todo', { todo: true }),
    thread('todo-done', { todo: true, done: true }),
    thread('resolved', { resolved: true }),
    thread('resolved-todo', { resolved: true, todo: true }),
  ];
  const cases: [CommentFilter, string[]][] = [
    ['open', ['plain', 'todo', 'todo-done']],
    ['todo', ['todo', 'todo-done']],
    ['resolved', ['resolved', 'resolved-todo']],
  ];
  it.each(cases)('%s keeps %j in their order', (filter, ids) => {
    expect(filterComments(all, filter).map((c) => c.id)).toEqual(ids);
  });

  it('the panel counts what it shows, switches on a chip and says when a filter is empty', () => {
    const onFilterChange = vi.fn();
    render(<CommentsPanel comments={[thread('a'), thread('b', { resolved: true })]} onFilterChange={onFilterChange} />);
    expect(screen.getByRole('heading').textContent).toBe('Commentaires · 1');
    fireEvent.click(screen.getByRole('button', { name: 'À faire' }));
    expect(onFilterChange).toHaveBeenCalledWith('todo');
    expect(screen.getByRole('heading').textContent).toBe('Commentaires · 0');
    expect(screen.getByText('Rien à faire.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'À faire' }).getAttribute('aria-pressed')).toBe('true');
  });
});

describe('CommentThread', () => {
  it('without the right to resolve: no resolve, reopen or done box, but the to-do badge stays', () => {
    const { rerender } = render(<CommentThread c={thread('t', { todo: true })} canResolve={false} onToggleDone={() => {}} />);
    const check = () => ({
      resolve: screen.queryByRole('button', { name: 'Résoudre' }),
      reopen: screen.queryByRole('button', { name: 'Rouvrir' }),
      box: screen.queryByRole('checkbox'),
    });
    expect(check()).toEqual({ resolve: null, reopen: null, box: null });
    expect(screen.getByText('À faire')).toBeTruthy();
    rerender(<CommentThread c={thread('t', { todo: true, resolved: true, done: true })} canResolve={false} onToggleDone={() => {}} />);
    expect(check()).toEqual({ resolve: null, reopen: null, box: null });
    expect(screen.getByText('Fait')).toBeTruthy();
  });

  it('with the right: the done box reports the new state and resolve its press', () => {
    const onToggleDone = vi.fn();
    const onResolve = vi.fn();
    render(<CommentThread c={thread('t', { todo: true })} onToggleDone={onToggleDone} onResolve={onResolve} />);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Marquer comme fait' }));
    fireEvent.click(screen.getByRole('button', { name: 'Résoudre' }));
    expect(onToggleDone).toHaveBeenCalledWith(true);
    expect(onResolve).toHaveBeenCalledTimes(1);
  });

  it('the reply link opens the form and focuses its field; a reply is sent trimmed, a blank one not at all', () => {
    const onReply = vi.fn();
    render(<CommentThread c={thread('t')} onReply={onReply} maxLength={500} />);
    expect(screen.queryByRole('textbox')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Répondre' }));
    const field = screen.getByRole('textbox', { name: 'Répondre' }) as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    expect(field.maxLength).toBe(500);
    const send = () => fireEvent.submit(field.form!);
    fireEvent.change(field, { target: { value: '   ' } });
    send();
    expect(onReply).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: '  Oui, @Lou  ' } });
    send();
    expect(onReply).toHaveBeenCalledWith('Oui, @Lou');
    expect(field.value).toBe('');
  });

  it('an active thread shows its form; a thread without the right to reply never does', () => {
    const { rerender } = render(<CommentThread c={thread('t', { active: true })} />);
    expect(screen.getByRole('textbox')).toBeTruthy();
    expect(screen.getByRole('article').getAttribute('aria-current')).toBe('true');
    rerender(<CommentThread c={thread('t', { active: true })} canReply={false} />);
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Répondre' })).toBeNull();
  });

  it('shows other people’s words as text: markup creates no element, mentions are bold', () => {
    const hostile = '<img src=x onerror=alert(1)>';
    const { container } = render(
      <CommentThread
        c={thread('t', { who: hostile, text: `${hostile} @Lou`, quote: hostile, replies: [{ who: hostile, when: 'hier', text: hostile }] })}
        people={[{ name: 'Lou', color: 'presence-2' }]}
      />,
    );
    expect(container.querySelector('img')).toBeNull();
    expect(container.textContent).toContain(hostile);
    expect(container.querySelector('strong.om-mention')?.textContent).toBe('@Lou');
  });

  it('the panel binds each thread’s callbacks to its id and asks canResolve per thread', () => {
    const onResolve = vi.fn();
    render(<CommentsPanel comments={[thread('a'), thread('b')]} canResolve={(id) => id === 'b'} onResolve={onResolve} />);
    const buttons = screen.getAllByRole('button', { name: 'Résoudre' });
    expect(buttons).toHaveLength(1);
    fireEvent.click(buttons[0]!);
    expect(onResolve).toHaveBeenCalledWith('b');
  });
});
