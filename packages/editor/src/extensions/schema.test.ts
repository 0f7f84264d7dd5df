import { blockToJson, CONTENT_FIELD } from '@ombrail/core';
import type { JSONContent } from '@tiptap/core';
import { afterEach, describe, expect, test } from 'vitest';
import * as Y from 'yjs';
import { load, makeEditor, type } from '../../test/editor';

const revision = { id: 'r1', authorId: 'u1', authorName: 'Anne', date: 1700000000000 };
const ENTITY = '01hzy3k5m6n7p8q9r0s1t2v3w4';

// One of every node and mark of the schema.
const everything: JSONContent = {
  type: 'doc',
  content: [
    { type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'Chapitre' }] },
    { type: 'paragraph', attrs: { style: 'sceneTitle' }, content: [{ type: 'text', text: 'Scène' }] },
    {
      type: 'paragraph',
      attrs: { style: 'normal' },
      content: [
        { type: 'text', text: 'a', marks: [{ type: 'bold' }] },
        { type: 'text', text: 'b', marks: [{ type: 'italic' }] },
        { type: 'text', text: 'c', marks: [{ type: 'underline' }] },
        { type: 'text', text: 'd', marks: [{ type: 'strike' }] },
        { type: 'text', text: 'e', marks: [{ type: 'smallCaps' }] },
        { type: 'text', text: 'f', marks: [{ type: 'highlight' }] },
        { type: 'text', text: 'g', marks: [{ type: 'insertion', attrs: revision }] },
        { type: 'text', text: 'h', marks: [{ type: 'deletion', attrs: { ...revision, id: 'r2' } }] },
        { type: 'footnote', attrs: { text: 'Une note' } },
        { type: 'entityMention', attrs: { entityId: ENTITY, label: 'Jean' } },
        { type: 'hardBreak' },
        { type: 'text', text: 'fin' },
      ],
    },
    { type: 'blockquote', content: [{ type: 'paragraph', attrs: { style: 'quote' }, content: [{ type: 'text', text: 'q' }] }] },
    { type: 'bulletList', content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'l' }] }] }] },
    {
      type: 'orderedList',
      attrs: { start: 3 },
      content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'o' }] }] }],
    },
    { type: 'sceneBreak' },
    { type: 'paragraph', attrs: { style: 'letter' }, content: [{ type: 'text', text: 'Cher ami' }] },
  ],
};

// The editor's JSON without null attributes: what the stored layout keeps.
function withoutNulls(node: JSONContent): JSONContent {
  const out: JSONContent = { type: node.type };
  const attrs = Object.fromEntries(Object.entries(node.attrs ?? {}).filter(([, v]) => v !== null && v !== undefined));
  if (Object.keys(attrs).length) out.attrs = attrs;
  if (node.content?.length) out.content = node.content.map(withoutNulls);
  if (node.text !== undefined) out.text = node.text;
  if (node.marks?.length) out.marks = node.marks.map((m) => (m.attrs && Object.keys(m.attrs).length ? m : { type: m.type }));
  return out;
}

let editors: { destroy(): void }[] = [];
afterEach(() => {
  editors.forEach((e) => e.destroy());
  editors = [];
});

describe('stored layout of the fragment', () => {
  test('every node and mark lands in the fragment as the shared readers expect, and reads back the same', () => {
    const doc = new Y.Doc();
    const editor = makeEditor({ doc });
    editors.push(editor);
    load(editor, everything);

    const fragment = doc.getXmlFragment(CONTENT_FIELD);
    const elements = fragment.toArray() as Y.XmlElement[];
    expect(elements.map((e) => e.nodeName)).toEqual([
      'heading', 'paragraph', 'paragraph', 'blockquote', 'bulletList', 'orderedList', 'sceneBreak', 'paragraph',
    ]);
    // Every paragraph carries its style, normal included, even inside lists.
    expect(elements[2]!.getAttribute('style')).toBe('normal');
    const listParagraph = ((elements[4]!.toArray()[0] as Y.XmlElement).toArray()[0] as Y.XmlElement);
    expect(listParagraph.getAttribute('style')).toBe('normal');
    expect(elements[5]!.getAttributes()).toEqual({ start: 3 });

    // Marks are formatting attributes of the text runs; the revision marks
    // carry "--" and an 8-character hash; inline atoms are elements.
    const children = elements[2]!.toArray();
    const text = children[0] as Y.XmlText;
    const keys = text.toDelta().map((run: { attributes?: Record<string, unknown> }) => Object.keys(run.attributes ?? {}));
    expect(keys.slice(0, 6)).toEqual([['bold'], ['italic'], ['underline'], ['strike'], ['smallCaps'], ['highlight']]);
    expect(keys[6]![0]).toMatch(/^insertion--[A-Za-z0-9+/=]{8}$/);
    expect(keys[7]![0]).toMatch(/^deletion--[A-Za-z0-9+/=]{8}$/);
    expect(children.slice(1, 4).map((c) => (c as Y.XmlElement).nodeName)).toEqual(['footnote', 'entityMention', 'hardBreak']);
    expect((children[1] as Y.XmlElement).getAttribute('text')).toBe('Une note');

    const stored = elements.map((e) => blockToJson(e));
    expect(stored).toEqual(editor.getJSON().content!.map(withoutNulls));
  });

  test('an element the schema cannot show stays in the document and the editor opens read-only', () => {
    const doc = new Y.Doc();
    const fragment = doc.getXmlFragment(CONTENT_FIELD);
    const poem = new Y.XmlElement('poem');
    const p = new Y.XmlElement('paragraph');
    p.setAttribute('style', 'normal');
    p.insert(0, [new Y.XmlText('vers')]);
    fragment.insert(0, [p, poem]);

    const editor = makeEditor({ doc });
    editors.push(editor);
    expect(editor.isEditable).toBe(false);
    type(editor, 'x');
    editor.commands.insertContent('y');
    // A change from elsewhere still arrives, and the lock holds.
    doc.transact(() => (p.firstChild as Y.XmlText).insert(0, 'beaux '));
    expect(editor.isEditable).toBe(false);
    expect(fragment.toArray().map((e) => (e as Y.XmlElement).nodeName)).toEqual(['paragraph', 'poem']);
    expect((p.firstChild as Y.XmlText).toString()).toBe('beaux vers');
  });
});
