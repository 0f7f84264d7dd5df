import { CommentsDoc } from '@ombrail/core';
import type { Editor } from '@tiptap/core';
import { renderHook } from '@testing-library/react';
import { ySyncPluginKey } from '@tiptap/y-tiptap';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { load, makeEditor, paragraph } from '../../../test/editor';
import { useCommentHighlights } from '../../react';
import { collabCaretPlugins } from '../collab-caret';
import { COMMENTS_REFRESH_DELAY, addThreadOnSelection, commentHighlightsKey, decodeAnchor, encodeAnchor, refreshHighlights } from '.';

const AUTHOR = { id: 'anne', name: 'Anne' };

let editor: Editor;
let comments: CommentsDoc;
let active: string | null;
let selected: (string | null)[];

beforeEach(() => {
  vi.useFakeTimers();
  comments = new CommentsDoc(new Y.Doc());
  active = null;
  selected = [];
  editor = makeEditor({
    comments: { comments: () => comments, activeThreadId: () => active, onSelect: (id) => selected.push(id) },
  });
  load(editor, [paragraph('Il pleuvait sur la ville.'), paragraph('Personne ne sortait.')]);
});

afterEach(() => {
  editor.destroy();
  vi.useRealTimers();
});

/** The drawn highlights: thread id, text and classes. */
function drawn(on: Editor = editor): [string | null, string, string][] {
  return [...on.view.dom.querySelectorAll('mark.om-hl')].map((mark) => [
    mark.getAttribute('data-thread-id'),
    mark.textContent ?? '',
    mark.className,
  ]);
}

function threadOn(from: number, to: number, text = 'Une remarque'): string {
  editor.commands.setTextSelection({ from, to });
  return addThreadOnSelection(editor.state, comments, { kind: 'comment', text, author: AUTHOR })!;
}

describe('highlights', () => {
  test('a new thread is drawn; its passage partly deleted keeps what remains, fully deleted hides it', () => {
    const id = threadOn(4, 12); // "pleuvait"
    refreshHighlights(editor.view);
    expect(drawn()).toEqual([[id, 'pleuvait', 'om-hl']]);

    editor.commands.deleteRange({ from: 4, to: 8 });
    vi.advanceTimersByTime(COMMENTS_REFRESH_DELAY);
    expect(drawn()).toEqual([[id, 'vait', 'om-hl']]);

    editor.commands.deleteRange({ from: 3, to: 8 });
    vi.advanceTimersByTime(COMMENTS_REFRESH_DELAY);
    expect(drawn()).toEqual([]);
  });

  test('typing in a text without open threads rebuilds nothing; the first open thread brings the rebuild back', () => {
    const rebuilds = () => refreshes.filter(Boolean).length;
    const refreshes: boolean[] = [];
    editor.on('transaction', ({ transaction }) => refreshes.push(transaction.getMeta(commentHighlightsKey)?.refresh === true));
    editor.commands.insertContentAt(1, 'Oui. ');
    vi.advanceTimersByTime(COMMENTS_REFRESH_DELAY);
    const resolved = threadOn(4, 12);
    comments.setResolved(resolved, true);
    editor.commands.insertContentAt(1, 'Non. ');
    vi.advanceTimersByTime(COMMENTS_REFRESH_DELAY);
    expect(rebuilds()).toBe(0);

    const id = threadOn(20, 24);
    editor.commands.insertContentAt(1, 'Si. ');
    vi.advanceTimersByTime(COMMENTS_REFRESH_DELAY);
    expect(rebuilds()).toBe(1);
    expect(drawn().map(([thread]) => thread)).toEqual([id]);
  });

  test('while typing the highlight follows by mapping, before the deferred rebuild', () => {
    const id = threadOn(4, 12);
    refreshHighlights(editor.view);
    editor.commands.insertContentAt(1, 'Oui. ');
    expect(drawn()).toEqual([[id, 'pleuvait', 'om-hl']]);
  });

  test('anchors given in reverse order highlight the passage between them', () => {
    const start = encodeAnchor(editor.state, 4)!;
    const end = encodeAnchor(editor.state, 12)!;
    const id = comments.add({ kind: 'comment', anchor: { start: end, end: start }, quote: '', author: AUTHOR, text: 'x' });
    refreshHighlights(editor.view);
    expect(drawn()).toEqual([[id, 'pleuvait', 'om-hl']]);
  });

  test.each(['', 'pas du base64 !', 'AAAA', btoa('\u0001\u0002')])('a malformed anchor %j is not placed', (anchor) => {
    expect(decodeAnchor(editor.state, anchor)).toBeNull();
  });

  test('resolving removes the highlight at once, reopening restores it; the active thread has both classes', () => {
    const first = threadOn(4, 12);
    const second = threadOn(17, 19); // "la"
    const { rerender } = renderHook(({ activeId }) => useCommentHighlights(editor, comments, activeId), {
      initialProps: { activeId: null as string | null },
    });
    expect(drawn().map(([id]) => id)).toEqual([first, second]);

    comments.setResolved(first, true);
    expect(drawn().map(([id]) => id)).toEqual([second]);
    comments.setResolved(first, false);
    expect(drawn().map(([id]) => id)).toEqual([first, second]);

    active = second;
    rerender({ activeId: second });
    expect(drawn()).toEqual([
      [first, 'pleuvait', 'om-hl'],
      [second, 'la', 'om-hl om-hl--active'],
    ]);
  });

  test('a click reports the thread under it, or null elsewhere, and is not consumed', () => {
    const id = threadOn(4, 12);
    refreshHighlights(editor.view);
    const mark = editor.view.dom.querySelector('mark.om-hl')!;
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    mark.dispatchEvent(click);
    editor.view.dom.querySelector('p:last-child')!.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(selected).toEqual([id, null]);
    expect(click.defaultPrevented).toBe(false);
  });
});

