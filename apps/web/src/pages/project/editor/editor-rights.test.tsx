// What each role is offered to change in the project's structure on the
// editor page: the binder's menus, keys and dragging, the inspector's fields
// and notes, the page's own menu and the container view. Whatever is tried
// where nothing is offered, the structure stays as it was.
import type { CollabRole } from '@ombrail/core';
import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import type { Workspace } from '../../../lib/workspace';
import { EditorPage } from './Editor';
import { closeWorkspaces, localWorkspace, mountProject } from '../../../project/pages.fixture';

afterEach(closeWorkspaces);

const editorPage = { node: ({ projectId, nodeId }: Record<string, string>) => <EditorPage projectId={projectId!} nodeId={nodeId!} /> };

/** The template's first scene and its chapter, in a project the account holds in `role` (none: its own). */
async function project(workspace: Workspace, role: CollabRole | undefined) {
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'en' });
  const { structure } = await workspace.openProject(projectId);
  const scene = structure.scenesInOrder()[0]!;
  if (role) {
    const card = (await workspace.storage.getProject(projectId))!;
    await workspace.storage.putProject({ ...card, role });
  }
  const snapshot = () => Y.encodeStateVector(structure.doc).join();
  return { projectId, structure, scene: scene.id, chapter: scene.parentId!, snapshot };
}

async function openPage(projectId: string, nodeId: string, workspace: Workspace) {
  await mountProject(`/p/${projectId}/n/${nodeId}`, workspace, editorPage);
  // Once the text (or the container's title) is shown, the role has been read.
  await screen.findAllByRole('textbox');
  await act(async () => undefined);
}

const row = (id: string) => document.querySelector<HTMLElement>(`.om-app-binder [role="treeitem"][data-id="${id}"]`)!;
const menuEntries = (name: string) => {
  const button = screen.queryAllByRole('button', { name })[0];
  if (!button) return [];
  act(() => fireEvent.click(button));
  const entries = within(screen.getByRole('menu'))
    .queryAllByRole('menuitem')
    .map((item) => item.textContent?.replace(/F2|Del$/, '').trim());
  act(() => fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' }));
  return entries;
};

// role (none: the owner), whether the structure's changes are offered
const ROLES: [CollabRole | undefined, boolean][] = [
  [undefined, true],
  ['coauthor', true],
  ['editor', false],
  ['beta_reader', false],
  ['viewer', false],
];

describe('structure changes by role', () => {
  it.each(ROLES)('on a scene, %s: offered %s', async (role, offered) => {
    const workspace = localWorkspace();
    const p = await project(workspace, role);
    await openPage(p.projectId, p.scene, workspace);
    const before = p.snapshot();

    // The binder's add menu, its item menu, the page's menu.
    expect(screen.queryAllByRole('button', { name: 'Add an item' }).length > 0).toBe(offered);
    expect(menuEntries('Item actions')).toEqual(offered ? ['Rename', 'Move to trash'] : []);
    const more = menuEntries('More actions');
    for (const entry of ['New scene', 'Rename', 'Move to trash']) expect(more.includes(entry)).toBe(offered);

    // Dragging, renaming with F2 and deleting with the key.
    const scene = row(p.scene);
    expect(scene.getAttribute('draggable') === 'true').toBe(offered);
    act(() => void fireEvent.keyDown(scene, { key: 'F2' }));
    expect(document.querySelector('.om-app-binder input') !== null).toBe(offered);
    if (!offered) act(() => void fireEvent.keyDown(scene, { key: 'Delete' }));

    // The inspector's fields and the notes.
    const button = screen.queryAllByRole('button', { name: 'Inspector' })[0];
    if (button) act(() => fireEvent.click(button));
    const inspector = await screen.findByRole('complementary', { name: 'Inspector' });
    const synopsis = within(inspector).getByLabelText('Synopsis') as HTMLTextAreaElement;
    const status = within(inspector).getByLabelText('Status') as HTMLSelectElement;
    expect([synopsis.disabled, status.disabled]).toEqual([!offered, !offered]);
    act(() => fireEvent.click(within(inspector).getByRole('tab', { name: 'Notes' })));
    const notes = within(inspector).getByLabelText('Scene notes') as HTMLTextAreaElement;
    expect(notes.readOnly).toBe(!offered);

    if (!offered) {
      act(() => void fireEvent.change(notes, { target: { value: 'Tried anyway.' } }));
      act(() => void fireEvent.blur(notes));
      expect(p.snapshot()).toBe(before);
      expect(p.structure.node(p.scene)).toMatchObject({ notes: '', parentId: p.chapter });
    }
  });

  it.each(ROLES)('on a chapter, %s: offered %s', async (role, offered) => {
    const workspace = localWorkspace();
    const p = await project(workspace, role);
    await openPage(p.projectId, p.chapter, workspace);
    const before = p.snapshot();
    const main = document.querySelector('main') ?? document.body;
    const title = within(main).getByLabelText('Title') as HTMLInputElement;
    expect(title.readOnly).toBe(!offered);
    expect(within(main).queryAllByRole('button', { name: 'New scene' }).length > 0).toBe(offered);
    if (!offered) {
      act(() => void fireEvent.change(title, { target: { value: 'Tried anyway' } }));
      expect(p.snapshot()).toBe(before);
    }
  });
});
