import { MemoryStorage } from '@ombrail/storage';
import type { MenuAction, MenuEntry } from '@ombrail/ui';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, waitFor } from '@testing-library/react';
import { useEffect, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { WorkspaceProvider, type OpenText } from '../../lib/workspace';
import { createWorkspace } from '../../lib/workspace/workspace';
import { binderFixture, type BinderFixture, type FixtureName } from './binder.fixture';
import { renderInRouter } from './binder-harness.fixture';
import { OPEN_WAIT_MS, useBinderActions, type BinderActions } from './useBinderActions';

afterEach(cleanup);

/** The actions of the fixture's binder for a current item, kept current as the structure changes. */
async function actionsFor(current: FixtureName | '' | 'unknown', f: BinderFixture = binderFixture(), editable = true) {
  const held: { actions?: BinderActions } = {};
  const currentId = current === '' ? '' : current === 'unknown' ? 'nope' : f.id[current];
  function Probe() {
    const [version, setVersion] = useState(0);
    useEffect(() => f.structure.observe(() => setVersion((v) => v + 1)), []);
    held.actions = useBinderActions('project1', f.structure, currentId, editable);
    return null;
  }
  const { router } = await renderInRouter(() => <Probe />);
  return { f, router, get: () => held.actions! };
}

const labels = (items: readonly MenuEntry[]) => items.map((item) => (typeof item === 'object' && 'label' in item ? item.label : item));
const pick = (items: readonly MenuEntry[], label: string) => items.find((item) => typeof item === 'object' && 'label' in item && item.label === label) as MenuAction;
const childNames = (f: BinderFixture, parent: FixtureName) => f.structure.children(f.id[parent]).map((node) => f.name(node.id));

describe('the add menu', () => {
  it.each<[FixtureName | '' | 'unknown', string[], FixtureName, (children: string[]) => number]>([
    // current item, menu, where the first entry's item lands, at which index among the parent's children
    ['', ['New scene', 'New chapter', 'New part', 'New folder'], 'manuscript', (c) => c.length - 1],
    ['trash', ['New scene', 'New chapter', 'New part', 'New folder'], 'manuscript', (c) => c.length - 1],
    ['trashedScene', ['New scene', 'New chapter', 'New part', 'New folder'], 'manuscript', (c) => c.length - 1],
    ['research', ['New scene', 'New folder', 'New note'], 'research', (c) => c.length - 1],
    ['folder', ['New scene', 'New chapter', 'New part', 'New folder'], 'folder', (c) => c.length - 1],
    ['scene1', ['New scene', 'New folder'], 'chapter1', () => 1],
  ])('with %s current offers %j and lands in %s', async (current, menu, parent, at) => {
    const { f, router, get } = await actionsFor(current);
    expect(labels(get().addItems)).toEqual(menu);
    const before = childNames(f, parent);
    act(() => (get().addItems[0] as MenuAction).onSelect!());
    const after = f.structure.children(f.id[parent]);
    expect(after).toHaveLength(before.length + 1);
    const created = after[at(after.map((node) => node.id))]!;
    expect(before).not.toContain(f.name(created.id));
    expect(created).toMatchObject({ type: 'scene', title: 'Untitled' });
    expect(get().feedback.read().announcement).toBe('Item added: Scene.');
    // The new item opens with the caret in its text.
    expect(router.state.location.pathname).toBe(`/p/project1/n/${created.id}`);
    expect(router.state.location.state).toMatchObject({ focusEditor: true });
  });

  it('names new items after their type', async () => {
    const { f, get } = await actionsFor('research');
    for (const type of ['chapter', 'part', 'folder'] as const) act(() => void get().create(type, { parentId: f.id.folder }));
    act(() => void get().create('note'));
    expect(f.structure.children(f.id.folder).slice(-3).map((node) => node.title)).toEqual(['New chapter', 'New part', 'New folder']);
    expect(f.structure.children(f.id.research).at(-1)?.title).toBe('Untitled note');
    expect(get().feedback.read().announcement).toBe('Item added: Note.');
  });
});

describe('the node menu', () => {
  it.each<[FixtureName | '' | 'unknown', string[]]>([
    ['', []],
    ['unknown', []],
    ['manuscript', []],
    ['trash', []],
    ['trashedScene', []],
    ['trashedFolder', ['Restore']],
    ['scene1', ['Rename', 'Move to trash']],
    ['note1', ['Rename', 'Move to trash']],
  ])('for %s offers %j', async (current, menu) => {
    const { get } = await actionsFor(current);
    expect(labels(get().nodeItems)).toEqual(menu);
  });

  it('renames, trashes and restores through its entries', async () => {
    const { f, get } = await actionsFor('scene1');
    const rename = pick(get().nodeItems, 'Rename');
    expect(rename).toMatchObject({ kbd: 'F2' });
    act(() => rename.onSelect!());
    expect(get().feedback.read().renaming).toBe(f.id.scene1);
    const trash = pick(get().nodeItems, 'Move to trash');
    expect(trash).toMatchObject({ kbd: 'Del', danger: true });
    act(() => trash.onSelect!());
    expect(get().feedback.read().announcement).toBe('“Arrival” moved to the trash.');
    expect(labels(get().nodeItems)).toEqual(['Restore']);
    act(() => pick(get().nodeItems, 'Restore').onSelect!());
    expect(get().feedback.read().announcement).toBe('“Arrival” restored.');
    expect(f.structure.node(f.id.scene1)?.parentId).toBe(f.id.chapter1);
  });

  it('says an empty title as the untitled text', async () => {
    const { get } = await actionsFor('scene3');
    act(() => pick(get().nodeItems, 'Move to trash').onSelect!());
    expect(get().feedback.read().announcement).toBe('“Untitled” moved to the trash.');
  });
});

describe('moves and renames', () => {
  it.each<[FixtureName, FixtureName, boolean]>([
    ['scene1', 'chapter2', true],
    ['researchFolder', 'manuscript', false],
    ['scene1', 'trash', false],
    ['trashedScene', 'chapter2', false],
  ])('canMove %s into %s: %s', async (node, parent, allowed) => {
    const { f, get } = await actionsFor('');
    expect(get().canMove(f.id[node], { parentId: f.id[parent] })).toBe(allowed);
  });

  it.each<[FixtureName, boolean]>([
    ['scene1', true],
    ['chapter1', true],
    ['manuscript', false],
    ['trash', false],
    ['trashedFolder', false],
    ['trashedScene', false],
  ])('canRename %s: %s', async (node, allowed) => {
    const { f, get } = await actionsFor('');
    expect(get().canRename(f.id[node])).toBe(allowed);
  });

  it('clears the announcement after a successful rename or move', async () => {
    const { f, get } = await actionsFor('scene1');
    act(() => get().rename('nope', 'x'));
    expect(get().feedback.read().announcement).toBe('This action isn’t possible here.');
    act(() => get().move(f.id.scene1, { parentId: f.id.chapter2 }));
    expect(get().feedback.read().announcement).toBe('');
    act(() => get().moveMany([f.id.scene2, f.id.scene3], { parentId: f.id.chapter2, beforeId: f.id.scene1 }));
    act(() => get().rename(f.id.scene1, 'Arrivée'));
    expect(get().feedback.read().announcement).toBe('');
    expect(childNames(f, 'chapter2')).toEqual(['scene2', 'scene3', 'scene1']);
    expect(f.structure.node(f.id.scene1)?.title).toBe('Arrivée');
  });
});

describe('a refused structure change', () => {
  const refusals: [string, (a: BinderActions, id: Record<FixtureName, string>) => unknown][] = [
    ['create a note in the manuscript', (a, id) => a.create('note', { parentId: id.manuscript })],
    ['create under an unknown parent', (a) => a.create('scene', { parentId: 'nope' })],
    ['trash a root', (a, id) => a.trash(id.manuscript)],
    ['trash an item already in the trash', (a, id) => a.trash(id.trashedScene)],
    ['restore an item outside the trash', (a, id) => a.restore(id.scene1)],
    ['rename an unknown item', (a) => a.rename('nope', 'Titre')],
    ['move a part into its own chapter', (a, id) => a.move(id.part, { parentId: id.chapter1 })],
    ['move before a node of another parent', (a, id) => a.move(id.scene1, { parentId: id.chapter2, beforeId: id.scene3 })],
    ['move several when one may not go', (a, id) => a.moveMany([id.scene1, id.note1], { parentId: id.chapter2 })],
  ];

  it.each(refusals)('%s: announces the failure and changes nothing', async (_label, run) => {
    const { f, router, get } = await actionsFor('scene1');
    const before = Y.encodeStateVector(f.doc);
    const tree = JSON.stringify(f.structure.tree());
    let answer: unknown;
    act(() => void (answer = run(get(), f.id)));
    expect(get().feedback.read().announcement).toBe('This action isn’t possible here.');
    expect(Y.encodeStateVector(f.doc)).toEqual(before);
    expect(JSON.stringify(f.structure.tree())).toBe(tree);
    expect(answer ?? null).toBeNull();
    expect(router.state.location.pathname).toBe('/');
  });
});

describe('a role that does not edit the structure', () => {
  const changes: [string, (a: BinderActions, id: Record<FixtureName, string>) => unknown][] = [
    ['create a scene', (a, id) => a.create('scene', { parentId: id.chapter1 })],
    ['rename', (a, id) => a.rename(id.scene1, 'Titre')],
    ['move', (a, id) => a.move(id.scene1, { parentId: id.chapter2 })],
    ['move several', (a, id) => a.moveMany([id.scene1, id.scene2], { parentId: id.chapter2 })],
    ['trash', (a, id) => a.trash(id.scene1)],
    ['restore', (a, id) => a.restore(id.trashedFolder)],
  ];

  it.each(changes)('%s: is offered nothing, and a direct call is refused and said', async (_label, run) => {
    const { f, get } = await actionsFor('scene1', binderFixture(), false);
    expect([get().addItems, get().nodeItems]).toEqual([[], []]);
    expect([get().canRename(f.id.scene1), get().canMove(f.id.scene1, { parentId: f.id.chapter2 })]).toEqual([false, false]);
    const before = Y.encodeStateVector(f.doc);
    act(() => void run(get(), f.id));
    expect(get().feedback.read().announcement).toBe('This action isn’t possible here.');
    expect(Y.encodeStateVector(f.doc)).toEqual(before);
  });
});

describe('opening an item', () => {
  it('moves once its text is read, for the last opening asked, and at the latest after a moment', async () => {
    const workspace = createWorkspace('u1', new MemoryStorage(), { onError: () => undefined });
    const projectId = await workspace.createProject({ title: 'Nuit', type: 'blank', language: 'fr' });
    const { structure } = await workspace.openProject(projectId);
    const manuscript = structure.roots().manuscript;
    const [first, second, third] = ['Un', 'Deux', 'Trois'].map((title) => structure.addNode({ type: 'scene', title, position: { parentId: manuscript } }));
    // Each text is read when the test says so.
    const reads = new Map<string, () => void>();
    const opened = workspace.openText.bind(workspace);
    const openText = vi.spyOn(workspace, 'openText').mockImplementation(
      (project, docId) => new Promise<OpenText>((resolve) => reads.set(docId, () => resolve(opened(project, docId)))),
    );
    const docOf = (id: string) => structure.node(id)!.docId!;
    const held: { actions?: BinderActions } = {};
    function Probe() {
      held.actions = useBinderActions(projectId, structure, '', true);
      return null;
    }
    const { router, view } = await renderInRouter(() => (
      <QueryClientProvider client={new QueryClient()}>
        <WorkspaceProvider userId="u1" workspace={workspace}>
          <Probe />
        </WorkspaceProvider>
      </QueryClientProvider>
    ));
    const at = () => router.state.location.pathname;

    act(() => held.actions!.open(first!));
    expect(openText).toHaveBeenCalledWith(projectId, docOf(first!));
    expect(at()).toBe('/');
    await act(async () => reads.get(docOf(first!))!());
    await waitFor(() => expect(at()).toBe(`/p/${projectId}/n/${first}`));

    // A second opening before the first text is read: only the second moves the page.
    act(() => held.actions!.open(second!));
    act(() => held.actions!.open(third!));
    await act(async () => reads.get(docOf(second!))!());
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(at()).toBe(`/p/${projectId}/n/${first}`);
    // The third text is never read here: the page moves after the wait all the same.
    await waitFor(() => expect(at()).toBe(`/p/${projectId}/n/${third}`), { timeout: OPEN_WAIT_MS * 20 });
    await act(async () => reads.get(docOf(third!))!());
    view.unmount();
    await workspace.close();
  });
});
