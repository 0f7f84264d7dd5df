import { CONTENT_FIELD, NNBSP } from '@ombrail/core';
import * as Y from 'yjs';
import { DOMParser } from '@tiptap/pm/model';
import { describe, expect, test } from 'vitest';
import { blocks, editorsForFile, paragraph, press, syncedDocs, type } from '../../test/editor';
import { textWithoutDeletions } from './track-changes';

const open = editorsForFile();

const ENTITY = '01hzy3k5m6n7p8q9r0s1t2v3w4';

describe('scene breaks', () => {
  test.each(['***', '\u2042'])('%s then Enter gives a break and an empty paragraph holding the caret', (typed) => {
    const editor = open();
    type(editor, 'Avant');
    press(editor, 'Enter');
    type(editor, typed);
    expect(press(editor, 'Enter')).toBe(true);
    expect(blocks(editor)).toEqual(['paragraph.normal:Avant', 'sceneBreak:', 'paragraph.normal:']);
    const { $from } = editor.state.selection;
    expect($from.parent.type.name).toBe('paragraph');
    expect($from.index(0)).toBe(2);
  });

  test('three asterisks followed by more text split like any paragraph', () => {
    const editor = open();
    type(editor, '***x');
    press(editor, 'Enter');
    expect(blocks(editor)).toEqual(['paragraph.normal:***x', 'paragraph.normal:']);
  });

  test.each([
    // [paragraphs, caret, expected blocks, text of the caret's block]
    [['avantaprès'], 6, ['paragraph.normal:avant', 'sceneBreak:', 'paragraph.normal:après'], 'après'],
    [['fin'], 4, ['paragraph.normal:fin', 'sceneBreak:', 'paragraph.normal:'], ''],
    [['un', 'deux'], 3, ['paragraph.normal:un', 'sceneBreak:', 'paragraph.normal:deux'], 'deux'],
  ])('insertSceneBreak in %j at %i puts the caret at the start of the next text block', (texts, caret, expected, text) => {
    const editor = open();
    editor.commands.setContent(texts.map((t) => paragraph(t)));
    editor.commands.setTextSelection(caret);
    expect(editor.commands.insertSceneBreak()).toBe(true);
    expect(blocks(editor)).toEqual(expected);
    expect(editor.state.selection.empty).toBe(true);
    expect(editor.state.selection.$from.parentOffset).toBe(0);
    expect(editor.state.selection.$from.parent.textContent).toBe(text);
    expect(editor.state.selection.$from.index(0)).toBe(2);
  });

  test('a document whose last block is a break gets an empty paragraph after it', () => {
    const editor = open();
    editor.commands.setContent([paragraph('a'), { type: 'sceneBreak' }]);
    expect(blocks(editor)).toEqual(['paragraph.normal:a', 'sceneBreak:', 'paragraph.normal:']);
  });
});

describe('Enter and paragraph styles', () => {
  test.each([
    // [style, caret offset, expected blocks]
    ['sceneTitle', 5, ['paragraph.sceneTitle:Titre', 'paragraph.normal:']],
    ['sceneTitle', 2, ['paragraph.sceneTitle:Ti', 'paragraph.sceneTitle:tre']],
    ['quote', 5, ['paragraph.quote:Titre', 'paragraph.quote:']],
  ])('Enter in a %s paragraph at offset %i', (style, offset, expected) => {
    const editor = open();
    editor.commands.setContent([paragraph('Titre', style)]);
    editor.commands.setTextSelection(1 + offset);
    expect(press(editor, 'Enter')).toBe(true);
    expect(blocks(editor)).toEqual(expected);
  });

  test('setParagraphStyle turns a heading into a styled paragraph and refuses an unknown style', () => {
    const editor = open();
    editor.commands.setContent([{ type: 'heading', attrs: { level: 1 }, content: [{ type: 'text', text: 'T' }] }]);
    editor.commands.setTextSelection(1);
    expect(editor.commands.setParagraphStyle('poem' as never)).toBe(false);
    expect(editor.commands.setParagraphStyle('letter')).toBe(true);
    // The trailing paragraph stays: a heading was the last block.
    expect(blocks(editor)).toEqual(['paragraph.letter:T', 'paragraph.normal:']);
  });
});

