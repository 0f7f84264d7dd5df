// A page for driving the whole scene editor component in a real browser:
// the browser tests press real keys in it, and the keystroke benchmark
// measures it beside a bare editor made of the same Tiptap members.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import '../src/extensions/editor.css';
import { CONTENT_FIELD, CommentsDoc, countWords } from '@ombrail/core';
import type { EditorCommand } from '@ombrail/ui';
import { Editor } from '@tiptap/core';
import { Collaboration } from '@tiptap/extension-collaboration';
import { StarterKit } from '@tiptap/starter-kit';
import { absolutePositionToRelativePosition, ySyncPluginKey } from '@tiptap/y-tiptap';
import { createRef, type ComponentProps } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { Awareness, applyAwarenessUpdate, encodeAwarenessUpdate } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { encodeAnchor, refreshHighlights, textWithoutDeletions, trackChangesKey } from '../src';
import { SceneEditor, type SceneEditorHandle } from '../src/react';
import { timeKeystrokes } from './keystrokes';
import { scene } from './prose';

export type SceneProps = Partial<Omit<ComponentProps<typeof SceneEditor>, 'doc' | 'ref'>>;

export interface SceneState {
  text: string;
  blocks: string[];
  focusInText: boolean;
  selection: [number, number];
  activeDescendant: string | null;
  options: string[];
  /** The placed popover's top left corner and its list's bottom; the trigger's box; or null. */
  popover: { top: number; left: number; bottom: number } | null;
  trigger: { top: number; bottom: number; left: number } | null;
  scrollTop: number;
  /** Middle of the caret line minus the middle of the scrolling area. */
  caretOffset: number;
  /** The caret line's box on screen. */
  caret: { top: number; bottom: number };
  /** Same editor as when mounted. */
  sameEditor: boolean;
  reports: { counts: number; active: number; mentions: number };
}

export interface SceneFigures {
  p50: number;
  p95: number;
  p99: number;
}

const ENTITIES = [
  { id: '01hzzzzzzzzzzzzzzzzzzzzzza', name: 'Marthe', icon: 'user-round', templateName: 'Personnage' },
  { id: '01hzzzzzzzzzzzzzzzzzzzzzzb', name: 'Marseille', icon: 'map-pin', templateName: 'Lieu' },
];

let root: Root | null = null;
let doc = new Y.Doc();
let props: SceneProps = {};
let firstEditor: Editor | null = null;
let bare: Editor | null = null;
const handle = createRef<SceneEditorHandle>();
const reports = { counts: 0, active: 0, mentions: 0 };

function editor(): Editor {
  const dom = document.querySelector('#root .ProseMirror') as (HTMLElement & { editor?: Editor }) | null;
  if (!dom?.editor) throw new Error('no editor mounted');
  return dom.editor;
}

function draw(): void {
  flushSync(() => root!.render(<SceneEditor ref={handle} doc={doc} language="fr" {...props} />));
}

/** Mounts the component on a new document holding `paragraphs`, the caret at the end, focused. */
function mount(options: SceneProps = {}, paragraphs: string[] = []): void {
  root?.unmount();
  bare?.destroy();
  bare = null;
  doc = new Y.Doc();
  props = {
    ...options,
    onCounts: () => void reports.counts++,
    onActiveChange: (_: EditorCommand[]) => void reports.active++,
    onMentions: () => void reports.mentions++,
    entities: options.entities === undefined ? { search: (query) => ENTITIES.filter((e) => e.name.startsWith(query)) } : options.entities,
  };
  root = createRoot(document.getElementById('root')!);
  draw();
  firstEditor = editor();
  if (paragraphs.length > 0) load(paragraphs);
  editor().commands.setTextSelection(editor().state.doc.content.size - 1);
  editor().view.focus();
}

function load(paragraphs: string[]): void {
  editor()
    .chain()
    .setMeta(trackChangesKey, true)
    .setContent(paragraphs.map((text) => ({ type: 'paragraph', content: text ? [{ type: 'text', text }] : [] })))
    .run();
}

/** Another, empty text in the mounted component's place, as a scene switch gives it. */
function switchText(): void {
  doc = new Y.Doc();
  draw();
}

