import { NBSP } from '@ombrail/core';
import type { Editor, JSONContent } from '@tiptap/core';
import { yUndoPluginKey } from '@tiptap/y-tiptap';
import { afterEach, describe, expect, test } from 'vitest';
import { load, makeEditor, paragraph, syncedDocs, type } from '../../../test/editor';
import { collectChanges, resolveChanges, textWithoutDeletions } from '.';
import type { RevisionAuthor } from '../options';

const ANNE: RevisionAuthor = { id: 'anne', name: 'Anne' };
const BRUNO: RevisionAuthor = { id: 'bruno', name: 'Bruno' };

let editors: Editor[] = [];
afterEach(() => {
  editors.forEach((e) => e.destroy());
  editors = [];
});

/** An editor whose tracking and author the test switches as the screen would. */
function tracked(options: { enabled?: boolean; author?: RevisionAuthor; doc?: Parameters<typeof makeEditor>[0] } = {}) {
  const settings = { enabled: options.enabled ?? true, author: options.author ?? ANNE };
  const editor = makeEditor({
    ...options.doc,
    trackChanges: { isEnabled: () => settings.enabled, author: () => settings.author },
  });
  editors.push(editor);
  return { editor, settings };
}

/** The text with its revisions: [+anne:abc] inserted, [-anne:abc] struck, [+anne-bruno:abc] both. */
function runs(editor: Editor): string {
  const blocks: string[] = [];
  editor.state.doc.forEach((block) => {
    let out = '';
    block.forEach((node) => {
      if (!node.isText) {
        out += `<${node.type.name}>`;
        return;
      }
      const ins = node.marks.find((m) => m.type.name === 'insertion');
      const del = node.marks.find((m) => m.type.name === 'deletion');
      if (!ins && !del) out += node.text;
      else out += `[${ins ? `+${ins.attrs.authorId}` : ''}${del ? `-${del.attrs.authorId}` : ''}:${node.text}]`;
    });
    blocks.push(out);
  });
  return blocks.join('|');
}

const revision = (id: string, author: RevisionAuthor) => ({ id, authorId: author.id, authorName: author.name, date: 1 });
const ins = (text: string, id: string, author = ANNE): JSONContent => ({
  type: 'text',
  text,
  marks: [{ type: 'insertion', attrs: revision(id, author) }],
});
const del = (text: string, id: string, author = BRUNO): JSONContent => ({
  type: 'text',
  text,
  marks: [{ type: 'deletion', attrs: revision(id, author) }],
});
const plain = (text: string): JSONContent => ({ type: 'text', text });
const para = (...content: JSONContent[]): JSONContent => ({ type: 'paragraph', attrs: { style: 'normal' }, content });