describe('paste', () => {
  test.each([
    ['<hr>', ['sceneBreak:', 'paragraph.normal:']],
    ['<p>voir <a href="https://example.org">ce lien</a></p>', ['paragraph.normal:voir ce lien']],
    ['<p>a</p><h3>trois</h3><h2>deux</h2><p>b</p>', ['paragraph.normal:a', 'paragraph.normal:trois', 'heading:deux', 'paragraph.normal:b']],
    [
      '<p>a</p><p data-style="x">b</p><p data-style="letter">c</p><p>d</p>',
      ['paragraph.normal:a', 'paragraph.normal:b', 'paragraph.letter:c', 'paragraph.normal:d'],
    ],
  ])('%s', (html, expected) => {
    const editor = open({ typography: false });
    editor.view.pasteHTML(html);
    expect(blocks(editor)).toEqual(expected);
    expect(editor.getHTML()).not.toContain('href');
  });

  test('a mention keeps a well-formed entity id and loses any other', () => {
    const editor = open();
    editor.view.pasteHTML(
      `<p><span class="om-mention" data-entity-id="${ENTITY}">Jean</span> et ` +
        '<span class="om-mention" data-entity-id="../x">Marie</span></p>',
    );
    const mentions: Record<string, unknown>[] = [];
    editor.state.doc.descendants((node) => {
      if (node.type.name === 'entityMention') mentions.push(node.attrs);
    });
    expect(mentions).toEqual([
      { entityId: ENTITY, label: 'Jean' },
      { entityId: '', label: 'Marie' },
    ]);
  });

  test('revision marks read their attributes back, an unreadable date as 0', () => {
    // Parsed directly: a paste with tracking off would lose its deletion marks.
    const editor = open({ typography: false });
    const element = document.createElement('div');
    element.innerHTML =
      '<p><ins data-revision-id="r1" data-author-id="u1" data-author-name="Anne" data-date="1700000000000">a</ins>' +
      '<del data-revision-id="r2" data-date="hier">b</del><ins>c</ins></p>';
    const parsed = DOMParser.fromSchema(editor.schema).parse(element);
    const marks = parsed.toJSON().content[0].content.map((n: { marks?: unknown[] }) => n.marks ?? []);
    expect(marks).toEqual([
      [{ type: 'insertion', attrs: { id: 'r1', authorId: 'u1', authorName: 'Anne', date: 1700000000000 } }],
      [{ type: 'deletion', attrs: { id: 'r2', authorId: '', authorName: '', date: 0 } }],
      [],
    ]);
  });

  test.each([
    [true, `"Bonjour !"`, `«\u00a0Bonjour${NNBSP}!\u00a0»`],
    [false, `"Bonjour !"`, `"Bonjour !"`],
  ])('typography %s', (typography, pasted, expected) => {
    const editor = open({ typography });
    editor.view.pasteHTML(`<p>${pasted}</p>`);
    expect(editor.state.doc.firstChild!.textContent).toBe(expected);
  });
});

describe('typing typography', () => {
  test('French "- " at the start of a paragraph gives a dialogue dash, not a list', () => {
    const editor = open();
    type(editor, '- Oui');
    expect(blocks(editor)).toEqual(['paragraph.normal:—\u00a0Oui']);
  });

  test('English "- " still starts a list, and the rules follow the language', () => {
    const editor = open({ language: 'en' });
    type(editor, '- "Yes"');
    expect(editor.state.doc.firstChild!.type.name).toBe('bulletList');
    expect(editor.state.doc.textContent).toBe('“Yes”');
  });

  test.each([
    ['untracked', false, `Il dit${NNBSP}!`],
    ['tracked', true, `Il dit${NNBSP}!`],
  ])('%s: a rewritten mark goes out as one transaction, and Backspace right after gives back what was typed', (_name, tracking, rewritten) => {
    const editor = open({ trackChanges: { isEnabled: () => tracking, author: () => ({ id: 'anne', name: 'Anne' }) } });
    type(editor, 'Il dit ');
    const changes: string[] = [];
    editor.on('transaction', ({ transaction }) => {
      if (transaction.docChanged) changes.push(transaction.doc.textContent);
    });
    type(editor, '!');
    expect(changes).toEqual([rewritten]);
    if (tracking) expect(editor.state.doc.firstChild!.child(0).marks.map((m) => m.type.name)).toEqual(['insertion']);
    expect(press(editor, 'Backspace')).toBe(true);
    expect(textWithoutDeletions(editor, '\n')).toBe('Il dit !');
  });

  test('without typography nothing is rewritten', () => {
    const editor = open({ typography: false });
    type(editor, 'Bonjour !');
    expect(editor.state.doc.textContent).toBe('Bonjour !');
  });

  test('typography runs before collaboration and the list rule of equal or lower priority', () => {
    const editor = open();
    const keys = editor.state.plugins.map((p) => (p as unknown as { key: string }).key);
    const typography = keys.findIndex((k) => k.startsWith('ombrailTypographyPaste'));
    const sync = keys.findIndex((k) => k.startsWith('y-sync'));
    expect(typography).toBeGreaterThan(-1);
    expect(sync).toBeGreaterThan(typography);
  });
});

