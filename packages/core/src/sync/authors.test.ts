import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { CommentsDoc } from '../comments';
import {
  applyAllWithAuthorCheck,
  applyWithAuthorCheck,
  createAuthorLedger,
  displayAuthor,
  isReservedViolation,
  localRevisionCreations,
  localThreadCreations,
  threadAndMessageIds,
  type AuthorFinding,
} from './authors';
import type { MemberBrief } from './presence';

const A = { id: 'A', name: 'Anne' };
const B = { id: 'B', name: 'Bruno' };
const anchor = { start: 's', end: 'e' };

/** A writer's replica, whose changes are handed to a reader as updates. */
function pair() {
  const writer = new Y.Doc();
  const reader = new Y.Doc();
  const pending: Uint8Array[] = [];
  writer.on('update', (u: Uint8Array) => pending.push(u));
  return {
    writer,
    reader,
    take: () => pending.splice(0),
    sync: () => pending.splice(0).forEach((u) => Y.applyUpdate(reader, u)),
  };
}

const pick = (findings: AuthorFinding[]) => findings.map(({ kind, declaredId, actualId, check }) => ({ kind, declaredId, actualId, check }));

describe('comment authors', () => {
  it('finds a thread declared by another member, and a reply only for the reply', () => {
    const { writer, reader, take } = pair();
    const comments = new CommentsDoc(writer);
    const threadId = comments.add({ kind: 'comment', anchor, quote: 'q', author: B, text: 'hello' });
    expect(pick(applyAllWithAuthorCheck(reader, take().map((update) => ({ update, actualUserId: 'A' })), 'remote'))).toEqual([
      { kind: 'thread', declaredId: 'B', actualId: 'A', check: 'mismatch' },
      { kind: 'message', declaredId: 'B', actualId: 'A', check: 'mismatch' },
    ]);
    comments.reply(threadId, A, 'reply');
    const found = applyAllWithAuthorCheck(reader, take().map((update) => ({ update, actualUserId: 'A' })), 'remote');
    expect(pick(found)).toEqual([{ kind: 'message', declaredId: 'A', actualId: 'A', check: 'verified' }]);
  });

  it('gives one state finding for a thread resolved and one of its messages deleted, declared by that message', () => {
    const { writer, reader, take, sync } = pair();
    const comments = new CommentsDoc(writer);
    const threadId = comments.add({ kind: 'comment', anchor, quote: 'q', author: B, text: 'first' });
    const replyId = comments.reply(threadId, B, 'second');
    sync();
    writer.transact(() => {
      comments.deleteMessage(threadId, replyId);
      comments.setResolved(threadId, true);
    });
    const found = applyAllWithAuthorCheck(reader, take().map((update) => ({ update, actualUserId: 'A' })), 'remote');
    expect(found).toEqual([{ kind: 'thread-state', id: `${threadId}#state`, declaredId: 'B', actualId: 'A', check: 'mismatch' }]);
    expect(['owner', 'coauthor', 'editor', 'beta_reader', 'viewer', null].map((role) => isReservedViolation(found[0]!, role as never))).toEqual([
      false,
      false,
      true,
      true,
      true,
      true,
    ]);
  });

  it('checks runs of authors apart: A, A in one transaction, null without findings, then B', () => {
    const { writer, reader, take } = pair();
    const comments = new CommentsDoc(writer);
    comments.add({ kind: 'comment', anchor, quote: 'q', author: A, text: '1' });
    comments.add({ kind: 'comment', anchor, quote: 'q', author: A, text: '2' });
    comments.add({ kind: 'comment', anchor, quote: 'q', author: B, text: '3' });
    comments.add({ kind: 'comment', anchor, quote: 'q', author: A, text: '4' });
    const [u1, u2, u3, u4] = take() as [Uint8Array, Uint8Array, Uint8Array, Uint8Array];
    let transactions = 0;
    reader.on('afterTransaction', () => transactions++);
    const found = applyAllWithAuthorCheck(
      reader,
      [
        { update: u1, actualUserId: 'A' },
        { update: u2, actualUserId: 'A' },
        { update: u3, actualUserId: null },
        { update: u4, actualUserId: 'B' },
      ],
      'remote',
    );
    expect(transactions).toBe(3);
    expect(found.map((f) => `${f.kind}:${f.actualId}:${f.check}`)).toEqual([
      'thread:A:verified',
      'message:A:verified',
      'thread:A:verified',
      'message:A:verified',
      'thread:B:mismatch',
      'message:B:mismatch',
    ]);
  });

  it('finds unknown authors when the server names none', () => {
    const { writer, reader, take } = pair();
    new CommentsDoc(writer).add({ kind: 'comment', anchor, quote: 'q', author: B, text: 'x' });
    const found = applyWithAuthorCheck(reader, Y.mergeUpdates(take()), null, 'remote');
    expect(found.map((f) => [f.kind, f.declaredId, f.actualId, f.check])).toEqual([
      ['thread', 'B', null, 'unknown'],
      ['message', 'B', null, 'unknown'],
    ]);
  });

  it('tells this account its own new threads and messages once', () => {
    const doc = new Y.Doc();
    const comments = new CommentsDoc(doc);
    const known = threadAndMessageIds(doc);
    comments.add({ kind: 'comment', anchor, quote: 'q', author: A, text: 'x' });
    comments.add({ kind: 'comment', anchor, quote: 'q', author: B, text: 'y' });
    expect(localThreadCreations(doc, known, 'A').map((f) => f.kind)).toEqual(['thread', 'message']);
    expect(localThreadCreations(doc, known, 'A')).toEqual([]);
    expect(known.size).toBe(4);
  });
});

