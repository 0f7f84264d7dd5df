// The first block of a new text: written with the writer's first change and
// outside the undo history, never merely because the text was opened.
import { CONTENT_FIELD } from '@ombrail/core';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import { describe, expect, test } from 'vitest';
import { blocks, editorsForFile, press, type } from '../../test/editor';

const make = editorsForFile();
const open = (doc: Y.Doc, editable = true): Editor => make({ doc, editable });

// Tiptap announces a new editor a task after building it.
const created = () => new Promise((resolve) => setTimeout(resolve, 0));
/** Two devices meet: each receives what the other holds. */
function meet(a: Y.Doc, b: Y.Doc): void {
  Y.applyUpdate(b, Y.encodeStateAsUpdate(a, Y.encodeStateVector(b)));
  Y.applyUpdate(a, Y.encodeStateAsUpdate(b, Y.encodeStateVector(a)));
}
const stored = (doc: Y.Doc) => doc.getXmlFragment(CONTENT_FIELD).toString();

describe('two devices and a new text', () => {
  test('both open it empty: nothing is written, and after they meet each shows one empty paragraph', async () => {
    const a = new Y.Doc();
    const b = new Y.Doc();
    let updates = 0;
    for (const doc of [a, b]) doc.on('update', () => updates++);
    const ea = open(a);
    const eb = open(b);
    await created();
    expect(updates).toBe(0);
    meet(a, b);
    expect(blocks(ea)).toEqual(['paragraph.normal:']);
    expect(blocks(eb)).toEqual(['paragraph.normal:']);
    // Still writable on both.
    type(eb, 'Enfin');
    meet(a, b);
    expect(blocks(ea)).toEqual(['paragraph.normal:Enfin']);
  });

  test('the second opens it before the first one’s text arrives: it then shows that text alone', async () => {
    const a = new Y.Doc();
    const b = new Y.Doc();
    const ea = open(a);
    await created();
    type(ea, 'Premier.');
    press(ea, 'Enter');
    type(ea, 'Deuxième.');
    const eb = open(b);
    await created();
    meet(a, b);
    expect(blocks(eb)).toEqual(['paragraph.normal:Premier.', 'paragraph.normal:Deuxième.']);
    expect(stored(b)).toBe(stored(a));
  });

  test('both type in it offline: both paragraphs stay, and no empty one joins them', async () => {
    const a = new Y.Doc();
    const b = new Y.Doc();
    const ea = open(a);
    const eb = open(b);
    await created();
    type(ea, 'De A.');
    type(eb, 'De B.');
    meet(a, b);
    expect([...blocks(ea)].sort()).toEqual(['paragraph.normal:De A.', 'paragraph.normal:De B.']);
    expect(blocks(eb)).toEqual(blocks(ea));
  });

  test('an empty paragraph the writer made stays, on the other device too', async () => {
    const a = new Y.Doc();
    const b = new Y.Doc();
    const ea = open(a);
    const eb = open(b);
    await created();
    press(ea, 'Enter');
    type(ea, 'Après un blanc.');
    meet(a, b);
    expect(blocks(eb)).toEqual(['paragraph.normal:', 'paragraph.normal:Après un blanc.']);
  });
});

describe('the first change of a new text', () => {
  test.each<[string, (editor: Editor) => void, string[]]>([
    ['typed words', (editor) => type(editor, 'Il était'), ['paragraph.normal:Il était']],
    ['a paragraph style', (editor) => void editor.commands.setParagraphStyle('quote'), ['paragraph.quote:']],
    ['a scene break', (editor) => void editor.commands.insertSceneBreak(), ['sceneBreak:', 'paragraph.normal:']],
  ])('%s: undone, the empty first block stays and the text stays writable; redone, it comes back', async (_, change, changed) => {
    const doc = new Y.Doc();
    const editor = open(doc);
    await created();
    change(editor);
    expect(blocks(editor)).toEqual(changed);
    expect(press(editor, 'z', { ctrlKey: true })).toBe(true);
    expect(blocks(editor)).toEqual(['paragraph.normal:']);
    expect(stored(doc)).toBe('<paragraph style="normal"></paragraph>');
    expect(editor.isEditable).toBe(true);
    expect(press(editor, 'y', { ctrlKey: true })).toBe(true);
    expect(blocks(editor)).toEqual(changed);
  });

  test('an empty text opened read-only, then made editable, stays untouched until the writer types', async () => {
    const doc = new Y.Doc();
    let updates = 0;
    doc.on('update', () => updates++);
    const editor = open(doc, false);
    await created();
    editor.setEditable(true);
    expect(updates).toBe(0);
    expect(stored(doc)).toBe('');
    type(editor, 'Oui');
    expect(stored(doc)).toBe('<paragraph style="normal">Oui</paragraph>');
  });
});