describe('inline atoms never carry marks', () => {
  test('bold over a footnote and a mention leaves both bare, on both devices', () => {
    const [docA, docB] = syncedDocs();
    const a = open({ doc: docA });
    const b = open({ doc: docB });
    a.commands.setContent([
      {
        type: 'paragraph',
        attrs: { style: 'normal' },
        content: [
          { type: 'text', text: 'un ' },
          { type: 'footnote', attrs: { text: 'note' } },
          { type: 'text', text: ' deux ' },
          { type: 'entityMention', attrs: { entityId: ENTITY, label: 'Jean' } },
          { type: 'text', text: ' trois' },
        ],
      },
    ]);
    a.chain().selectAll().toggleBold().run();
    for (const editor of [a, b]) {
      const atoms: string[][] = [];
      editor.state.doc.descendants((node) => {
        if (node.isInline && !node.isText) atoms.push(node.marks.map((m) => m.type.name));
      });
      expect(atoms).toEqual([[], []]);
      expect(editor.state.doc.firstChild!.firstChild!.marks.map((m) => m.type.name)).toEqual(['bold']);
    }
    expect(b.getJSON()).toEqual(a.getJSON());
    expect(b.getText()).toBe('un  deux Jean trois');
  });
});

describe('text of a document', () => {
  test('a break gives ⁂, a footnote nothing, a mention its label, a hard break a line feed', () => {
    const editor = open();
    editor.commands.setContent([
      {
        type: 'paragraph',
        attrs: { style: 'normal' },
        content: [
          { type: 'text', text: 'deux mots' },
          { type: 'footnote', attrs: { text: 'ignorée' } },
          { type: 'text', text: ' trois ' },
          { type: 'entityMention', attrs: { entityId: ENTITY, label: 'Jean' } },
          { type: 'hardBreak' },
          { type: 'text', text: 'fin' },
        ],
      },
      { type: 'sceneBreak' },
      paragraph('après'),
    ]);
    expect(editor.getText({ blockSeparator: '\n\n' })).toBe('deux mots trois Jean\nfin\n\n\u2042\n\nafter'.replace('after', 'après'));
  });
});

describe('history', () => {
  // Tiptap announces a new editor a task after building it.
  const created = () => new Promise((resolve) => setTimeout(resolve, 0));

  test('undo and redo are those of the replicated document, through the keys', async () => {
    const editor = open();
    await created();
    type(editor, 'Bonjour');
    expect(editor.extensionManager.extensions.some((e) => e.name === 'undoRedo')).toBe(false);
    const mod = { ctrlKey: true };
    expect(press(editor, 'z', mod)).toBe(true);
    // The first block of a new text survives: the editor stays writable.
    expect(blocks(editor)).toEqual(['paragraph.normal:']);
    expect(editor.isEditable).toBe(true);
    expect(press(editor, 'y', mod)).toBe(true);
    expect(editor.getText()).toBe('Bonjour');
  });
});

describe('placeholder', () => {
  test('shows on the first paragraph only while the whole text is empty and editable', () => {
    const editor = open({ placeholder: 'Il était une fois…' });
    const first = () => editor.view.dom.querySelector('p')!;
    expect(first().classList.contains('is-editor-empty')).toBe(true);
    expect(first().getAttribute('data-placeholder')).toBe('Il était une fois…');
    type(editor, 'x');
    expect(editor.view.dom.querySelector('.is-editor-empty')).toBeNull();
    editor.commands.clearContent();
    editor.setEditable(false);
    expect(editor.view.dom.querySelector('.is-editor-empty')).toBeNull();
  });

  test('is absent when none is given', () => {
    const editor = open();
    expect(editor.extensionManager.extensions.some((e) => e.name === 'placeholder')).toBe(false);
  });
});

describe('footnotes', () => {
  test('insertFootnote trims its text and refuses an empty one', () => {
    const editor = open();
    expect(editor.commands.insertFootnote('   ')).toBe(false);
    expect(editor.commands.insertFootnote('  Voir plus loin. ')).toBe(true);
    const html = editor.getHTML();
    expect(html).toContain('<sup class="om-fn" role="doc-noteref" data-footnote="Voir plus loin." title="Voir plus loin." aria-label="Voir plus loin."></sup>');
  });
});
