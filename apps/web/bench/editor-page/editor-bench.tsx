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
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { Binder, type BinderNode } from '@ombrail/ui';
import * as Y from 'yjs';
import { scene } from '../../../../packages/editor/page/prose';
import { createWorkspace } from '../../src/lib/workspace/workspace';
import { EditorPage } from '../../src/pages/project/editor/Editor';
import { FocusPage } from '../../src/pages/project/focus/Focus';
import { toBinderTree } from '../../src/project/frame/model';
import { expandedKey } from '../../src/project/frame/ProjectFrame';
import { projectRouter } from '../../src/project/project-router.fixture';
import { fillBigProject } from '../binder-project';
import { editorOf, key, painted, timedKey, type KeyTime } from '../typing';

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
    ({ router } = projectRouter(`/p/${projectId}/n/${scenes[0]!.id}`, workspace, pages, { user, queryClient: new QueryClient() }));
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
    await router!.navigate({ to: `/p/${projectId}/n/${scenes[0]!.id}/focus` } as never);
    let editor: PmEditor | undefined;
    while (!(editor = editorOf(host.querySelector('.ProseMirror')))?.isEditable || !editor.state.doc.firstChild?.textContent.startsWith(scenes[0]!.mark)) {
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    const times = await typeInto(editor, keys, warmUp);
    await router!.navigate({ to: `/p/${projectId}/n/${scenes[0]!.id}` } as never);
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

  /**
   * One change in the binder of a 2,000-node project on the editor page,
   * every branch open: a rename committed by Enter, and a scene moved one
   * place down among its siblings by Alt+Down, each from the key to the frame
   * drawn; beside the bare binder view handed the two trees of the same
   * change, from its render to the frame drawn.
   */
  async function binderRedraw(changes: number): Promise<{ project: number[]; bare: number[]; projectMoves: number[]; bareMoves: number[] }> {
    const workspace = createWorkspace('u1', new MemoryStorage(), { onError: () => undefined });
    const bigId = await workspace.createProject({ title: 'Banc', type: 'blank', language: 'fr' });
    const open = await workspace.openProject(bigId);
    const { structure, containers, scenes: ids } = fillBigProject(open.structure);
    localStorage.setItem(expandedKey(bigId), JSON.stringify(containers));
    const holder = document.createElement('div');
    holder.style.cssText = 'position:absolute;top:0;left:0;width:1440px;height:900px';
    document.body.append(holder);
    const pages = { node: ({ projectId: p, nodeId }: Record<string, string>) => <EditorPage projectId={p!} nodeId={nodeId!} /> };
    const { router: bigRouter } = projectRouter(`/p/${bigId}/n/${ids[0]!}`, workspace, pages, { user, queryClient: new QueryClient() });
    const root = createRoot(holder);
    root.render(
      <I18nProvider locale="fr">
        <RouterProvider router={bigRouter} />
      </I18nProvider>,
    );
    const rowOf = (id: string) => holder.querySelector<HTMLElement>(`.om-app-binder [role="treeitem"][data-id="${id}"]`);
    while (!rowOf(ids[0]!) || !holder.querySelector('.om-app-content .ProseMirror')) await painted();
    for (let i = 0; i < 5; i += 1) await painted();
    // A long binder draws the rows in view: the writer scrolls to a row before a key, untimed.
    const reveal = async (id: string) => {
      if (rowOf(id)) return;
      const order: string[] = [];
      const walk = (node: BinderNode) => {
        order.push(node.id);
        node.children?.forEach(walk);
      };
      toBinderTree(structure.tree(), 'Sans titre').forEach(walk);
      const rowHeight = holder.querySelector<HTMLElement>('.om-app-binder [role="treeitem"]')!.offsetHeight;
      holder.querySelector('.om-app-binder')!.scrollTop = order.indexOf(id) * rowHeight - 300;
      while (!rowOf(id)) await painted();
    };

    const timeKey = async (target: string, press: (row: HTMLElement) => void, done: () => boolean) => {
      const start = performance.now();
      press(rowOf(target)!);
      await painted();
      const spent = performance.now() - start;
      while (!done()) await painted();
      await painted();
      return spent;
    };
    const keyDown = (element: HTMLElement, key: string, altKey = false) =>
      element.dispatchEvent(new KeyboardEvent('keydown', { key, altKey, bubbles: true, cancelable: true }));
    const project: number[] = [];
    for (let i = 0; i < changes; i += 1) {
      const id = ids[(i * 37) % ids.length]!;
      const title = `Scène renommée ${i}`;
      await reveal(id);
      rowOf(id)!.focus();
      keyDown(rowOf(id)!, 'F2');
      let field: HTMLInputElement | null = null;
      while (!(field = rowOf(id)!.querySelector('input'))) await painted();
      field.value = title;
      project.push(await timeKey(id, () => keyDown(field!, 'Enter'), () => rowOf(id)!.textContent!.includes(title)));
    }
    const projectMoves: number[] = [];
    for (let i = 0; i < changes; i += 1) {
      const id = ids[(i * 41) % ids.length]!;
      const parentId = structure.node(id)!.parentId!;
      const siblings = structure.children(parentId).map((node) => node.id);
      if (siblings.indexOf(id) === siblings.length - 1) continue;
      const before = siblings.indexOf(id);
      await reveal(id);
      rowOf(id)!.focus();
      projectMoves.push(
        await timeKey(id, (row) => keyDown(row, 'ArrowDown', true), () => structure.children(parentId).map((node) => node.id).indexOf(id) === before + 1),
      );
    }
    root.unmount();
    holder.style.width = '320px';

    const rename = (i: number, title: string) => structure.updateNode(ids[(i * 37) % ids.length]!, { title });
    const moveDown = (i: number) => {
      const id = ids[(i * 41) % ids.length]!;
      const parentId = structure.node(id)!.parentId!;
      const siblings = structure.children(parentId).map((node) => node.id);
      const at = siblings.indexOf(id);
      structure.moveNode(id, { parentId, beforeId: siblings[at + 2] ?? null });
    };
    const bareRoot = createRoot(holder);
    const timeBare = async (change: (i: number) => void) => {
      const trees = [toBinderTree(structure.tree(), 'Sans titre')];
      for (let i = 0; i < changes; i += 1) {
        change(i);
        trees.push(toBinderTree(structure.tree(), 'Sans titre'));
      }
      const draw = (index: number) => bareRoot.render(<I18nProvider locale="fr"><Binder tree={trees[index]} active={ids[0]} expanded={containers} /></I18nProvider>);
      flushSync(() => draw(0));
      await painted();
      const times: number[] = [];
      for (let i = 1; i <= changes; i += 1) {
        const start = performance.now();
        flushSync(() => draw(i));
        await painted();
        times.push(performance.now() - start);
        await painted();
      }
      return times;
    };
    const bare = await timeBare((i) => rename(i, `Scène ${i}`));
    const bareMoves = await timeBare(moveDown);
    bareRoot.unmount();
    holder.remove();
    await open.release();
    return { project, bare, projectMoves, bareMoves };
  }

  return { prepare, switchTo, pageKeys, focusKeys, bareOpen, bareSwitch, bareKeys, binderRedraw };
}

export type EditorBench = ReturnType<typeof createEditorBench>;
