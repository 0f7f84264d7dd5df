// The editor page of a project held in a memory workspace, for the
// benchmarks (Chromium and the real window): scene switches from the binder
// and keystrokes, beside a bare starter kit + collaboration editor on the
// same text; and the project binder's redraw on 2,000 nodes beside the bare
// binder view.
import type { User } from '@ombrail/api-client';
import { CONTENT_FIELD, contentOf, nodeFromJson } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient } from '@tanstack/react-query';
import { RouterProvider } from '@tanstack/react-router';
import { Editor } from '@tiptap/core';
import { Collaboration } from '@tiptap/extension-collaboration';
import { StarterKit } from '@tiptap/starter-kit';
import { createRoot } from 'react-dom/client';
import * as Y from 'yjs';
import { scene } from '../../../../packages/editor/page/prose';
import { createWorkspace } from '../../src/lib/workspace/workspace';
import { focusPath, nodePath } from '../../src/lib/addresses';
import { EditorPage } from '../../src/pages/project/editor/Editor';
import { FocusPage } from '../../src/pages/project/focus/Focus';
import { projectRouter } from '../../src/project/project-router.fixture';
import { binderRedraw } from '../binder-page/binder-bench';
import { editorOf, key, timedKey, type KeyTime } from '../typing';

const user = { id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true, locale: 'fr' } as User;

type PmEditor = Editor;

/** The keys' dispatch times and their times up to the frame drawn, in typing order. */
export interface KeyTimes {
  dispatch: number[];
  frame: number[];
}

const keep = (times: KeyTimes, one: KeyTime) => {
  times.dispatch.push(one.dispatch);
  times.frame.push(one.frame);
};

function paragraphs(words: number, mark: string) {
  const text = scene(words);
  text[0] = `${mark} ${text[0]}`;
  return text.map((t) => nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text: t }] }));
}

