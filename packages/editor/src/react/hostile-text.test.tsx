import { CONTENT_FIELD, REMOTE_ORIGIN } from '@ombrail/core';
import type { Editor } from '@tiptap/core';
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { type } from '../../test/editor';
import { NESTING_LIMIT, fragmentDepth } from '../extensions/nesting';
import { SceneEditor } from './SceneEditor';

afterEach(cleanup);

function mounted(container: HTMLElement): Editor {
  const dom = container.querySelector('.ProseMirror') as (HTMLElement & { editor?: Editor }) | null;
  if (!dom?.editor) throw new Error('no editor mounted');
  return dom.editor;
}

/** A list nested `depth` levels deep, one word per level, built level by level as a member's device would. */
function deepList(doc: Y.Doc, depth: number): void {
  const fragment = doc.getXmlFragment(CONTENT_FIELD);
  doc.transact(() => {
    let holder: Y.XmlFragment | Y.XmlElement = fragment;
    for (let level = 0; level < depth; level++) {
      holder.insert(holder.length, [new Y.XmlElement('bulletList')]);
      const list = holder.get(holder.length - 1) as Y.XmlElement;
      list.insert(0, [new Y.XmlElement('listItem')]);
      const item = list.get(0) as Y.XmlElement;
      const paragraph = new Y.XmlElement('paragraph');
      paragraph.insert(0, [new Y.XmlText(`w${level}`)]);
      item.insert(0, [paragraph]);
      holder = item;
    }
  }, REMOTE_ORIGIN);
}

function deepHtml(depth: number): string {
  return '<ul><li><p>w</p>'.repeat(depth) + '</li></ul>'.repeat(depth);
}

/** The words the editor shows, in order. */
const words = (editor: Editor) => editor.state.doc.textBetween(0, editor.state.doc.content.size, ' ').split(/\s+/).filter(Boolean);

describe('deeply nested text', () => {
  const DEPTHS = [500, 1_500, 10_000];

  it.each(DEPTHS)('received while open at depth %i: flattened, every word kept, later typing kept', (depth) => {
    const doc = new Y.Doc();
    const view = render(<SceneEditor doc={doc} language="fr" />);
    const editor = mounted(view.container);
    const remote = new Y.Doc();
    deepList(remote, depth);
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(remote), REMOTE_ORIGIN);

    expect(words(editor)).toHaveLength(depth);
    expect(words(editor).at(-1)).toBe(`w${depth - 1}`);
    expect(fragmentDepth(doc.getXmlFragment(CONTENT_FIELD))).toBeLessThanOrEqual(NESTING_LIMIT * 2 + 2);
    expect(screen.queryByRole('alert')).toBeNull();

    editor.commands.focus('end');
    type(editor, 'fin');
    const reopened = new Y.Doc();
    Y.applyUpdate(reopened, Y.encodeStateAsUpdate(doc));
    const stored = reopened.getXmlFragment(CONTENT_FIELD).toString();
    expect(stored).toContain(`>w${depth - 1}<`);
    expect(stored).toContain('>fin<');
  });

  it('nested into a list already shown: flattened as well', () => {
    const doc = new Y.Doc();
    deepList(doc, 2);
    const view = render(<SceneEditor doc={doc} language="fr" />);
    const editor = mounted(view.container);
    const remote = new Y.Doc();
    Y.applyUpdate(remote, Y.encodeStateAsUpdate(doc));
    const item = (remote.getXmlFragment(CONTENT_FIELD).get(0) as Y.XmlElement).get(0) as Y.XmlElement;
    const inner = new Y.Doc();
    deepList(inner, 600);
    const lists = inner.getXmlFragment(CONTENT_FIELD).toArray().map((list) => (list as Y.XmlElement).clone());
    remote.transact(() => item.insert(item.length, lists), REMOTE_ORIGIN);
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(remote), REMOTE_ORIGIN);

    expect(words(editor)).toHaveLength(602);
    expect(fragmentDepth(doc.getXmlFragment(CONTENT_FIELD))).toBeLessThanOrEqual(NESTING_LIMIT * 2 + 2);
  });

  it.each(DEPTHS)('loaded at depth %i: the scene opens with every word', (depth) => {
    const doc = new Y.Doc();
    deepList(doc, depth);
    const view = render(<SceneEditor doc={doc} language="fr" />);
    expect(words(mounted(view.container))).toHaveLength(depth);
  });

  // The test page's own HTML parser recurses per level, so pastes stop at
  // 1,500 here; a browser's parser already caps pasted markup far lower.
  it.each([500, 1_500])('pasted at depth %i: text kept and the change goes out at once', (depth) => {
    const doc = new Y.Doc();
    const sent: Uint8Array[] = [];
    doc.on('update', (update: Uint8Array, origin: unknown) => {
      if (origin !== REMOTE_ORIGIN) sent.push(update);
    });
    const view = render(<SceneEditor doc={doc} language="fr" />);
    const editor = mounted(view.container);
    type(editor, 'avant');
    editor.view.pasteHTML(deepHtml(depth));
    type(editor, 'après');

    const count = (editor.state.doc.textContent.match(/w/g) ?? []).length;
    expect(count).toBe(depth);
    const server = new Y.Doc();
    for (const update of sent) Y.applyUpdate(server, update);
    const text = server.getXmlFragment(CONTENT_FIELD).toString();
    expect(text).toContain('avant');
    expect(text).toContain('après');
  });
});

describe('a text the editor cannot show whole', () => {
  it('an unknown element keeps the text read-only and says why', () => {
    const doc = new Y.Doc();
    const fragment = doc.getXmlFragment(CONTENT_FIELD);
    const paragraph = new Y.XmlElement('paragraph');
    paragraph.insert(0, [new Y.XmlText('gardé')]);
    fragment.insert(0, [paragraph, new Y.XmlElement('hologram')]);
    const view = render(<SceneEditor doc={doc} language="fr" />);
    expect(screen.getByRole('status').textContent).toMatch(/lecture seule/);
    expect(mounted(view.container).isEditable).toBe(false);
    expect(fragment.toString()).toContain('hologram');
  });
});
