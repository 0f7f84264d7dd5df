import { countWords } from '@ombrail/core';
import type { Editor, JSONContent } from '@tiptap/core';
import { afterEach, describe, expect, test } from 'vitest';
import { load, makeEditor, type } from '../../test/editor';
import { textWithoutDeletions } from '../extensions/track-changes';
import { BLOCK_SEPARATOR, createWordCounter } from './hooks';
import { activeCommands, currentParagraphStyle, sameToolbarContext } from './commands';

const ENTITY = '01hzy3k5m6n7p8q9r0s1t2v3w4';
const text = (value: string, marks?: JSONContent['marks']): JSONContent => ({ type: 'text', text: value, ...(marks ? { marks } : {}) });
const para = (...content: JSONContent[]): JSONContent => ({ type: 'paragraph', attrs: { style: 'normal' }, content });
const struck = (value: string) => text(value, [{ type: 'deletion', attrs: { id: 'r1', authorId: 'b', authorName: 'B', date: 1 } }]);

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

/** What the whole text gives: the count the block-by-block counter must match. */
const wholeCount = (e: Editor) => countWords(textWithoutDeletions(e, BLOCK_SEPARATOR));

describe('createWordCounter', () => {
  test.each<[string, JSONContent[]]>([
    ['plain paragraphs, one empty', [para(text('Il pleuvait sur le quai.')), para(), para(text('Marthe attendait.'))]],
    ['words that end one block and start the next', [para(text('peut-')), para(text('être 1')), para(text('312 l’homme'))]],
    ['struck text inside and across words', [para(text('un mot'), struck('s barr'), text('és ici')), para(struck('tout'))]],
    ['a heading, a list, a quote and a scene break', [
      { type: 'heading', attrs: { level: 2 }, content: [text('Chapitre un')] },
      { type: 'bulletList', content: [{ type: 'listItem', content: [para(text('premier point'))] }, { type: 'listItem', content: [para(text('second'))] }] },
      { type: 'blockquote', content: [para(text('une citation')), para(text('sur deux lignes'))] },
      { type: 'sceneBreak' },
      para(text('après la pause')),
    ]],
    ['a footnote and a mention', [para(text('voir'), { type: 'footnote', attrs: { text: 'trois mots ici' } }, text(' chez '), { type: 'entityMention', attrs: { entityId: ENTITY, label: 'Jean Valjean' } })]],
  ])('%s: the sum of the blocks is the count of the whole text', (_name, content) => {
    // Struck text is loaded as it is, not as typed.
    editor = makeEditor();
    load(editor, { type: 'doc', content });
    const count = createWordCounter();
    expect(count(editor.state.doc)).toBe(wholeCount(editor));
    expect(wholeCount(editor)).toBeGreaterThan(0);
  });

  test('after edits in one block and a split, the kept counts of the other blocks still add up', () => {
    editor = makeEditor({ typography: false });
    load(editor, { type: 'doc', content: [para(text('un deux trois')), para(text('quatre cinq')), para(struck('six'))] });
    const count = createWordCounter();
    expect(count(editor.state.doc)).toBe(5);
    editor.commands.setTextSelection(4);
    type(editor, ' et demi');
    expect(count(editor.state.doc)).toBe(wholeCount(editor));
    editor.commands.splitBlock();
    type(editor, 'sept');
    expect(count(editor.state.doc)).toBe(wholeCount(editor));
    editor.commands.setTextSelection({ from: 1, to: editor.state.doc.content.size - 1 });
    editor.commands.deleteSelection();
    expect(count(editor.state.doc)).toBe(wholeCount(editor));
  });
});

describe('sameToolbarContext', () => {
  const bold = (value: string) => text(value, [{ type: 'bold' }]);
  const content: JSONContent[] = [
    para(text('un '), bold('gras'), text(' fin')),
    { type: 'heading', attrs: { level: 2 }, content: [text('Titre')] },
    { type: 'bulletList', content: [{ type: 'listItem', content: [para(text('point'))] }] },
    { type: 'blockquote', content: [para(text('cité'))] },
    { type: 'paragraph', attrs: { style: 'centered' }, content: [text('centré')] },
  ];

  test('never says the same where the toolbar would show otherwise, and says it while typing inside a run', () => {
    editor = makeEditor({ typography: false });
    load(editor, { type: 'doc', content });
    const shown = () => [activeCommands(editor!).join(), currentParagraphStyle(editor!)].join('|');
    let same = 0;
    // Every caret position in turn, then a letter typed there: both moves are checked.
    // Each letter typed moves the rest one place on.
    const size = editor.state.doc.content.size;
    for (let step = 1; step < size; step += 1) {
      const pos = step * 2 - 1;
      const before = editor.state;
      const expected = shown();
      if (!editor.commands.setTextSelection(pos)) continue;
      if (sameToolbarContext(before, editor.state)) {
        same += 1;
        expect(shown(), `moved to ${pos}`).toBe(expected);
      }
      const placed = editor.state;
      const there = shown();
      type(editor, 'x');
      if (sameToolbarContext(placed, editor.state)) {
        same += 1;
        expect(shown(), `typed at ${pos}`).toBe(there);
      }
    }
    expect(same).toBeGreaterThan(20);
    // A selection is always looked at afresh.
    editor.commands.setTextSelection({ from: 2, to: 4 });
    expect(sameToolbarContext(editor.state, editor.state)).toBe(false);
  });
});
