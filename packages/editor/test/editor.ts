// Editors for the tests: built as the scene editor builds them, and driven
// through the view's own input handlers as a keyboard would.
import { Editor, type JSONContent } from '@tiptap/core';
import { afterEach } from 'vitest';
import * as Y from 'yjs';
import { ombrailExtensions, trackChangesKey, type OmbrailExtensionsOptions } from '../src';

export function makeEditor(options: Partial<OmbrailExtensionsOptions> & { editable?: boolean } = {}): Editor {
  const element = document.createElement('div');
  document.body.append(element);
  const { editable = true, ...extensionOptions } = options;
  const editor = new Editor({
    element,
    editable,
    extensions: ombrailExtensions({ doc: new Y.Doc(), language: 'fr', ...extensionOptions }),
    enableContentCheck: true,
    // The binding keeps what the schema cannot show and the editor turns
    // read-only; the screen reports it, nothing is thrown.
    onContentError: () => {},
  });
  return editor;
}

/** Makes editors for the tests of one file, each destroyed after the test that made it. */
export function editorsForFile(): (...args: Parameters<typeof makeEditor>) => Editor {
  let made: Editor[] = [];
  afterEach(() => {
    made.forEach((editor) => editor.destroy());
    made = [];
  });
  return (...args) => {
    const editor = makeEditor(...args);
    made.push(editor);
    return editor;
  };
}

/** Types each character through `handleTextInput`, as the browser's input would. */
export function type(editor: Editor, text: string): void {
  const { view } = editor;
  for (const ch of [...text]) {
    const { from, to } = view.state.selection;
    const deflt = () => view.state.tr.insertText(ch, from, to);
    const handled = view.someProp('handleTextInput', (f) => f(view, from, to, ch, deflt));
    if (!handled) view.dispatch(deflt());
  }
}

/** A key press through `handleKeyDown`; answers whether a handler took it. */
export function press(editor: Editor, key: string, init: KeyboardEventInit = {}): boolean {
  const { view } = editor;
  const event = new KeyboardEvent('keydown', { key, ...init });
  return view.someProp('handleKeyDown', (f) => f(view, event)) ?? false;
}

/** Two documents that pass every update to each other, as live collaboration does. */
export function syncedDocs(): [Y.Doc, Y.Doc] {
  const a = new Y.Doc();
  const b = new Y.Doc();
  a.on('update', (update: Uint8Array, origin: unknown) => origin !== b && Y.applyUpdate(b, update, a));
  b.on('update', (update: Uint8Array, origin: unknown) => origin !== a && Y.applyUpdate(a, update, b));
  return [a, b];
}

export function paragraph(text: string, style = 'normal'): JSONContent {
  return { type: 'paragraph', attrs: { style }, content: text ? [{ type: 'text', text }] : [] };
}

/** The top-level blocks as type and text, for short assertions. */
export function blocks(editor: Editor): string[] {
  const out: string[] = [];
  editor.state.doc.forEach((node) => {
    const style = node.type.name === 'paragraph' ? `.${node.attrs.style}` : '';
    out.push(`${node.type.name}${style}:${node.textContent}`);
  });
  return out;
}

/**
 * Sets the content as a loaded text, not as an edit: with tracking off an
 * edit would lose its deletion marks, with tracking on it would be tracked.
 */
export function load(editor: Editor, content: JSONContent | JSONContent[] | string): void {
  editor.chain().setMeta(trackChangesKey, true).setContent(content).run();
}