/** Changes some props of the mounted component. */
function update(next: SceneProps): void {
  props = { ...props, ...next };
  draw();
}

function setCaret(block: number, offset: number): void {
  const instance = editor();
  let pos = 0;
  instance.state.doc.forEach((node, at, index) => {
    if (index === block) pos = at + 1 + offset;
  });
  instance.commands.setTextSelection(pos);
  instance.view.focus();
}

function caretOffset(): number {
  const instance = editor();
  const caret = instance.view.coordsAtPos(instance.state.selection.head);
  const area = document.getElementById('scroller')!;
  return (caret.top + caret.bottom) / 2 - (area.getBoundingClientRect().top + area.clientHeight / 2);
}

function state(): SceneState {
  const instance = editor();
  const dom = instance.view.dom;
  // A list not placed yet is drawn transparent: it has no place to report.
  const pop = document.querySelector<HTMLElement>('.om-se-pop:not([style*="opacity"])');
  const trigger = dom.querySelector('.suggestion');
  const blocks: string[] = [];
  instance.state.doc.forEach((node) => blocks.push(`${node.type.name}.${node.attrs.style ?? ''}:${node.textContent}`));
  const rect = (element: Element | null) => element?.getBoundingClientRect() ?? null;
  const popRect = rect(pop);
  const triggerRect = rect(trigger);
  return {
    text: textWithoutDeletions(instance, '\n\n'),
    blocks,
    focusInText: document.activeElement === dom,
    selection: [instance.state.selection.from, instance.state.selection.to],
    activeDescendant: dom.getAttribute('aria-activedescendant'),
    options: [...document.querySelectorAll('[role="option"]')].map((option) => option.id),
    popover: popRect && { top: popRect.top, left: popRect.left, bottom: rect(pop!.firstElementChild)?.bottom ?? popRect.bottom },
    trigger: triggerRect && { top: triggerRect.top, bottom: triggerRect.bottom, left: triggerRect.left },
    scrollTop: document.getElementById('scroller')!.scrollTop,
    caretOffset: caretOffset(),
    caret: (({ top, bottom }) => ({ top, bottom }))(instance.view.coordsAtPos(instance.state.selection.head)),
    sameEditor: instance === firstEditor,
    reports: { ...reports },
  };
}

/** Scrolls the writing area so that the caret stands `offset` px below its middle. */
function placeCaretLine(offset: number): void {
  document.getElementById('scroller')!.scrollTop += caretOffset() - offset;
}

/** The behaviours asked of scrollBy, in order, so tests can tell smooth from instant. */
const scrolls: string[] = [];
const scrollBy = Element.prototype.scrollBy;
Element.prototype.scrollBy = function (this: Element, ...args: unknown[]) {
  const options = args[0];
  scrolls.push(typeof options === 'object' && options !== null ? String((options as ScrollToOptions).behavior ?? 'auto') : 'auto');
  return (scrollBy as (...a: unknown[]) => void).apply(this, args);
} as Element['scrollBy'];

function takeScrolls(): string[] {
  return scrolls.splice(0);
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

// ---- Benchmark --------------------------------------------------------------

const THREADS = 50;
const CARETS = 3;

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;
}

function figures(times: number[]): SceneFigures {
  times.sort((a, b) => a - b);
  return { p50: percentile(times, 50), p95: percentile(times, 95), p99: percentile(times, 99) };
}

/**
 * The whole component on the scene, everything live: counts, toolbar state,
 * mentions, typewriter, tracking, 50 highlighted threads and 3 collaborators'
 * carets; the caret mid-text.
 */