describe('a text opened again', () => {
  test('a thread keeps its highlight on a text reloaded from its stored state, also once carets are installed on the open editor', () => {
    const id = threadOn(4, 12);
    const stored = Y.encodeStateAsUpdate(ySyncPluginKey.getState(editor.state)!.doc);
    const doc = new Y.Doc();
    Y.applyUpdate(doc, stored);
    const reopened = makeEditor({ doc, comments: { comments: () => comments, activeThreadId: () => null, onSelect: () => {} } });
    try {
      refreshHighlights(reopened.view);
      expect(drawn(reopened)).toEqual([[id, 'pleuvait', 'om-hl']]);
      // Collaborators' carets arrive after the text opened: every plug-in view
      // is made anew and the binding draws the whole text again.
      for (const plugin of collabCaretPlugins({ awareness: new Awareness(doc), label: (name) => name })) reopened.registerPlugin(plugin);
      vi.advanceTimersByTime(COMMENTS_REFRESH_DELAY);
      expect(drawn(reopened)).toEqual([[id, 'pleuvait', 'om-hl']]);
    } finally {
      reopened.destroy();
    }
  });
});

describe('new threads', () => {
  test('the quote of two paragraphs joins them with one space', () => {
    const id = threadOn(20, 36);
    expect(comments.thread(id)!.quote).toBe('ville. Personne');
  });

  test('a quote keeps its first 200 characters, cut between code points', () => {
    load(editor, [paragraph('\u{1F600}'.repeat(500))]);
    const id = threadOn(1, 1001);
    const quote = comments.thread(id)!.quote;
    expect(Array.from(quote)).toHaveLength(200);
    expect(quote).toBe('\u{1F600}'.repeat(200));
  });

  test('no thread without a selection or without comments; the text is checked by the threads', () => {
    editor.commands.setTextSelection(4);
    expect(addThreadOnSelection(editor.state, comments, { kind: 'comment', text: 'x', author: AUTHOR })).toBeNull();
    editor.commands.setTextSelection({ from: 4, to: 8 });
    expect(addThreadOnSelection(editor.state, null, { kind: 'comment', text: 'x', author: AUTHOR })).toBeNull();
    expect(() => addThreadOnSelection(editor.state, comments, { kind: 'todo', text: '  ', author: AUTHOR })).toThrow('invalid_text');
    expect(comments.threads()).toEqual([]);
  });
});
