import type { AwarenessUser } from '@ombrail/core';
import type { Editor } from '@tiptap/core';
import { renderHook } from '@testing-library/react';
import { absolutePositionToRelativePosition, yCursorPluginKey, ySyncPluginKey } from '@tiptap/y-tiptap';
import { Awareness, applyAwarenessUpdate, encodeAwarenessUpdate } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { load, makeEditor, paragraph, syncedDocs, type } from '../../test/editor';
import { useCollabCarets } from '../react';
import { CARET_IDLE_MS, remoteUser } from './collab-caret';

const BRUNO: AwarenessUser = { id: 'bruno', name: '  Bruno Dupont ', color: 'presence-2' };

/** Passes one awareness's changes to another, as presence heartbeats would. */
function relay(from: Awareness, to: Awareness): void {
  from.on('update', ({ added, updated, removed }: Record<string, number[]>) => {
    applyAwarenessUpdate(to, encodeAwarenessUpdate(from, [...added!, ...updated!, ...removed!]), 'remote');
  });
}

/** A relative position of the editor's text, as the cursor plug-in publishes it. */
function cursorAt(editor: Editor, pos: number) {
  const sync = ySyncPluginKey.getState(editor.state)!;
  const relative = Y.relativePositionToJSON(absolutePositionToRelativePosition(pos, sync.type, sync.binding.mapping));
  return { anchor: relative, head: relative };
}

describe('carets over two documents', () => {
  let mine: Editor;
  let theirs: Editor;
  let here: Awareness;
  let there: Awareness;

  beforeEach(() => {
    vi.useFakeTimers();
    const [a, b] = syncedDocs();
    here = new Awareness(a);
    there = new Awareness(b);
    relay(there, here);
    mine = makeEditor({ doc: a, caret: { awareness: here, label: (name) => `Curseur de ${name}` } });
    theirs = makeEditor({ doc: b });
    load(mine, [paragraph('Il pleuvait sur la ville.')]);
  });

  afterEach(() => {
    // The binding's redraws wait in one queue shared by every editor: let it run out.
    vi.runOnlyPendingTimers();
    mine.destroy();
    theirs.destroy();
    here.destroy();
    there.destroy();
    vi.useRealTimers();
  });

  const carets = () => [...mine.view.dom.querySelectorAll<HTMLElement>('.om-pcursor')];

  function remote(state: Record<string, unknown>): void {
    there.setLocalState(state);
    vi.advanceTimersByTime(1); // the plug-in redraws a task after the change
  }

  test('a valid remote state draws a caret with its tone, name and client', () => {
    remote({ user: BRUNO, cursor: cursorAt(theirs, 4) });
    const [caret] = carets();
    expect(carets()).toHaveLength(1);
    expect(caret!.style.getPropertyValue('--pc')).toBe('var(--presence-2)');
    expect(caret!.getAttribute('aria-label')).toBe('Curseur de Bruno Dupont');
    expect(caret!.getAttribute('role')).toBe('img');
    expect(caret!.dataset.client).toBe(String(there.clientID));
    expect(caret!.querySelector('span')!.textContent).toBe('Bruno');
    expect(caret!.classList.contains('om-pcursor--idle')).toBe(false);
  });

  test.each([
    ['a colour outside the presence colours', { user: { ...BRUNO, color: '#ff0000' } }],
    ['an empty id', { user: { ...BRUNO, id: '' } }],
    ['a name of spaces', { user: { ...BRUNO, name: '   ' } }],
    ['an empty cursor', { user: BRUNO, cursor: {} }],
    ['cursor ends that are not positions', { user: BRUNO, cursor: { anchor: {}, head: { item: { client: 'x', clock: 1 } } } }],
  ])('%s draws no caret, and typing goes on', (_case, patch) => {
    remote({ cursor: cursorAt(theirs, 4), ...patch });
    expect(carets()).toHaveLength(0);
    mine.commands.setTextSelection(3);
    type(mine, 'x');
    expect(mine.getText()).toBe('Ilx pleuvait sur la ville.');
  });

  test('the local state holds only the user and the cursor, which follows the focused selection', () => {
    here.setLocalState({ user: { id: 'anne', name: 'Anne', color: 'presence-1' } });
    mine.view.focus();
    mine.commands.setTextSelection(5);
    const local = here.getLocalState()!;
    expect(Object.keys(local).sort()).toEqual(['cursor', 'user']);
    const expected = Y.createRelativePositionFromJSON(cursorAt(mine, 5).head);
    for (const end of [local.cursor.anchor, local.cursor.head]) {
      expect(Y.compareRelativePositions(Y.createRelativePositionFromJSON(end), expected)).toBe(true);
    }
  });

  test("the writer's own caret moving with each key makes no caret transaction; another's still does", () => {
    here.setLocalState({ user: { id: 'anne', name: 'Anne', color: 'presence-1' } });
    mine.view.focus();
    const caretTransactions: unknown[] = [];
    mine.on('transaction', ({ transaction }) => {
      if (transaction.getMeta(yCursorPluginKey)) caretTransactions.push(transaction);
    });
    mine.commands.setTextSelection(3);
    type(mine, 'x');
    type(mine, 'y');
    vi.advanceTimersByTime(1);
    expect(here.getLocalState()!.cursor).toBeTruthy();
    expect(caretTransactions).toHaveLength(0);
    remote({ user: BRUNO, cursor: cursorAt(theirs, 4) });
    expect(caretTransactions).toHaveLength(1);
    expect(carets()).toHaveLength(1);
  });

  test('a caret idles after 30 s without a move and brightens at once when it moves', () => {
    remote({ user: BRUNO, cursor: cursorAt(theirs, 4) });
    vi.advanceTimersByTime(CARET_IDLE_MS - 10);
    expect(carets()[0]!.classList.contains('om-pcursor--idle')).toBe(false);
    vi.advanceTimersByTime(10);
    expect(carets()[0]!.classList.contains('om-pcursor--idle')).toBe(true);
    there.setLocalStateField('cursor', cursorAt(theirs, 8));
    expect(carets()[0]!.classList.contains('om-pcursor--idle')).toBe(false);
  });

  test('the hook installs the carets on an open editor and takes them away', () => {
    const plain = makeEditor();
    const other = new Awareness(new Y.Doc());
    const { unmount } = renderHook(() => useCollabCarets(plain, other, (name) => name));
    expect(plain.state.plugins.some((p) => (p as unknown as { key: string }).key.startsWith('yjs-cursor'))).toBe(true);
    unmount();
    expect(plain.state.plugins.some((p) => (p as unknown as { key: string }).key.startsWith('yjs-cursor'))).toBe(false);
    plain.destroy();
  });
});

test.each([
  [{ user: { id: 'u', name: 'x'.repeat(80), color: 'presence-3' } }, 'x'.repeat(60)],
  [{ user: { id: 'u', name: 'Zoé', color: 'presence-9' } }, null],
  [{ user: { id: 7, name: 'Zoé', color: 'presence-1' } }, null],
  [{ user: 'Zoé' }, null],
  [null, null],
])('remoteUser of %j', (state, name) => {
  expect(remoteUser(state)?.name ?? null).toBe(name);
});