describe('tracking on', () => {
  test('typing extends one revision, even after the caret went away and back; another author starts a new one', () => {
    const { editor, settings } = tracked();
    type(editor, 'mot');
    editor.commands.setTextSelection(1);
    editor.commands.setTextSelection(4);
    type(editor, 's');
    expect(runs(editor)).toBe('[+anne:mots]');
    expect(collectChanges(editor.state.doc).map((c) => [c.kind, c.text, c.author.name])).toEqual([['insertion', 'mots', 'Anne']]);
    settings.author = BRUNO;
    type(editor, 'x');
    const changes = collectChanges(editor.state.doc);
    expect(changes.map((c) => [c.kind, c.text, c.author.id])).toEqual([
      ['insertion', 'mots', 'anne'],
      ['insertion', 'x', 'bruno'],
    ]);
  });

  test('typing over a selected word strikes it and puts the letter after it, the caret after the letter', () => {
    const { editor } = tracked();
    load(editor, [paragraph('un mot ici')]);
    editor.commands.setTextSelection({ from: 4, to: 7 });
    type(editor, 'x');
    expect(runs(editor)).toBe('un [-anne:mot][+anne:x] ici');
    expect(editor.state.selection.from).toBe(8);
    expect(collectChanges(editor.state.doc).map((c) => c.kind)).toEqual(['deletion', 'insertion']);
  });

  test('selected own text together with unchanged text: the own part goes, the rest is struck as one revision', () => {
    const { editor } = tracked();
    load(editor, [para(plain('ab'), ins('cd', 'r1'), plain('ef'))]);
    editor.commands.setTextSelection({ from: 2, to: 6 });
    editor.commands.deleteSelection();
    expect(runs(editor)).toBe('a[-anne:be]f');
    expect(collectChanges(editor.state.doc)).toHaveLength(1);
  });

  test('a deleted range drops its footnote at once and strikes the text around it', () => {
    const { editor } = tracked();
    load(editor, [para(plain('ab'), { type: 'footnote', attrs: { text: 'note' } }, plain('cd'))]);
    editor.commands.setTextSelection({ from: 2, to: 5 });
    editor.commands.deleteSelection();
    expect(runs(editor)).toBe('a[-anne:bc]d');
  });

  test('a deletion across two paragraphs strikes both parts and keeps the paragraphs apart', () => {
    const { editor } = tracked();
    load(editor, [paragraph('un deux'), paragraph('trois quatre')]);
    editor.commands.setTextSelection({ from: 4, to: 16 });
    editor.commands.deleteSelection();
    expect(runs(editor)).toBe('un [-anne:deux]|[-anne:trois ]quatre');
    expect(collectChanges(editor.state.doc)).toHaveLength(1);
    expect(editor.state.selection.from).toBe(4);
  });

  test('pasted tracked text loses its revisions and carries the paster insertion only', () => {
    const { editor } = tracked();
    editor.view.pasteHTML(
      '<p><ins data-revision-id="r9" data-author-id="bruno">ab</ins><del data-revision-id="r8" data-author-id="bruno">cd</del></p>',
    );
    expect(runs(editor)).toBe('[+anne:abcd]');
  });

  test.each([
    ['<p><ins data-revision-id="r9" data-author-id="owner" data-author-name="Owner">ab</ins></p>', 'ab'],
    ['<p>x<del data-revision-id="r8" data-author-id="owner" data-author-name="Owner">cd</del></p>', 'xcd'],
  ])('pasted revision marks in direct writing become plain text: %s', (html, text) => {
    const editor = makeEditor();
    editor.view.pasteHTML(html);
    expect(runs(editor)).toBe(text);
    expect(collectChanges(editor.state.doc)).toEqual([]);
  });

  test('a French colon after a word and a plain space: the space is struck, no-break space and colon are one insertion', () => {
    const { editor } = tracked();
    load(editor, [paragraph('mot ')]);
    editor.commands.setTextSelection(5);
    type(editor, ':');
    expect(runs(editor)).toBe(`mot[-anne: ][+anne:${NBSP}:]`);
    expect(collectChanges(editor.state.doc).map((c) => c.kind)).toEqual(['deletion', 'insertion']);
  });

  test("an apostrophe after one's own letter is rewritten inside the same insertion", () => {
    const { editor } = tracked();
    type(editor, "l'");
    expect(runs(editor)).toBe('[+anne:l\u2019]');
    expect(collectChanges(editor.state.doc)).toHaveLength(1);
  });

  test('typing inside a struck passage gives the insertion only', () => {
    const { editor } = tracked();
    load(editor, [para(del('abcd', 'r1'))]);
    editor.commands.setTextSelection(3);
    type(editor, 'x');
    expect(runs(editor)).toBe('[-bruno:ab][+anne:x][-bruno:cd]');
  });

  test('bold, paragraph styles, splitting and joining add no revision', () => {
    const { editor } = tracked();
    load(editor, [paragraph('abcd')]);
    editor.chain().setTextSelection({ from: 1, to: 3 }).toggleBold().setParagraphStyle('quote').run();
    editor.chain().setTextSelection(3).splitBlock().run();
    editor.chain().setTextSelection(5).joinBackward().run();
    expect(collectChanges(editor.state.doc)).toEqual([]);
    expect(editor.getText()).toBe('abcd');
  });

  test("a co-author's change is never marked", () => {
    const [a, b] = syncedDocs();
    const { editor } = tracked({ doc: { doc: a } });
    const other = makeEditor({ doc: b });
    editors.push(other);
    type(other, 'venu');
    expect(editor.getText()).toBe('venu');
    expect(collectChanges(editor.state.doc)).toEqual([]);
  });

  test('an undo is never marked', () => {
    const { editor, settings } = tracked({ enabled: false });
    type(editor, 'abc');
    settings.enabled = true;
    expect(editor.commands.undo()).toBe(true);
    expect(editor.getText()).toBe('');
    expect(collectChanges(editor.state.doc)).toEqual([]);
  });

  test('undo after a tracked deletion takes the deletion back, not an older change', () => {
    const { editor } = tracked();
    load(editor, [paragraph('abc')]);
    yUndoPluginKey.getState(editor.state)!.undoManager.stopCapturing();
    editor.commands.setTextSelection(4);
    editor.commands.deleteRange({ from: 3, to: 4 });
    expect(runs(editor)).toBe('ab[-anne:c]');
    expect(editor.commands.undo()).toBe(true);
    expect(runs(editor)).toBe('abc');
  });
});

