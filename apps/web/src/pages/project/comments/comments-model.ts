// The comment threads of a text as the comments panel shows them, the people
// they name and the "@" mentions of members inside their messages.
import type { CommentAuthor, CommentThread } from '@ombrail/core';
import type { CommentItem } from '@ombrail/ui';

/** The displayed name of a declared author of one thread or message. */
export type WhoOf = (declared: CommentAuthor, itemId: string) => string;

const declaredName: WhoOf = (declared) => declared.name;

/** The panel's items: each thread's first message, its replies under it. */
export function toCommentItems(
  threads: readonly CommentThread[],
  activeId: string | null | undefined,
  relative: (at: number) => string,
  who: WhoOf = declaredName,
): CommentItem[] {
  return threads.map((thread) => {
    const [first, ...rest] = thread.messages;
    return {
      id: thread.id,
      who: first ? who(first.author, first.id) : who(thread.author, thread.id),
      when: relative(first ? first.createdAt : thread.createdAt),
      quote: thread.quote,
      text: first?.text ?? '',
      replies: rest.map((message) => ({ who: who(message.author, message.id), when: relative(message.createdAt), text: message.text })),
      todo: thread.kind === 'todo',
      done: thread.done,
      resolved: thread.resolved,
      active: thread.id === activeId,
    };
  });
}

/** The times `toCommentItems` shows, so a list can tell when one of them reads differently. */
export function shownTimes(threads: readonly CommentThread[]): number[] {
  return threads.flatMap((thread) => (thread.messages.length > 0 ? thread.messages.map((message) => message.createdAt) : [thread.createdAt]));
}

/** Me, then every author of the threads and their messages: once per id, the last name met kept. */
export function threadPeople(threads: readonly CommentThread[], me: CommentAuthor): CommentAuthor[] {
  const people = new Map<string, string>();
  const meet = ({ id, name }: CommentAuthor) => {
    // A map keeps the place of the first insertion when a key is set again.
    if (id !== '') people.set(id, name);
  };
  meet(me);
  for (const thread of threads) {
    meet(thread.author);
    for (const message of thread.messages) meet(message.author);
  }
  return [...people].map(([id, name]) => ({ id, name }));
}

const WORD_CHARACTER = /^[\p{L}\p{N}\p{M}]/u;

/**
 * The ids of the people a text mentions as "@" and their exact name, each
 * once, in order of first mention. At each "@" the longest name wins, and a
 * name counts only where it ends the text or is followed by a character that
 * cannot continue a word: "@Annette" does not mention Anne.
 */
export function mentionIds(text: string, people: readonly CommentAuthor[]): string[] {
  const named = people.filter((person) => person.name !== '');
  if (named.length === 0) return [];
  const ids: string[] = [];
  let at = text.indexOf('@');
  while (at !== -1) {
    const start = at + 1;
    let found: CommentAuthor | undefined;
    for (const person of named) {
      const end = start + person.name.length;
      if (found && person.name.length <= found.name.length) continue;
      if (!text.startsWith(person.name, start)) continue;
      if (end < text.length && WORD_CHARACTER.test(text.slice(end, end + 2))) continue;
      found = person;
    }
    if (found && !ids.includes(found.id)) ids.push(found.id);
    at = text.indexOf('@', found ? start + found.name.length : start);
  }
  return ids;
}

/** The threads not resolved. */
export function openThreads(threads: readonly CommentThread[]): number {
  return threads.reduce((count, thread) => (thread.resolved ? count : count + 1), 0);
}

/** The most characters a member query may have after its "@". */
export const MENTION_QUERY_MAX = 40;

const QUERY_AT_CARET = new RegExp(`(?:^|\\s)@([^\\s@]{0,${MENTION_QUERY_MAX}})$`, 'u');

export interface MentionQuery {
  /** Position of the "@" in the text. */
  at: number;
  query: string;
}

/** The member query typed just before the caret, or null: "@" at the start or after a space, then the query. */
export function mentionQuery(text: string, caret: number): MentionQuery | null {
  const before = text.slice(0, caret);
  const match = QUERY_AT_CARET.exec(before);
  if (!match) return null;
  const query = match[1]!;
  return { at: before.length - query.length - 1, query };
}