async function liveScene(words: number): Promise<Editor> {
  const comments = new CommentsDoc(new Y.Doc());
  mount({ typewriter: true, trackChanges: true, comments, author: { id: 'anne', name: 'Anne' } }, scene(words));
  const awarenessOfDoc = new Awareness(doc);
  update({ awareness: awarenessOfDoc, user: { id: 'anne', name: 'Anne', color: 'presence-1' } });
  const instance = editor();
  const starts: number[] = [];
  instance.state.doc.forEach((_node, offset) => starts.push(offset + 1));
  const middle = instance.state.doc.child(instance.state.doc.childCount >> 1);
  const caret = starts[instance.state.doc.childCount >> 1]! + (middle.content.size >> 1);
  const step = Math.floor(starts.length / THREADS);
  for (let t = 0; t < THREADS; t++) {
    const from = starts[t * step]! + 3;
    const anchor = { start: encodeAnchor(instance.state, from)!, end: encodeAnchor(instance.state, from + 20)! };
    comments.add({ kind: 'comment', anchor, quote: '', author: { id: 'b', name: 'B' }, text: 'Remarque' });
  }
  refreshHighlights(instance.view);
  const sync = ySyncPluginKey.getState(instance.state)!;
  for (let c = 0; c < CARETS; c++) {
    const other = new Awareness(new Y.Doc());
    const at = Y.relativePositionToJSON(absolutePositionToRelativePosition(caret + 40 * (c + 1), sync.type, sync.binding.mapping));
    other.setLocalState({ user: { id: `m${c}`, name: `Membre ${c}`, color: `presence-${c + 1}` }, cursor: { anchor: at, head: at } });
    applyAwarenessUpdate(awarenessOfDoc, encodeAwarenessUpdate(other, [other.clientID]), 'remote');
    other.destroy();
  }
  await new Promise((resolve) => setTimeout(resolve, 20));
  const drawn = instance.view.dom.querySelectorAll('.om-pcursor').length;
  const highlighted = new Set([...instance.view.dom.querySelectorAll('mark.om-hl')].map((m) => m.getAttribute('data-thread-id'))).size;
  if (drawn !== CARETS || highlighted !== THREADS) throw new Error(`set-up drew ${drawn} carets and ${highlighted} threads`);
  instance.commands.setTextSelection(caret);
  instance.view.focus();
  return instance;
}

/** A bare editor (starter kit and binding) on the same scene, caret mid-text. */
function bareScene(words: number): Editor {
  root?.unmount();
  root = null;
  bare?.destroy();
  const host = document.getElementById('root')!;
  host.replaceChildren();
  const element = document.createElement('article');
  element.className = 'om-ms';
  host.append(element);
  bare = new Editor({
    element,
    extensions: [StarterKit.configure({ undoRedo: false }), Collaboration.configure({ document: new Y.Doc(), field: CONTENT_FIELD })],
    enableContentCheck: true,
    onContentError: () => {},
  });
  bare.commands.setContent(scene(words).map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })));
  const middle = bare.state.doc.child(bare.state.doc.childCount >> 1);
  let start = 0;
  bare.state.doc.forEach((_node, offset, index) => {
    if (index === bare!.state.doc.childCount >> 1) start = offset + 1;
  });
  bare.commands.setTextSelection(start + (middle.content.size >> 1));
  bare.view.focus();
  return bare;
}

/**
 * One keystroke is the editor's text input handling and a caret position
 * query (layout counted), then what follows it within the frame: the
 * component's toolbar frame and the typewriter's frame are awaited every
 * 50 keys so that their cost is counted with the keys.
 */
async function measureKeystrokes(kind: 'scene' | 'bare', words: number, warmUp: number, keys: number): Promise<SceneFigures> {
  const instance = kind === 'scene' ? await liveScene(words) : bareScene(words);
  const times = await timeKeystrokes(instance.view, warmUp, keys, (k) => (k % 50 === 0 ? nextFrame() : undefined));
  return figures(times);
}

/** The counts run: `countWords` of the text without deletions, median of `runs`. */
async function measureCounts(words: number, runs: number): Promise<{ counts: number; words: number }> {
  const instance = await liveScene(words);
  const times: number[] = [];
  let counted = 0;
  for (let r = 0; r < runs; r++) {
    const start = performance.now();
    counted = countWords(textWithoutDeletions(instance, '\n\n'));
    times.push(performance.now() - start);
  }
  return { counts: figures(times).p50, words: counted };
}