describe('tracking off', () => {
  test.each([
    ['x', 'x'],
    ["'", '\u2019'],
  ])('%s typed inside struck text comes in plain (typography included)', (typed, text) => {
    const { editor } = tracked({ enabled: false });
    load(editor, [para(del('abcd', 'r1'))]);
    editor.commands.setTextSelection(3);
    type(editor, typed);
    expect(runs(editor)).toBe(`[-bruno:ab]${text}[-bruno:cd]`);
  });

  test('struck text pasted is not struck', () => {
    const { editor } = tracked({ enabled: false });
    editor.view.pasteHTML('<p><del data-revision-id="r8" data-author-id="bruno">cd</del></p>');
    expect(runs(editor)).toBe('cd');
  });
});

describe('resolving', () => {
  const content = [para(plain('a'), ins('in', 'r1'), del('out', 'r2'), { ...ins('both', 'r3'), marks: [...ins('', 'r3').marks!, ...del('', 'r4').marks!] })];

  test.each([
    // [accept, ids, text after]
    [true, undefined, 'ain'],
    [false, undefined, 'aout'],
    [true, ['r1'], 'ainoutboth'],
    [true, ['r2'], 'ainboth'],
    [false, ['r1'], 'aoutboth'],
    [false, ['r2', 'r3'], 'ainout'],
  ])('accept %s of %j leaves %s', (accept, ids, text) => {
    const { editor } = tracked({ enabled: false });
    load(editor, content);
    expect(editor.commands.resolveChanges(accept, ids)).toBe(true);
    expect(editor.getText()).toBe(text);
    const left = collectChanges(editor.state.doc).map((c) => c.id);
    if (ids) expect(left.filter((id) => ids.includes(id))).toEqual([]);
    else expect(left).toEqual([]);
  });

  test('nothing to resolve answers false', () => {
    const { editor } = tracked();
    load(editor, [paragraph('abc')]);
    expect(editor.commands.resolveChanges(true)).toBe(false);
    expect(resolveChanges(editor.state, false, ['nope'])).toBeNull();
  });

  test('collectChanges joins a revision split in two places; textWithoutDeletions leaves struck text out', () => {
    const { editor } = tracked({ enabled: false });
    load(editor, [para(ins('un', 'r1'), plain(' et '), ins('deux', 'r1'), del(' rayé', 'r2')), para(plain('fin'))]);
    expect(collectChanges(editor.state.doc).map((c) => [c.id, c.kind, c.text])).toEqual([
      ['r1', 'insertion', 'undeux'],
      ['r2', 'deletion', ' rayé'],
    ]);
    expect(textWithoutDeletions(editor, '\n\n')).toBe('un et deux\n\nfin');
  });
});
