import type { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { load, makeEditor, paragraph, press, syncedDocs, type } from '../../test/editor';

describe('locked text', () => {
  let editor: Editor;
  let other: Editor;
  let locked: boolean;

  beforeEach(() => {
    const [a, b] = syncedDocs();
    locked = false;
    editor = makeEditor({ doc: a, locked: () => locked });
    other = makeEditor({ doc: b });
    type(editor, 'Texte');
    locked = true;
  });

  afterEach(() => {
    editor.destroy();
    other.destroy();
  });

  test.each([
    ['typing', () => type(editor, 'x')],
    ['a command', () => editor.commands.insertContent('x')],
    ['Backspace', () => press(editor, 'Backspace')],
    ['bold', () => editor.chain().selectAll().toggleBold().run()],
    ['paste', () => editor.view.pasteText('collé')],
    ['Ctrl+Z', () => expect(press(editor, 'z', { ctrlKey: true })).toBe(true)],
    ['Ctrl+Y', () => expect(press(editor, 'y', { ctrlKey: true })).toBe(true)],
    ['Ctrl+Shift+Z', () => expect(press(editor, 'z', { ctrlKey: true, shiftKey: true })).toBe(true)],
  ])('%s changes nothing, while a co-author keeps writing and the selection moves', (_case, act) => {
    act();
    expect(editor.getText()).toBe('Texte');
    expect(editor.getJSON().content![0]!.content![0]!.marks).toBeUndefined();
    editor.commands.setTextSelection({ from: 1, to: 3 });
    expect(editor.state.selection.from).toBe(1);
    other.commands.insertContentAt(6, ' ajouté');
    expect(editor.getText()).toBe('Texte ajouté');
  });

  test('Ctrl+Z of a locked text leaves the co-author undo stack alone; unlocked it undoes', () => {
    press(editor, 'z', { ctrlKey: true });
    expect(editor.getText()).toBe('Texte');
    locked = false;
    press(editor, 'z', { ctrlKey: true });
    expect(editor.getText()).toBe('');
  });

  test('editing input events are cancelled, others pass', () => {
    const fire = (inputType: string) => {
      const event = new InputEvent('beforeinput', { inputType, bubbles: true, cancelable: true });
      editor.view.dom.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(['insertText', 'deleteContentBackward', 'formatBold', 'historyUndo'].map(fire)).toEqual([true, true, true, true]);
    locked = false;
    expect(fire('insertText')).toBe(false);
  });
});
