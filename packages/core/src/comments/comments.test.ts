import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { CodedError } from '../shared/errors';
import { LOCAL_ORIGIN, REMOTE_ORIGIN } from '../ids/origins';
import { appendTextDoc, endAnchor, splitTextDoc } from '../text/textops';
import { COMMENT_MAX_LENGTH, CommentsDoc, relocateThreads } from './index';

const author = { id: 'u1', name: 'Ana' };
const anchor = { start: 's', end: 'e' };

function thread(comments: CommentsDoc, text = 'Premier', a = anchor) {
  return comments.add({ kind: 'comment', anchor: a, quote: 'q', author, text });
}

describe('CommentsDoc', () => {
  it('checks message texts before writing', () => {
    const doc = new Y.Doc();
    const comments = new CommentsDoc(doc);
    const id = thread(comments);
    const before = Y.encodeStateAsUpdate(doc);
    const refused: Array<[string, () => unknown]> = [
      ['invalid_text', () => comments.reply(id, author, '   ')],
      ['text_too_long', () => comments.reply(id, author, ` ${'x'.repeat(COMMENT_MAX_LENGTH + 1)} `)],
      ['invalid_kind', () => comments.add({ kind: 'note' as 'todo', anchor, quote: '', author, text: 'x' })],
      ['not_found', () => comments.reply('nope', author, 'x')],
      ['not_found', () => comments.editMessage(id, 'nope', 'x')],
    ];
    for (const [code, act] of refused) expect(act).toThrow(new CodedError(code));
    expect(Y.encodeStateAsUpdate(doc)).toEqual(before);
    const long = comments.reply(id, author, ` ${'x'.repeat(COMMENT_MAX_LENGTH)} `);
    expect(comments.thread(id)!.messages.find((m) => m.id === long)!.text).toHaveLength(COMMENT_MAX_LENGTH);
  });

  it('keeps the opening message first, replies by time then array order, and deletes the thread with it', () => {
    const doc = new Y.Doc();
    const comments = new CommentsDoc(doc);
    const id = thread(comments);
    const messages = (doc.getMap('threads').get(id) as Y.Map<unknown>).get('messages') as Y.Array<Y.Map<unknown>>;
    const reply = (rid: string, createdAt: number) => {
      const map = new Y.Map<unknown>();
      map.set('id', rid);
      map.set('text', rid);
      map.set('createdAt', createdAt);
      return map;
    };
    doc.transact(() => messages.push([reply('late', 9e15), reply('b', 5), reply('c', 5)]), REMOTE_ORIGIN);
    const ids = comments.thread(id)!.messages.map((m) => m.id);
    expect(ids.slice(1)).toEqual(['b', 'c', 'late']);
    comments.deleteMessage(id, 'b');
    expect(comments.thread(id)!.messages.map((m) => m.id).slice(1)).toEqual(['c', 'late']);
    comments.deleteMessage(id, ids[0]!);
    expect(comments.threads()).toEqual([]);
  });

  it('writes resolution once, filters by it, and reads malformed values with defaults', () => {
    const doc = new Y.Doc();
    const comments = new CommentsDoc(doc);
    const a = thread(comments, 'a');
    const b = thread(comments, 'b');
    let updates = 0;
    doc.on('update', () => updates++);
    comments.setResolved(a, true);
    comments.setResolved(a, true);
    expect(updates).toBe(1);
    expect(comments.threads({ resolved: false }).map((t) => t.id)).toEqual([b]);
    expect(comments.threads().map((t) => t.id)).toEqual([a, b]);
    comments.setResolved(a, false);
    expect(comments.thread(a)).toMatchObject({ resolved: false, resolvedAt: null });
    doc.transact(() => {
      const map = doc.getMap('threads').get(b) as Y.Map<unknown>;
      map.set('kind', 'poll');
      map.set('resolved', 1);
    });
    expect(comments.thread(b)).toMatchObject({ kind: 'comment', resolved: false });
  });

  it('moves a thread with its unknown keys to another text', () => {
    const from = new CommentsDoc(new Y.Doc());
    const to = new CommentsDoc(new Y.Doc());
    const id = thread(from);
    (from.doc.getMap('threads').get(id) as Y.Map<unknown>).set('extra', { kept: true });
    const origins: unknown[] = [];
    to.doc.on('afterTransaction', (tr) => origins.push(tr.origin));
    from.moveThread(id, to, { start: 'S', end: 'E' });
    expect(from.thread(id)).toBeUndefined();
    expect(to.thread(id)).toMatchObject({ anchor: { start: 'S', end: 'E' }, messages: [{ text: 'Premier' }] });
    expect((to.doc.getMap('threads').get(id) as Y.Map<unknown>).get('extra')).toEqual({ kept: true });
    expect(origins).toEqual([LOCAL_ORIGIN]);
  });

  it('moves several threads with one write there, then one here, and writes nothing when one is missing', () => {
    const from = new CommentsDoc(new Y.Doc());
    const to = new CommentsDoc(new Y.Doc());
    const [a, b, stays] = [thread(from, 'a'), thread(from, 'b'), thread(from, 'c')];
    const writes: string[] = [];
    to.doc.on('afterTransaction', () => writes.push('there'));
    from.doc.on('afterTransaction', () => writes.push('here'));
    expect(() => from.moveThreads([[a, anchor], ['nope', anchor]], to)).toThrow(new CodedError('not_found'));
    expect(writes).toEqual([]);

    from.moveThreads([[a, { start: 'S1', end: 'E1' }], [b, { start: 'S2', end: 'E2' }]], to);
    expect(writes).toEqual(['there', 'here']);
    expect(from.threads().map((t) => t.id)).toEqual([stays]);
    expect(to.threads().map((t) => [t.messages[0]!.text, t.anchor])).toEqual([
      ['a', { start: 'S1', end: 'E1' }],
      ['b', { start: 'S2', end: 'E2' }],
    ]);
  });
});

