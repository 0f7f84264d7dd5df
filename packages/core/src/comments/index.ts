import { fail as failWith } from '../shared/errors';
// Comment threads of one text, kept in a document of their own
// ("comments:<docId>") so that a member who may comment but not edit writes
// there only. Anchors are stored encoded and never read here.
import * as Y from 'yjs';
import { newId } from '../ids/ids';
import { MapModel } from '../shared/map-model';
import { cleanMentions, finiteOr0, finiteOrNull, textOf } from '../shared/readers';

/** The longest message, in UTF-16 code units after trimming. */
export const COMMENT_MAX_LENGTH = 10_000;

export type ThreadKind = 'comment' | 'todo';

/** Both ends are encoded relative positions, in base64. */
export interface CommentAnchor {
  start: string;
  end: string;
}

/** The declared author: shown, never used for rights. */
export interface CommentAuthor {
  id: string;
  name: string;
}

export interface CommentMessage {
  id: string;
  author: CommentAuthor;
  text: string;
  mentions: string[];
  createdAt: number;
  editedAt: number | null;
}

export interface CommentThread {
  id: string;
  kind: ThreadKind;
  anchor: CommentAnchor;
  quote: string;
  author: CommentAuthor;
  createdAt: number;
  resolved: boolean;
  resolvedAt: number | null;
  done: boolean;
  messages: CommentMessage[];
}

export interface NewThread {
  kind: ThreadKind;
  anchor: CommentAnchor;
  quote: string;
  author: CommentAuthor;
  text: string;
  mentions?: readonly string[];
}

export type CommentErrorCode = 'invalid_kind' | 'invalid_text' | 'text_too_long' | 'not_found';

const fail: (code: CommentErrorCode) => never = failWith;

/** Document name of the comment threads of a text. */
export function commentsDocName(docId: string): string {
  return 'comments:' + docId;
}


function readAuthor(value: unknown): CommentAuthor {
  const record = value !== null && typeof value === 'object' ? (value as Record<string, unknown>) : {};
  return { id: textOf(record.id), name: textOf(record.name) };
}

function readAnchor(value: unknown): CommentAnchor {
  const record = value !== null && typeof value === 'object' ? (value as Record<string, unknown>) : {};
  return { start: textOf(record.start), end: textOf(record.end) };
}

function readMessage(map: Y.Map<unknown>): CommentMessage {
  return {
    id: textOf(map.get('id')),
    author: readAuthor(map.get('author')),
    text: textOf(map.get('text')),
    mentions: cleanMentions(map.get('mentions')),
    createdAt: finiteOr0(map.get('createdAt')),
    editedAt: finiteOrNull(map.get('editedAt')),
  };
}

function messageMaps(thread: Y.Map<unknown>): Y.Map<unknown>[] {
  const messages = thread.get('messages');
  if (!(messages instanceof Y.Array)) return [];
  return messages.toArray().filter((item): item is Y.Map<unknown> => item instanceof Y.Map);
}

function readThread(id: string, map: Y.Map<unknown>): CommentThread {
  const [first, ...replies] = messageMaps(map).map(readMessage);
  // The opening message stays first; replies by time, ties in array order
  // (the same on every device).
  const ordered = replies
    .map((message, i) => ({ message, i }))
    .sort((a, b) => a.message.createdAt - b.message.createdAt || a.i - b.i)
    .map(({ message }) => message);
  return {
    id,
    kind: map.get('kind') === 'todo' ? 'todo' : 'comment',
    anchor: readAnchor(map.get('anchor')),
    quote: textOf(map.get('quote')),
    author: readAuthor(map.get('author')),
    createdAt: finiteOr0(map.get('createdAt')),
    resolved: map.get('resolved') === true,
    resolvedAt: finiteOrNull(map.get('resolvedAt')),
    done: map.get('done') === true,
    messages: first ? [first, ...ordered] : [],
  };
}

