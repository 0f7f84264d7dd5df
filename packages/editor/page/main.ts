// A page for driving the editor in a real browser: the browser tests type
// into it with real keys, and the keystroke benchmark measures it beside a
// bare editor built from the same Tiptap members.
import { CONTENT_FIELD } from '@ombrail/core';
import { Editor, type AnyExtension } from '@tiptap/core';
import { Collaboration } from '@tiptap/extension-collaboration';
import { StarterKit } from '@tiptap/starter-kit';
import * as Y from 'yjs';
import { CommentsDoc } from '@ombrail/core';
import { absolutePositionToRelativePosition, yUndoPluginKey, ySyncPluginKey } from '@tiptap/y-tiptap';
import { Awareness, applyAwarenessUpdate, encodeAwarenessUpdate } from 'y-protocols/awareness';
import {
  collectChanges,
  encodeAnchor,
  ombrailExtensions,
  refreshHighlights,
  resolveChanges,
  textWithoutDeletions,
  trackChangesKey,
} from '../src';
import '../src/extensions/editor.css';
import { timeKeystrokes } from './keystrokes';
import { scene } from './prose';

export type EditorKind = 'ombrail' | 'bare';

export interface PageState {
  blocks: string[];
  text: string;
  caretBlock: number;
  caretOffset: number;
  /** The blocks with their revisions: [+author:text] inserted, [-author:text] struck. */
  revisions: string[];
  /** The number of revisions. */
  changes: number;
  /** What the page shows, block by block. */
  shown: string[];
}

export interface MountOptions {
  tracking?: boolean;
  locked?: boolean;
  /** A co-author's editor on a second document kept in step. */
  coauthor?: boolean;
  comments?: CommentsDoc;
  /** Collaborators' carets, from an awareness of the page's document. */
  carets?: boolean;
}

export interface KeystrokeFigures {
  p50: number;
  p95: number;
  p99: number;
}

let current: Editor | null = null;
// A co-author's editor on a document kept in step with the page's one.
let coauthor: Editor | null = null;

let awareness: Awareness | null = null;

function extensionsFor(kind: EditorKind, doc: Y.Doc, language: string, options: MountOptions = {}): AnyExtension[] {
  if (kind === 'ombrail') {
    return ombrailExtensions({
      doc,
      language,
      trackChanges: { isEnabled: () => options.tracking ?? false, author: () => ({ id: 'anne', name: 'Anne' }) },
      locked: () => options.locked ?? false,
      comments: { comments: () => options.comments },
      caret: options.carets ? { awareness: (awareness = new Awareness(doc)), label: (name) => name } : undefined,
    });
  }
  return [StarterKit.configure({ undoRedo: false }), Collaboration.configure({ document: doc, field: CONTENT_FIELD })];
}

function syncedDocs(): [Y.Doc, Y.Doc] {
  const a = new Y.Doc();
  const b = new Y.Doc();
  a.on('update', (update: Uint8Array, origin: unknown) => origin !== b && Y.applyUpdate(b, update, a));
  b.on('update', (update: Uint8Array, origin: unknown) => origin !== a && Y.applyUpdate(a, update, b));
  return [a, b];
}

function mount(kind: EditorKind = 'ombrail', language = 'fr', options: MountOptions = {}): void {
  current?.destroy();
  coauthor?.destroy();
  awareness?.destroy();
  coauthor = null;
  awareness = null;
  const host = document.getElementById('host')!;
  host.replaceChildren();
  const [mine, theirs] = options.coauthor ? syncedDocs() : [new Y.Doc(), new Y.Doc()];
  current = new Editor({
    element: host,
    extensions: extensionsFor(kind, mine, language, options),
    enableContentCheck: true,
    onContentError: () => {},
  });
  if (options.coauthor) {
    coauthor = new Editor({
      element: document.createElement('div'),
      extensions: extensionsFor(kind, theirs, language),
      enableContentCheck: true,
      onContentError: () => {},
    });
  }
  // Focused at once: Tiptap's focus command waits for the next frame.
  current.view.focus();
}