describe('revision authors', () => {
  function textPair() {
    const p = pair();
    const text = new Y.XmlText();
    const paragraph = new Y.XmlElement('paragraph');
    paragraph.insert(0, [text]);
    p.writer.getXmlFragment('content').insert(0, [paragraph]);
    text.insert(0, 'plain ');
    p.sync();
    return { ...p, text };
  }

  it('finds a revision declared by another member, and its acceptance by a proofreader as a review violation', () => {
    const { reader, take, text } = textPair();
    text.insert(6, 'added', { insertion: { id: 'r1', authorId: 'B' } });
    expect(pick(applyAllWithAuthorCheck(reader, take().map((update) => ({ update, actualUserId: 'B' })), 'remote'))).toEqual([
      { kind: 'insertion', declaredId: 'B', actualId: 'B', check: 'verified' },
    ]);
    text.format(6, 5, { insertion: null });
    const found = applyAllWithAuthorCheck(reader, take().map((update) => ({ update, actualUserId: 'A' })), 'remote');
    expect(found).toEqual([{ kind: 'insertion', id: 'r1#review', declaredId: 'B', actualId: 'A', check: 'mismatch' }]);
    expect(isReservedViolation(found[0]!, 'editor')).toBe(true);
    expect(isReservedViolation(found[0]!, 'coauthor')).toBe(false);
  });

  it('finds erased revisions through a deletion, and reads no revisions for a run that neither formats nor deletes', () => {
    const { reader, take, sync, text } = textPair();
    text.insert(6, 'gone', { deletion: { id: 'd1', authorId: 'A' } });
    sync();
    text.delete(6, 4);
    expect(applyAllWithAuthorCheck(reader, take().map((update) => ({ update, actualUserId: 'A' })), 'remote').map((f) => [f.id, f.check])).toEqual([
      ['d1#review', 'verified'],
    ]);
    text.insert(0, 'more ');
    expect(applyAllWithAuthorCheck(reader, take().map((update) => ({ update, actualUserId: 'B' })), 'remote')).toEqual([]);
  });

  it('finds this account’s own revisions in a local update', () => {
    const doc = new Y.Doc();
    const updates: Uint8Array[] = [];
    doc.on('update', (u: Uint8Array) => updates.push(u));
    doc.getXmlFragment('content').insert(0, [new Y.XmlText()]);
    const xml = doc.getXmlFragment('content').get(0) as Y.XmlText;
    xml.insert(0, 'mine', { insertion: { id: 'r1', authorId: 'A' }, 'deletion--x': { id: 'r2', authorId: 'B' } });
    expect(localRevisionCreations(updates.at(-1)!, 'A')).toEqual([{ kind: 'insertion', id: 'r1', declaredId: 'A', actualId: 'A', check: 'verified' }]);
    expect(localRevisionCreations(new Uint8Array([9, 9, 9]), 'A')).toEqual([]);
  });
});

describe('ledger', () => {
  const f = (id: string, check: AuthorFinding['check'], kind: AuthorFinding['kind'] = 'thread'): AuthorFinding => ({
    kind,
    id,
    declaredId: 'x',
    actualId: 'y',
    check,
  });

  it('keeps the first creation and the latest state', () => {
    const ledger = createAuthorLedger();
    ledger.record([f('t', 'verified'), f('t', 'mismatch'), f('t#state', 'mismatch', 'thread-state'), f('u', 'verified'), f('t#state', 'verified', 'thread-state')]);
    expect(ledger.entries().map((e) => [e.id, e.check])).toEqual([
      ['t', 'verified'],
      ['u', 'verified'],
      ['t#state', 'verified'],
    ]);
  });

  it('trims the oldest non-mismatches first', () => {
    const ledger = createAuthorLedger([f('X', 'verified'), f('Y', 'mismatch'), f('Z', 'verified')], 3);
    ledger.record([f('W', 'verified')]);
    expect(ledger.entries().map((e) => e.id)).toEqual(['Y', 'Z', 'W']);
    ledger.record([f('V1', 'verified'), f('V2', 'verified')]);
    expect(ledger.entries().map((e) => e.id)).toEqual(['Y', 'V1', 'V2']);
    const full = createAuthorLedger([f('M1', 'mismatch'), f('M2', 'mismatch')], 1);
    expect(full.entries().map((e) => e.id)).toEqual(['M2']);
  });

  it('skips malformed stored entries', () => {
    expect(createAuthorLedger([null, { id: 'a' }, f('ok', 'unknown')]).size()).toBe(1);
  });

  it('shows the real member for a mismatch and the declared name otherwise', () => {
    const members = new Map<string, MemberBrief>([['A', { id: 'A', name: 'Anne R.', role: 'editor', color: 'presence-1' }]]);
    expect(displayAuthor(B, undefined, members)).toEqual({ name: 'Bruno', check: 'unknown' });
    expect(displayAuthor(B, { ...f('t', 'mismatch'), actualId: 'A' }, members)).toEqual({ name: 'Anne R.', check: 'mismatch' });
    expect(displayAuthor(B, { ...f('t', 'mismatch'), actualId: 'Z' }, members)).toEqual({ name: 'Bruno', check: 'mismatch' });
    expect(displayAuthor(A, { ...f('t', 'verified'), actualId: 'A' }, members)).toEqual({ name: 'Anne R.', check: 'verified' });
  });
});
