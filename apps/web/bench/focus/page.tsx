// The focus page on a 20,000-word scene (1,000 paragraphs), mounted as the
// signed-in layout mounts it (a workspace over a memory store, the account in
// the query cache, a router), beside a bare Tiptap + Yjs editor on the same
// text. The benchmark (../focus.ts) drives it in Chromium.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import type { ApiClient, User } from '@ombrail/api-client';
import { CONTENT_FIELD, type ProjectStructure } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { RouterProvider } from '@tanstack/react-router';
import { Editor } from '@tiptap/core';
import { Collaboration } from '@tiptap/extension-collaboration';
import type { EditorView } from '@tiptap/pm/view';
import { StarterKit } from '@tiptap/starter-kit';
import { createRoot } from 'react-dom/client';
import * as Y from 'yjs';
import { createWorkspace, type Workspace } from '../../src/lib/workspace/workspace';
import { FocusPage } from '../../src/pages/project/focus/Focus';
import { projectRouter } from '../../src/project/project-router.fixture';

const WORDS = ['la', 'pluie', 'tombait', 'sur', 'le', 'quai', 'désert', 'et', 'Marthe', 'attendait', 'un', 'train', 'qui', 'ne', 'viendrait', 'plus', 'depuis', 'des', 'années', 'déjà'];

/** 1,000 paragraphs of 20 words: a 20,000-word scene. */
export function paragraphs(count = 1000): string[] {
  return Array.from({ length: count }, (_, p) => {
    const words = WORDS.map((_, w) => WORDS[(w + p) % WORDS.length]!);
    return `${words.join(' ')}.`;
  });
}

function fillText(doc: Y.Doc, texts: readonly string[]): void {
  doc.transact(() => {
    const fragment = doc.getXmlFragment(CONTENT_FIELD);
    fragment.insert(
      0,
      texts.map((text) => {
        const paragraph = new Y.XmlElement('paragraph');
        paragraph.insert(0, [new Y.XmlText(text)]);
        return paragraph;
      }),
    );
  });
}

export interface Figures {
  p50: number;
  p95: number;
}

export interface KeyFigures {
  dispatch: Figures;
  paint: Figures;
}

const nextFrame = () => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));

function figures(values: number[]): Figures {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (p: number) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;
  return { p50: at(50), p95: at(95) };
}

const TYPED = 'Il dit : « oui ! » puis il partit. ';

/** Keys typed at the caret as the browser's text input reaches the editor: the dispatch, then the next frame. */
async function typeKeys(view: EditorView, warmUp: number, keys: number): Promise<KeyFigures> {
  const dispatch: number[] = [];
  const paint: number[] = [];
  for (let k = 0; k < warmUp + keys; k++) {
    const ch = TYPED[k % TYPED.length]!;
    const start = performance.now();
    const { from, to } = view.state.selection;
    const deflt = () => view.state.tr.insertText(ch, from, to);
    if (!view.someProp('handleTextInput', (f) => f(view, from, to, ch, deflt))) view.dispatch(deflt());
    view.coordsAtPos(view.state.selection.head);
    const applied = performance.now();
    const painted = await nextFrame();
    if (k >= warmUp) {
      dispatch.push(applied - start);
      paint.push(painted - start);
    }
  }
  return { dispatch: figures(dispatch), paint: figures(paint) };
}

const user = { id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true } as User;
let workspace: Workspace;
let router: ReturnType<typeof makeRouter>;
let projectId = '';
let sceneId = '';
let otherId = '';
let stored: Uint8Array = new Uint8Array();
let bare: Editor | null = null;

function makeRouter(start: string) {
  const pages = {
    node: () => <p>éditeur</p>,
    others: { 'n/$nodeId/focus': ({ projectId: p, nodeId }: Record<string, string>) => <FocusPage projectId={p!} nodeId={nodeId!} /> },
  };
  const api = { listMembers: async () => [] } as unknown as ApiClient;
  return projectRouter(start, workspace, pages, { user, api }).router;
}

/** A project with the long scene, stored on the device and closed; the page stands on another scene. */
async function setup(): Promise<void> {
  workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined });
  projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
  const open = await workspace.openProject(projectId);
  const structure: ProjectStructure = open.structure;
  const first = structure.scenesInOrder()[0]!;
  sceneId = first.id;
  otherId = structure.addNode({ type: 'scene', title: 'Autre', position: { parentId: first.parentId! } });
  const text = await workspace.openText(projectId, first.docId!);
  fillText(text.doc, paragraphs());
  stored = Y.encodeStateAsUpdate(text.doc);
  structure.setWords(sceneId, 20_000);
  await text.release();
  await open.release();
  await workspace.flush();
  router = makeRouter(`/p/${projectId}/n/${otherId}`);
  const host = document.createElement('div');
  document.body.append(host);
  createRoot(host).render(
    <I18nProvider locale="fr">
      <RouterProvider router={router} />
    </I18nProvider>,
  );
  await router.load();
}

async function until(ready: () => boolean): Promise<void> {
  while (!ready()) await new Promise((resolve) => setTimeout(resolve, 0));
}

function focusedView(): EditorView | null {
  const dom = document.querySelector('.ProseMirror') as (HTMLElement & { editor?: Editor }) | null;
  const view = dom?.editor?.view;
  return view && document.activeElement === dom && view.state.doc.childCount >= 1000 ? view : null;
}

/** From the route change to the editable text, caret placed, first key painted; ms. */
async function openFocus(): Promise<number> {
  const start = performance.now();
  void router.navigate({ to: `/p/${projectId}/n/${sceneId}/focus` });
  await until(() => focusedView() !== null);
  const view = focusedView()!;
  view.dispatch(view.state.tr.insertText('a'));
  const painted = await nextFrame();
  return painted - start;
}

async function leaveFocus(): Promise<void> {
  await router.navigate({ to: `/p/${projectId}/n/${otherId}` });
  await until(() => document.querySelector('.ProseMirror') === null);
  await new Promise((resolve) => setTimeout(resolve, 50));
}

/** The bare editor: the stored text read into a document, the editor built, focused, first key painted; ms. */
async function openBare(): Promise<number> {
  bare?.destroy();
  const host = document.createElement('article');
  host.className = 'om-ms om-ms--lg';
  document.body.append(host);
  const start = performance.now();
  const doc = new Y.Doc();
  Y.applyUpdate(doc, stored);
  bare = new Editor({
    element: host,
    extensions: [StarterKit.configure({ undoRedo: false }), Collaboration.configure({ document: doc, field: CONTENT_FIELD })],
    autofocus: 'end',
  });
  await until(() => document.activeElement === bare!.view.dom);
  bare.view.dispatch(bare.state.tr.insertText('a'));
  const painted = await nextFrame();
  return painted - start;
}

function closeBare(): void {
  const host = bare?.view.dom.parentElement;
  bare?.destroy();
  bare = null;
  host?.remove();
}

async function keysFocus(warmUp: number, keys: number): Promise<KeyFigures> {
  await openFocus();
  const figures = await typeKeys(focusedView()!, warmUp, keys);
  await leaveFocus();
  return figures;
}

async function keysBare(warmUp: number, keys: number): Promise<KeyFigures> {
  await openBare();
  const figures = await typeKeys(bare!.view, warmUp, keys);
  closeBare();
  return figures;
}

export const focusBench = { setup, openFocus, leaveFocus, openBare, closeBare, keysFocus, keysBare };
declare global {
  interface Window {
    focusBench: typeof focusBench;
  }
}
window.focusBench = focusBench;
