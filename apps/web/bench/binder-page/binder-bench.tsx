// The binder of a 2,000-node project in Chromium (2,003 rows with the
// roots): a rename and a move on the editor page, each from the key to the
// frame drawn, beside the bare binder view and a plain tree drawn with DOM
// calls making the same change. Used by the binder and editor page benchmarks.
import type { User } from '@ombrail/api-client';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { Binder, type BinderNode } from '@ombrail/ui';
import { QueryClient } from '@tanstack/react-query';
import { RouterProvider } from '@tanstack/react-router';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { createWorkspace } from '../../src/lib/workspace/workspace';
import { EditorPage } from '../../src/pages/project/editor/Editor';
import { toBinderTree } from '../../src/project/frame/model';
import { expandedKey } from '../../src/project/frame/ProjectFrame';
import { projectRouter } from '../../src/project/project-router.fixture';
import { fillBigProject } from '../binder-project';
import { painted } from '../typing';
import { plainTree } from './plain-tree';

/**
 * Each change's times in ms: from the key (or the render) to the frame drawn,
 * and to the page laid out (the page thread's work before painting, read
 * at once, without waiting for the frame's turn).
 */
export interface Timings {
  frame: number[];
  work: number[];
}

export interface BinderRedraw {
  project: Timings;
  bare: Timings;
  projectMoves: Timings;
  bareMoves: Timings;
  /** The plain tree: a rename, Enter → drawn. */
  plain: Timings;
  /** The plain tree: a move down, Alt+Down → drawn. */
  plainMoves: Timings;
}

const timings = (): Timings => ({ frame: [], work: [] });

const keyDown = (element: HTMLElement, key: string, altKey = false) =>
  element.dispatchEvent(new KeyboardEvent('keydown', { key, altKey, bubbles: true, cancelable: true }));

/**
 * Times one change into `into`: `change` (a key pressed, a render), the work
 * it queued as microtasks (React's commit of a key's update), the page laid
 * out, then the frame drawn; then, untimed, until `done` holds and a frame more.
 */
async function timeChange(into: Timings, change: () => void, done: () => boolean = () => true): Promise<void> {
  const start = performance.now();
  change();
  await Promise.resolve();
  void document.body.offsetHeight;
  into.work.push(performance.now() - start);
  await painted();
  into.frame.push(performance.now() - start);
  while (!done()) await painted();
  await painted();
}

/**
 * One change in the binder of a 2,000-node project on the editor page,
 * every branch open: a rename committed by Enter, and a scene moved one
 * place down among its siblings by Alt+Down, each from the key to the frame
 * drawn; beside the bare binder view handed the two trees of the same
 * change, from its render to the frame drawn, and beside a plain tree of the
 * same rows making the same changes with DOM calls.
 */
export async function binderRedraw(user: User, changes: number): Promise<BinderRedraw> {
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

  const project = timings();
  for (let i = 0; i < changes; i += 1) {
    const id = ids[(i * 37) % ids.length]!;
    const title = `Scène renommée ${i}`;
    await reveal(id);
    rowOf(id)!.focus();
    keyDown(rowOf(id)!, 'F2');
    let field: HTMLInputElement | null = null;
    while (!(field = rowOf(id)!.querySelector('input'))) await painted();
    // The writer sees the field, then types: the field and the typed title are
    // drawn before Enter, so that Enter's frame does not lay them out too.
    await painted();
    field.value = title;
    await painted();
    await timeChange(project, () => keyDown(field!, 'Enter'), () => rowOf(id)!.textContent!.includes(title));
  }
  const projectMoves = timings();
  for (let i = 0; i < changes; i += 1) {
    const id = ids[(i * 41) % ids.length]!;
    const parentId = structure.node(id)!.parentId!;
    const siblings = structure.children(parentId).map((node) => node.id);
    if (siblings.indexOf(id) === siblings.length - 1) continue;
    const before = siblings.indexOf(id);
    await reveal(id);
    rowOf(id)!.focus();
    await painted();
    await timeChange(projectMoves, () => keyDown(rowOf(id)!, 'ArrowDown', true), () => structure.children(parentId).map((node) => node.id).indexOf(id) === before + 1);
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
    const times = timings();
    for (let i = 1; i <= changes; i += 1) await timeChange(times, () => flushSync(() => draw(i)));
    return times;
  };
  const bare = await timeBare((i) => rename(i, `Scène ${i}`));
  const bareMoves = await timeBare(moveDown);
  bareRoot.unmount();
  holder.replaceChildren();
  const { plain, plainMoves } = await timePlainTree(holder, toBinderTree(structure.tree(), 'Sans titre'), ids, changes);
  holder.remove();
  await open.release();
  return { project, bare, projectMoves, bareMoves, plain, plainMoves };
}

/**
 * The baseline: the same rows, every one in the document, drawn once with
 * DOM calls (`plainTree`), making the same changes as keys reach it.
 */
async function timePlainTree(holder: HTMLElement, roots: readonly BinderNode[], ids: readonly string[], changes: number) {
  const { column, said } = plainTree(roots, '900px');
  const list = column.querySelector('ul')!;
  holder.append(column, said);
  for (let i = 0; i < 5; i += 1) await painted();
  const rowOf = (id: string) => list.querySelector<HTMLElement>(`[data-id="${id}"]`)!;
  const show = async (row: HTMLElement) => {
    row.scrollIntoView({ block: 'center' });
    row.focus();
    await painted();
  };

  const plain = timings();
  for (let i = 0; i < changes; i += 1) {
    const row = rowOf(ids[(i * 37) % ids.length]!);
    await show(row);
    const field = document.createElement('input');
    field.className = 'om-bnode-rename';
    field.value = row.querySelector('bdi')!.textContent!;
    row.querySelector('bdi')!.replaceWith(field);
    field.focus();
    field.select();
    await painted();
    const title = `Scène renommée ${i}`;
    field.value = title;
    await painted();
    await timeChange(plain, () => keyDown(field, 'Enter'), () => row.textContent!.includes(title));
  }
  const plainMoves = timings();
  for (let i = 0; i < changes; i += 1) {
    const row = rowOf(ids[(i * 41) % ids.length]!);
    const next = row.nextElementSibling;
    if (next === null || next.getAttribute('aria-level') !== row.getAttribute('aria-level')) continue;
    await show(row);
    await timeChange(plainMoves, () => keyDown(row, 'ArrowDown', true), () => row.previousElementSibling === next);
  }
  column.remove();
  said.remove();
  return { plain, plainMoves };
}