/** The benchmark's measures, drawing inside `host` (the app) and `side` (the bare editor). */
export function createEditorBench(host: HTMLElement, side: HTMLElement) {
  let router: ReturnType<typeof projectRouter>['router'] | null = null;
  let projectId = '';
  let scenes: { id: string; mark: string }[] = [];

  async function prepare(words: number, count: number) {
    const workspace = createWorkspace('u1', new MemoryStorage(), { onError: () => undefined });
    projectId = await workspace.createProject({ title: 'Banc', type: 'blank', language: 'fr' });
    const open = await workspace.openProject(projectId);
    const { manuscript } = open.structure.roots();
    scenes = [];
    for (let i = 0; i < count; i += 1) {
      const id = open.structure.addNode({ type: 'scene', title: `Scène ${i + 1}`, position: { parentId: manuscript } });
      const text = await workspace.openText(projectId, open.structure.node(id)!.docId!);
      contentOf(text.doc).insert(0, paragraphs(words, `Marque${i}.`));
      await text.release();
      scenes.push({ id, mark: `Marque${i}.` });
    }
    await open.release();
    await workspace.flush();

    const pages = {
      node: ({ projectId: p, nodeId }: Record<string, string>) => <EditorPage projectId={p!} nodeId={nodeId!} />,
      others: { 'n/$nodeId/focus': ({ projectId: p, nodeId }: Record<string, string>) => <FocusPage projectId={p!} nodeId={nodeId!} /> },
    };
    ({ router } = projectRouter(nodePath(projectId, scenes[0]!.id), workspace, pages, { user, queryClient: new QueryClient() }));
    createRoot(host).render(
      <I18nProvider locale="fr">
        <RouterProvider router={router} />
      </I18nProvider>,
    );
    await opened(scenes[0]!.mark);
    return scenes.map((s) => s.id);
  }

  /** The page's editor once it shows the scene marked `mark` and takes input. */
  async function opened(mark: string): Promise<PmEditor> {
    for (;;) {
      const editor = editorOf(host.querySelector('.om-app-content .ProseMirror'));
      if (editor && editor.isEditable && editor.state.doc.firstChild?.textContent.startsWith(mark)) return editor;
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }

  /** A click on the scene's binder row until the scene takes a key and its frame is drawn. */
  async function switchTo(index: number): Promise<number> {
    const target = scenes[index]!;
    const row = host.querySelector<HTMLElement>(`.om-app-binder [role="treeitem"][data-id="${target.id}"]`)!;
    const start = performance.now();
    row.click();
    const editor = await opened(target.mark);
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    await key(editor.view, 0);
    return performance.now() - start;
  }

  /** The same keys on the focus page of the first scene: the yardstick of the editor page's typing. */
  async function focusKeys(keys: number, warmUp: number): Promise<KeyTimes> {
    await router!.navigate({ href: focusPath(projectId, scenes[0]!.id) });
    let editor: PmEditor | undefined;
    while (!(editor = editorOf(host.querySelector('.ProseMirror')))?.isEditable || !editor.state.doc.firstChild?.textContent.startsWith(scenes[0]!.mark)) {
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    const times = await typeInto(editor, keys, warmUp);
    await router!.navigate({ href: nodePath(projectId, scenes[0]!.id) });
    await opened(scenes[0]!.mark);
    return times;
  }

  async function typeInto(editor: PmEditor, keys: number, warmUp: number): Promise<KeyTimes> {
    editor.commands.setTextSelection(Math.floor(editor.state.doc.content.size / 2));
    editor.view.focus();
    const times: KeyTimes = { dispatch: [], frame: [] };
    for (let k = 0; k < warmUp + keys; k += 1) {
      const spent = await timedKey(editor.view, k);
      if (k >= warmUp) keep(times, spent);
    }
    return times;
  }

  function pageKeys(keys: number, warmUp: number): Promise<KeyTimes> {
    return typeInto(editorOf(host.querySelector('.om-app-content .ProseMirror'))!, keys, warmUp);
  }

  let bare: PmEditor | null = null;

  /** A bare editor made on a document already holding the text, until it takes a key and its frame is drawn. */
  async function bareOpen(words: number): Promise<number> {
    bare?.destroy();
    const doc = new Y.Doc();
    contentOf(doc).insert(0, paragraphs(words, 'Nu.'));
    const element = side;
    const start = performance.now();
    bare = new Editor({ element, extensions: [StarterKit.configure({ undoRedo: false }), Collaboration.configure({ document: doc, field: CONTENT_FIELD })] });
    bare.commands.setTextSelection(bare.state.doc.content.size - 1);
    await key(bare.view, 0);
    return performance.now() - start;
  }

  /**
   * A bare editor made on the text in place of one already showing another
   * text of the same length, the old one's removal timed with it: what a
   * switch between two long scenes costs any editor.
   */
  async function bareSwitch(words: number): Promise<number> {
    if (!bare) await bareOpen(words);
    const doc = new Y.Doc();
    contentOf(doc).insert(0, paragraphs(words, 'Nu.'));
    const start = performance.now();
    bare!.destroy();
    bare = new Editor({ element: side, extensions: [StarterKit.configure({ undoRedo: false }), Collaboration.configure({ document: doc, field: CONTENT_FIELD })] });
    bare.commands.setTextSelection(bare.state.doc.content.size - 1);
    await key(bare.view, 0);
    return performance.now() - start;
  }

  async function bareKeys(words: number, keys: number, warmUp: number): Promise<KeyTimes> {
    await bareOpen(words);
    const times = await typeInto(bare!, keys, warmUp);
    bare!.destroy();
    bare = null;
    side.replaceChildren();
    return times;
  }

  return { prepare, switchTo, pageKeys, focusKeys, bareOpen, bareSwitch, bareKeys, binderRedraw: (changes: number) => binderRedraw(user, changes) };
}

export type EditorBench = ReturnType<typeof createEditorBench>;