function checkText(value: unknown): string {
  const trimmed = typeof value === 'string' ? value.trim() : '';
  if (trimmed === '') fail('invalid_text');
  if (trimmed.length > COMMENT_MAX_LENGTH) fail('text_too_long');
  return trimmed;
}

function messageMap(id: string, author: CommentAuthor, body: string, mentions: unknown, now: number): Y.Map<unknown> {
  const map = new Y.Map<unknown>();
  map.set('id', id);
  map.set('author', { id: textOf(author?.id), name: textOf(author?.name) });
  map.set('text', body);
  map.set('mentions', cleanMentions(mentions));
  map.set('createdAt', now);
  map.set('editedAt', null);
  return map;
}

/** A copy of a replicated value: nested maps and arrays recreated, plain values as they are. */
function deepCopy(value: unknown): unknown {
  if (value instanceof Y.Map) {
    const copy = new Y.Map<unknown>();
    value.forEach((item, key) => copy.set(key, deepCopy(item)));
    return copy;
  }
  if (value instanceof Y.Array) {
    const copy = new Y.Array<unknown>();
    copy.push(value.toArray().map(deepCopy));
    return copy;
  }
  return value;
}

export class CommentsDoc extends MapModel {
  private readonly map: Y.Map<unknown>;

  constructor(doc: Y.Doc) {
    super(doc, [doc.getMap('threads')]);
    this.map = doc.getMap('threads');
  }

  private threadMap(id: string): Y.Map<unknown> {
    const map = typeof id === 'string' ? this.map.get(id) : undefined;
    if (!(map instanceof Y.Map)) fail('not_found');
    return map;
  }