function state(): PageState {
  const editor = current!;
  const blocks: string[] = [];
  editor.state.doc.forEach((node) => {
    const style = node.type.name === 'paragraph' ? `.${node.attrs.style}` : '';
    blocks.push(`${node.type.name}${style}:${node.textContent}`);
  });
  const { $from } = editor.state.selection;
  const revisions: string[] = [];
  editor.state.doc.forEach((block) => {
    let out = '';
    block.forEach((node) => {
      const ins = node.marks.find((m) => m.type.name === 'insertion');
      const del = node.marks.find((m) => m.type.name === 'deletion');
      if (!ins && !del) out += node.text ?? `<${node.type.name}>`;
      else out += `[${ins ? `+${ins.attrs.authorId}` : ''}${del ? `-${del.attrs.authorId}` : ''}:${node.text}]`;
    });
    revisions.push(out);
  });
  return {
    blocks,
    text: editor.getText({ blockSeparator: '\n\n' }),
    caretBlock: $from.index(0),
    caretOffset: $from.parentOffset,
    revisions,
    changes: collectChanges(editor.state.doc).length,
    shown: [...editor.view.dom.children].map((child) => child.textContent ?? ''),
  };
}

/** Paragraphs loaded as a text (not as an edit), outside the undo history's last step, the caret at the end. */
function load(paragraphs: string[]): void {
  const editor = current!;
  editor
    .chain()
    .setMeta(trackChangesKey, true)
    .setContent(paragraphs.map((text) => ({ type: 'paragraph', content: text ? [{ type: 'text', text }] : [] })))
    .focus('end')
    .run();
  yUndoPluginKey.getState(editor.state)?.undoManager.stopCapturing();
  editor.view.focus();
}

function setCaret(block: number, offset: number): void {
  const editor = current!;
  let pos = 0;
  editor.state.doc.forEach((node, at, index) => {
    if (index === block) pos = at + 1 + offset;
  });
  editor.commands.setTextSelection(pos);
  editor.view.focus();
}

/** A co-author writes at the start of the text. */
function coauthorWrites(text: string): void {
  coauthor!.commands.insertContentAt(1, text);
}

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;
}

export type BenchSetup = 'plain' | 'annotated';

export interface WalkFigures {
  revisions: number;
  collectChanges: number;
  resolveChanges: number;
  textWithoutDeletions: number;
  /** Baseline: the editor's plain text, one walk of the same document. */
  getText: number;
}

const THREADS = 50;
const CARETS = 3;

/**
 * The scene in an editor, the caret mid-text. Annotated: tracking on, 50
 * highlighted threads and 3 collaborators' carets drawn.
 */
async function sceneEditor(kind: EditorKind, words: number, setup: BenchSetup): Promise<Editor> {
  const annotated = setup === 'annotated';
  const comments = annotated ? new CommentsDoc(new Y.Doc()) : undefined;
  mount(kind, 'fr', annotated ? { tracking: true, comments, carets: true } : {});
  const editor = current!;
  editor
    .chain()
    .setMeta(trackChangesKey, true)
    .setContent(scene(words).map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })))
    .run();
  const starts: number[] = [];
  editor.state.doc.forEach((_node, offset) => starts.push(offset + 1));
  const middle = editor.state.doc.child(editor.state.doc.childCount >> 1);
  const caret = starts[editor.state.doc.childCount >> 1]! + (middle.content.size >> 1);
  if (annotated) {
    const step = Math.floor(starts.length / THREADS);
    for (let t = 0; t < THREADS; t++) {
      const from = starts[t * step]! + 3;
      const anchor = { start: encodeAnchor(editor.state, from)!, end: encodeAnchor(editor.state, from + 20)! };
      comments!.add({ kind: 'comment', anchor, quote: '', author: { id: 'b', name: 'B' }, text: 'Remarque' });
    }
    refreshHighlights(editor.view);
    const sync = ySyncPluginKey.getState(editor.state)!;
    for (let c = 0; c < CARETS; c++) {
      const other = new Awareness(new Y.Doc());
      const at = Y.relativePositionToJSON(absolutePositionToRelativePosition(caret + 40 * (c + 1), sync.type, sync.binding.mapping));
      other.setLocalState({ user: { id: `m${c}`, name: `Membre ${c}`, color: `presence-${c + 1}` }, cursor: { anchor: at, head: at } });
      applyAwarenessUpdate(awareness!, encodeAwarenessUpdate(other, [other.clientID]), 'remote');
      other.destroy();
    }
    // The carets are drawn a task after the awareness changed.
    await new Promise((resolve) => setTimeout(resolve, 20));
    const drawn = editor.view.dom.querySelectorAll('.om-pcursor').length;
    const highlighted = new Set([...editor.view.dom.querySelectorAll('mark.om-hl')].map((m) => m.getAttribute('data-thread-id'))).size;
    if (drawn !== CARETS || highlighted !== THREADS) throw new Error(`set-up drew ${drawn} carets and ${highlighted} threads`);
  }
  editor.commands.setTextSelection(caret);
  return editor;
}

