import type { CommentAuthor, CommentMessage, CommentThread } from '@ombrail/core';
import { describe, expect, it } from 'vitest';
import { mentionIds, mentionQuery, openThreads, threadPeople, toCommentItems } from './comments-model';

const message = (id: string, author: CommentAuthor, text: string, createdAt: number): CommentMessage => ({
  id,
  author,
  text,
  mentions: [],
  createdAt,
  editedAt: null,
});

const thread = (id: string, author: CommentAuthor, messages: CommentMessage[], extra: Partial<CommentThread> = {}): CommentThread => ({
  id,
  kind: 'comment',
  anchor: { start: 's', end: 'e' },
  quote: `passage ${id}`,
  author,
  createdAt: 1,
  resolved: false,
  resolvedAt: null,
  done: false,
  messages,
  ...extra,
});

const ana = { id: 'u1', name: 'Ana' };
const bo = { id: 'u2', name: 'Bo' };

describe('mentionIds', () => {
  const anne = { id: 'anne', name: 'Anne' };
  const anneMartin = { id: 'am', name: 'Anne Martin' };
  const people = [anne, anneMartin, { id: 'nameless', name: '' }, { id: 'eve', name: 'Ève' }];
  it.each<[string, string[]]>([
    ['Vu avec @Anne Martin hier', ['am']],
    ['@Anne Martin', ['am']],
    ['@Anne Martine a relu', ['anne']],
    ['@Annette a relu', []],
    ['@Anne, tu relis ?', ['anne']],
    ['@Anne.', ['anne']],
    ['@Anne’s', ['anne']],
    ['@Anne2', []],
    ['@Ève\u0301', []],
    ['@Ève et @Anne puis @Ève encore, @Anne Martin', ['eve', 'anne', 'am']],
    ['@ Anne, @anne, Anne', []],
    ['mail@Anne', ['anne']],
    ['@@Anne', ['anne']],
    ['@ tout seul', []],
  ])('%j', (text, ids) => {
    expect(mentionIds(text, people)).toEqual(ids);
  });

  it('ignores a person without a name even where the text would fit', () => {
    expect(mentionIds('@ et @', [{ id: 'x', name: '' }])).toEqual([]);
  });
});

describe('mentionQuery', () => {
  const long = 'x'.repeat(40);
  it.each<[string, string, number | undefined, ReturnType<typeof mentionQuery>]>([
    ['an e-mail address', 'écrire à a@b', undefined, null],
    ['at the start', '@', undefined, { at: 0, query: '' }],
    ['at the start with a query', '@An', undefined, { at: 0, query: 'An' }],
    ['after a space', 'Merci @Ann', undefined, { at: 6, query: 'Ann' }],
    ['after a line break', 'Merci\n@Ann', undefined, { at: 6, query: 'Ann' }],
    ['with the caret inside the text', 'Merci @Ann pour tout', 10, { at: 6, query: 'Ann' }],
    ['with a space after the query', 'Merci @Ann ', undefined, null],
    ['40 characters', `@${long}`, undefined, { at: 0, query: long }],
    ['41 characters', `@${long}y`, undefined, null],
    ['a second "@"', 'Merci @A@', undefined, null],
  ])('%s', (_name, text, caret, expected) => {
    expect(mentionQuery(text, caret ?? text.length)).toEqual(expected);
  });
});

describe('threadPeople', () => {
  it('puts me first, then authors in order of first appearance, the last name met winning', () => {
    const cy = { id: 'u3', name: 'Cy' };
    const threads = [
      thread('t1', bo, [message('m1', bo, 'a', 1), message('m2', cy, 'b', 2)]),
      thread('t2', { id: 'u1', name: 'Ana Ancienne' }, [message('m3', { id: 'u2', name: 'Bo Nouveau' }, 'c', 3)]),
      thread('t3', { id: '', name: '' }, []),
    ];
    expect(threadPeople(threads, ana)).toEqual([
      { id: 'u1', name: 'Ana Ancienne' },
      { id: 'u2', name: 'Bo Nouveau' },
      { id: 'u3', name: 'Cy' },
    ]);
    expect(threadPeople([], ana)).toEqual([ana]);
  });
});

describe('toCommentItems and openThreads', () => {
  const threads = [
    thread('t1', ana, [message('m1', ana, 'Pourquoi ?', 10), message('m2', bo, 'Parce que.', 20)], { kind: 'todo', done: true }),
    thread('t2', bo, [], { createdAt: 5, resolved: true, resolvedAt: 6 }),
  ];

  it('shows the first message with its replies, and the thread itself when it has none', () => {
    const who = (declared: CommentAuthor, itemId: string) => `${declared.name}#${itemId}`;
    expect(toCommentItems(threads, 't1', (at) => `t=${at}`, who)).toEqual([
      {
        id: 't1',
        who: 'Ana#m1',
        when: 't=10',
        quote: 'passage t1',
        text: 'Pourquoi ?',
        replies: [{ who: 'Bo#m2', when: 't=20', text: 'Parce que.' }],
        todo: true,
        done: true,
        resolved: false,
        active: true,
      },
      { id: 't2', who: 'Bo#t2', when: 't=5', quote: 'passage t2', text: '', replies: [], todo: false, done: false, resolved: true, active: false },
    ]);
    expect(toCommentItems(threads, null, String).map((item) => item.who)).toEqual(['Ana', 'Bo']);
  });

  it('counts the threads not resolved', () => {
    expect(openThreads(threads)).toBe(1);
    expect(openThreads([])).toBe(0);
  });
});