  /** All threads, oldest first (then by identifier); only resolved or only open ones when asked. */
  threads(options: { resolved?: boolean } = {}): CommentThread[] {
    const out: CommentThread[] = [];
    this.map.forEach((value, key) => {
      if (!(value instanceof Y.Map)) return;
      const thread = readThread(key, value);
      if (options?.resolved === undefined || thread.resolved === options.resolved) out.push(thread);
    });
    return out.sort((a, b) => a.createdAt - b.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  }

  thread(id: string): CommentThread | undefined {
    const map = this.map.get(id);
    return map instanceof Y.Map ? readThread(id, map) : undefined;
  }

  add(input: NewThread): string {
    if (input.kind !== 'comment' && input.kind !== 'todo') fail('invalid_kind');
    const body = checkText(input.text);
    const now = Date.now();
    const id = newId(now);
    const messageId = newId(now);
    const author = { id: textOf(input.author?.id), name: textOf(input.author?.name) };
    this.write(() => {
      const thread = new Y.Map<unknown>();
      thread.set('kind', input.kind);
      thread.set('anchor', readAnchor(input.anchor));
      thread.set('quote', input.quote);
      thread.set('author', author);
      thread.set('createdAt', now);
      thread.set('resolved', false);
      thread.set('resolvedAt', null);
      thread.set('done', false);
      const messages = new Y.Array<unknown>();
      messages.push([messageMap(messageId, author, body, input.mentions, now)]);
      thread.set('messages', messages);
      this.map.set(id, thread);
    });
    return id;
  }

  reply(threadId: string, author: CommentAuthor, body: string, mentions?: readonly string[]): string {
    const thread = this.threadMap(threadId);
    const checked = checkText(body);
    const now = Date.now();
    const id = newId(now);
    this.write(() => {
      let messages = thread.get('messages');
      if (!(messages instanceof Y.Array)) {
        messages = new Y.Array<unknown>();
        thread.set('messages', messages);
      }
      (messages as Y.Array<unknown>).push([messageMap(id, author, checked, mentions, now)]);
    });
    return id;
  }

  private message(thread: Y.Map<unknown>, messageId: string): Y.Map<unknown> {
    const message = messageMaps(thread).find((map) => map.get('id') === messageId);
    if (!message) fail('not_found');
    return message;
  }

  editMessage(threadId: string, messageId: string, body: string): void {
    const message = this.message(this.threadMap(threadId), messageId);
    const checked = checkText(body);
    if (message.get('text') === checked) return;
    this.write(() => {
      message.set('text', checked);
      message.set('editedAt', Date.now());
    });
  }

  /** Deleting the opening message deletes the whole thread. */
  deleteMessage(threadId: string, messageId: string): void {
    const thread = this.threadMap(threadId);
    const message = this.message(thread, messageId);
    const messages = thread.get('messages') as Y.Array<unknown>;
    this.write(() => {
      if (messageMaps(thread)[0] === message) {
        this.map.delete(threadId);
        return;
      }
      const at = messages.toArray().indexOf(message);
      messages.delete(at, 1);
    });
  }

  setResolved(threadId: string, resolved: boolean): void {
    const thread = this.threadMap(threadId);
    if ((thread.get('resolved') === true) === resolved) return;
    this.write(() => {
      thread.set('resolved', resolved);
      thread.set('resolvedAt', resolved ? Date.now() : null);
    });
  }

  setDone(threadId: string, done: boolean): void {
    const thread = this.threadMap(threadId);
    if ((thread.get('done') === true) === done) return;
    this.write(() => thread.set('done', done));
  }

  setAnchor(threadId: string, anchor: CommentAnchor): void {
    const thread = this.threadMap(threadId);
    this.write(() => thread.set('anchor', readAnchor(anchor)));
  }

  /**
   * Moves a thread, with every key it holds, to another text's comments:
   * written there first, then removed here, in two transactions.
   */
  moveThread(threadId: string, target: CommentsDoc, anchor: CommentAnchor): void {
    if (target === this) return this.setAnchor(threadId, anchor);
    this.moveThreads([[threadId, anchor]], target);
  }

  /**
   * Moves several threads as `moveThread` moves one, all written there in one
   * transaction, then all removed here in a second: a failure in between
   * leaves copies, never a loss. Every thread must exist here, else nothing
   * is written (`not_found`).
   */
  moveThreads(moves: ReadonlyArray<readonly [threadId: string, anchor: CommentAnchor]>, target: CommentsDoc): void {
    const copies = moves.map(([threadId, anchor]) => {
      const copy = deepCopy(this.threadMap(threadId)) as Y.Map<unknown>;
      copy.set('anchor', readAnchor(anchor));
      return [threadId, copy] as const;
    });
    if (copies.length === 0) return;
    target.write(() => {
      for (const [threadId, copy] of copies) target.map.set(threadId, copy);
    });
    this.write(() => {
      for (const [threadId] of copies) this.map.delete(threadId);
    });
  }
}

/** Relocated anchors: an anchor of the source text to its equivalent in the receiving text. */
export type RelocatedAnchors = ReadonlyMap<string, string>;

/**
 * Carries threads along after text moved from `from`'s text to `to`'s: a
 * thread whose start moved goes over; one cut by a split (only its end moved)
 * stays and ends at `sourceEnd`. Answers the number of threads moved.
 */
export function relocateThreads(
  from: CommentsDoc,
  to: CommentsDoc,
  relocated: RelocatedAnchors,
  sourceEnd: string | null,
): number {
  const moves: Array<[string, CommentAnchor]> = [];
  for (const thread of from.threads()) {
    const start = relocated.get(thread.anchor.start);
    const end = relocated.get(thread.anchor.end);
    if (start !== undefined) {
      moves.push([thread.id, { start, end: end ?? start }]);
    } else if (end !== undefined && sourceEnd !== null) {
      from.setAnchor(thread.id, { start: thread.anchor.start, end: sourceEnd });
    }
  }
  // Together: one write in each document, whatever the number of threads.
  if (to === from) for (const [threadId, anchor] of moves) from.setAnchor(threadId, anchor);
  else from.moveThreads(moves, to);
  return moves.length;
}