function figures(times: number[]): KeystrokeFigures {
  times.sort((a, b) => a - b);
  return { p50: percentile(times, 50), p95: percentile(times, 95), p99: percentile(times, 99) };
}

/**
 * One keystroke is the editor's own text input handling (input rules
 * included) and then a caret position query, so that layout is counted.
 */
async function measureKeystrokes(
  kind: EditorKind,
  words: number,
  warmUp: number,
  keys: number,
  setup: BenchSetup = 'plain',
): Promise<KeystrokeFigures> {
  const editor = await sceneEditor(kind, words, setup);
  return figures(await timeKeystrokes(editor.view, warmUp, keys));
}

/**
 * Backspace over unchanged text: the key handlers first (they pass on a
 * character), then the deletion the editor reads back from the page, then a
 * caret position query.
 */
async function measureBackspaces(kind: EditorKind, words: number, warmUp: number, keys: number, setup: BenchSetup): Promise<KeystrokeFigures> {
  const editor = await sceneEditor(kind, words, setup);
  const view = editor.view;
  const times: number[] = [];
  for (let k = 0; k < warmUp + keys; k++) {
    const start = performance.now();
    const event = new KeyboardEvent('keydown', { key: 'Backspace', keyCode: 8 });
    if (!view.someProp('handleKeyDown', (f) => f(view, event))) {
      const { from } = view.state.selection;
      view.dispatch(view.state.tr.delete(from - 1, from));
    }
    view.coordsAtPos(view.state.selection.head);
    const spent = performance.now() - start;
    if (k >= warmUp) times.push(spent);
  }
  if (setup === 'annotated' && collectChanges(editor.state.doc).length !== 1) throw new Error('the deletions did not make one revision');
  return figures(times);
}

const medianOf = (runs: number, work: () => unknown): number => {
  const times: number[] = [];
  for (let r = 0; r < runs; r++) {
    const start = performance.now();
    work();
    times.push(performance.now() - start);
  }
  return figures(times).p50;
};

/** The document walks over a scene holding `revisions` revisions, half inserted, half struck. */
async function measureWalks(words: number, revisions: number, runs: number): Promise<WalkFigures> {
  const editor = await sceneEditor('ombrail', words, 'plain');
  const { state } = editor;
  const tr = state.tr.setMeta(trackChangesKey, true);
  // Runs of 12 characters, 40 apart, spread over the whole scene.
  const ranges: number[] = [];
  state.doc.forEach((node, offset) => {
    for (let at = 0; at + 12 < node.content.size; at += 40) ranges.push(offset + 1 + at);
  });
  const step = Math.max(1, Math.floor(ranges.length / revisions));
  for (let made = 0; made < revisions && made * step < ranges.length; made++) {
    const from = ranges[made * step]!;
    const type = state.schema.marks[made % 2 === 0 ? 'insertion' : 'deletion']!;
    tr.addMark(from, from + 12, type.create({ id: `r${made}`, authorId: 'b', authorName: 'B', date: 1 }));
  }
  editor.view.dispatch(tr);
  const counted = collectChanges(editor.state.doc).length;
  return {
    revisions: counted,
    collectChanges: medianOf(runs, () => collectChanges(editor.state.doc)),
    resolveChanges: medianOf(runs, () => resolveChanges(editor.state, true)),
    textWithoutDeletions: medianOf(runs, () => textWithoutDeletions(editor, '\n\n')),
    getText: medianOf(runs, () => editor.getText({ blockSeparator: '\n\n' })),
  };
}

const api = { mount, state, load, setCaret, coauthorWrites, measureKeystrokes, measureBackspaces, measureWalks };
declare global {
  interface Window {
    editorPage: typeof api;
  }
}
window.editorPage = api;