/** Mounting: the component with its document already filled, beside a bare editor on the same document. */
function measureMount(words: number, runs: number): { scene: number; bare: number } {
  const filled = new Y.Doc();
  const loader = bareScene(words);
  Y.applyUpdate(filled, Y.encodeStateAsUpdate(ySyncPluginKey.getState(loader.state)!.doc));
  const scenes: number[] = [];
  const bares: number[] = [];
  for (let r = 0; r < runs; r++) {
    bare?.destroy();
    bare = null;
    root?.unmount();
    root = null;
    const host = document.getElementById('root')!;
    host.replaceChildren();
    const copy = new Y.Doc();
    Y.applyUpdate(copy, Y.encodeStateAsUpdate(filled));
    let start = performance.now();
    root = createRoot(host);
    flushSync(() => root!.render(<SceneEditor doc={copy} language="fr" typewriter onCounts={() => {}} />));
    editor().view.coordsAtPos(1);
    scenes.push(performance.now() - start);
    root.unmount();
    root = null;

    const plain = new Y.Doc();
    Y.applyUpdate(plain, Y.encodeStateAsUpdate(filled));
    const element = document.createElement('article');
    element.className = 'om-ms';
    host.replaceChildren(element);
    start = performance.now();
    bare = new Editor({
      element,
      extensions: [StarterKit.configure({ undoRedo: false }), Collaboration.configure({ document: plain, field: CONTENT_FIELD })],
      enableContentCheck: true,
      onContentError: () => {},
    });
    bare.view.coordsAtPos(1);
    bares.push(performance.now() - start);
  }
  return { scene: figures(scenes).p50, bare: figures(bares).p50 };
}

/** Where a collaborator's caret and name tag are drawn, and how the tag looks. */
export interface CollaboratorView {
  caret: { left: number; top: number; bottom: number };
  tag: { left: number; top: number; bottom: number; fontSize: number; userSelect: string; position: string };
  textFontSize: number;
  /** The paragraph's last character's right edge: text pushed aside by the tag moves it. */
  lineEnd: number;
}

let collaborator: { awareness: Awareness; other: Awareness } | null = null;

/**
 * A collaborator ("Hélène Brun") whose caret is at `position` of the mounted
 * editor (none: gone); resolves once drawn, with where it is.
 */
async function showCollaborator(position: number | null): Promise<CollaboratorView | null> {
  const instance = editor();
  if (collaborator === null || collaborator.awareness.doc !== doc) {
    collaborator = { awareness: new Awareness(doc), other: new Awareness(new Y.Doc()) };
    update({ awareness: collaborator.awareness, user: { id: 'anne', name: 'Anne', color: 'presence-1' } });
  }
  const { awareness, other } = collaborator;
  const sync = ySyncPluginKey.getState(instance.state)!;
  const at = position === null ? null : Y.relativePositionToJSON(absolutePositionToRelativePosition(position, sync.type, sync.binding.mapping));
  other.setLocalState({ user: { id: 'h', name: 'Hélène Brun', color: 'presence-2' }, cursor: at && { anchor: at, head: at } });
  applyAwarenessUpdate(awareness, encodeAwarenessUpdate(other, [other.clientID]), 'remote');
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const caret = instance.view.dom.querySelector<HTMLElement>('.om-pcursor');
  const tag = caret?.querySelector<HTMLElement>(':scope > span');
  if (!caret || !tag) return null;
  const box = caret.getBoundingClientRect();
  const label = tag.getBoundingClientRect();
  const style = getComputedStyle(tag);
  const paragraph = instance.view.dom.querySelector('p')!;
  const end = document.createRange();
  end.setStart(paragraph.lastChild!, Math.max(0, (paragraph.lastChild!.textContent ?? '').length - 1));
  end.setEnd(paragraph.lastChild!, (paragraph.lastChild!.textContent ?? '').length);
  return {
    caret: { left: box.left, top: box.top, bottom: box.bottom },
    tag: { left: label.left, top: label.top, bottom: label.bottom, fontSize: parseFloat(style.fontSize), userSelect: style.userSelect || style.webkitUserSelect, position: style.position },
    textFontSize: parseFloat(getComputedStyle(paragraph).fontSize),
    lineEnd: end.getBoundingClientRect().right,
  };
}

const api = { mount, switchText, update, load, setCaret, state, showCollaborator, placeCaretLine, takeScrolls, measureKeystrokes, measureCounts, measureMount };
declare global {
  interface Window {
    scenePage: typeof api;
  }
}
window.scenePage = api;