/** A text of paragraphs "p0".."pN" and anchors at given (paragraph, offset, assoc) places. */
function text(paragraphs: number) {
  const doc = new Y.Doc();
  const fragment = doc.getXmlFragment('content');
  fragment.insert(
    0,
    Array.from({ length: paragraphs }, (_, i) => {
      const p = new Y.XmlElement('paragraph');
      p.insert(0, [new Y.XmlText(`p${i} texte`)]);
      return p;
    }),
  );
  const at = (block: number, offset: number, assoc = 0) => {
    const type = (fragment.get(block) as Y.XmlElement).get(0) as Y.XmlText;
    const bytes = Y.encodeRelativePosition(Y.createRelativePositionFromTypeIndex(type, offset, assoc));
    return btoa(String.fromCharCode(...bytes));
  };
  const between = (index: number, assoc: number) => {
    const bytes = Y.encodeRelativePosition(Y.createRelativePositionFromTypeIndex(fragment, index, assoc));
    return btoa(String.fromCharCode(...bytes));
  };
  return { doc, at, between };
}

function resolve(doc: Y.Doc, anchor: string) {
  const rpos = Y.decodeRelativePosition(Uint8Array.from(atob(anchor), (c) => c.charCodeAt(0)));
  const abs = Y.createAbsolutePositionFromRelativePosition(rpos, doc)!;
  return { text: (abs.type as Y.XmlText).toString(), index: abs.index };
}

describe('relocateThreads', () => {
  it('carries threads over a split: inside moves, across the cut stays to the end, before is untouched', () => {
    const source = text(4);
    const target = new Y.Doc();
    const comments = new CommentsDoc(new Y.Doc());
    const other = new CommentsDoc(new Y.Doc());
    const inside = thread(comments, 'inside', { start: source.at(2, 1), end: source.at(3, 2) });
    const across = thread(comments, 'across', { start: source.at(1, 0), end: source.at(2, 3) });
    const before = thread(comments, 'before', { start: source.at(0, 0), end: source.at(1, 1) });
    const anchors = comments.threads().flatMap((t) => [t.anchor.start, t.anchor.end]);
    const relocated = splitTextDoc(source.doc, 2, target, LOCAL_ORIGIN, anchors);
    const sourceEnd = endAnchor(source.doc);
    expect(relocateThreads(comments, other, relocated, sourceEnd)).toBe(1);

    const moved = other.thread(inside)!;
    expect(resolve(target, moved.anchor.start)).toEqual({ text: 'p2 texte', index: 1 });
    expect(resolve(target, moved.anchor.end)).toEqual({ text: 'p3 texte', index: 2 });
    expect(comments.thread(across)!.anchor.end).toBe(sourceEnd);
    expect(comments.thread(before)!.anchor).toEqual({ start: source.at(0, 0), end: source.at(1, 1) });
    expect(source.doc.getXmlFragment('content').length).toBe(2);
  });

  it('carries over on a merge only the threads whose start moved', () => {
    const receiving = text(1);
    const merged = text(2);
    const comments = new CommentsDoc(new Y.Doc());
    const into = new CommentsDoc(new Y.Doc());
    const id = thread(comments, 'x', { start: merged.at(1, 2), end: 'lost' });
    const stays = thread(comments, 'y', { start: 'lost', end: merged.at(0, 1) });
    const relocated = appendTextDoc(receiving.doc, merged.doc, LOCAL_ORIGIN, true, [merged.at(1, 2), merged.at(0, 1)]);
    expect(relocateThreads(comments, into, relocated, null)).toBe(1);
    const anchorOf = into.thread(id)!.anchor;
    expect(anchorOf.start).toBe(anchorOf.end);
    expect(resolve(receiving.doc, anchorOf.start)).toEqual({ text: 'p1 texte', index: 2 });
    expect(comments.thread(stays)!.anchor.end).toBe(merged.at(0, 1));
  });
});
