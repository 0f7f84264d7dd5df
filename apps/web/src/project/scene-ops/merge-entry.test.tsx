import type { User } from '@ombrail/api-client';
import { MemoryStorage } from '@ombrail/storage';
import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { useEffect, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { type Workspace } from '../../lib/workspace';
import { createWorkspace } from '../../lib/workspace/workspace';
import { mountProject } from '../pages.fixture';
import { ProjectBinder } from '../binder/ProjectBinder';
import { useBinderActions } from '../binder/useBinderActions';

const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

async function mount(pick: (ids: { scenes: string[]; research: string }) => string[]) {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined });
  made.push(workspace);
  const projectId = await workspace.createProject({ title: 'Roman', type: 'blank', language: 'en' });
  const { structure } = await workspace.openProject(projectId);
  const { manuscript, research } = structure.roots();
  const scenes = ['Arrival', 'Night', 'Dawn'].map((title) => structure.addNode({ type: 'scene', title, position: { parentId: manuscript } }));
  const researchScene = structure.addNode({ type: 'scene', title: 'Sketch', position: { parentId: research } });
  for (const [i, id] of scenes.entries()) {
    const { doc } = await workspace.openText(projectId, structure.node(id)!.docId!);
    const p = new Y.XmlElement('paragraph');
    p.insert(0, [new Y.XmlText(`Text ${i + 1}`)]);
    doc.getXmlFragment('content').insert(0, [p]);
  }
  const selections: string[][] = [];
  const initial = pick({ scenes, research: researchScene });
  function Harness() {
    const [version, setVersion] = useState(0);
    const [selection, setSelection] = useState(initial);
    useEffect(() => structure.observe(() => setVersion((v) => v + 1)), []);
    const actions = useBinderActions(projectId, structure, '', true);
    return (
      <ProjectBinder
        structure={structure}
        version={version}
        currentId=""
        actions={actions}
        expanded={[manuscript]}
        onExpandedChange={() => undefined}
        selection={selection}
        onSelectionChange={(ids) => {
          selections.push(ids);
          setSelection(ids);
        }}
      />
    );
  }
  const { router } = await mountProject('/', workspace, {}, 'en', { user: { id: 'u1', name: 'Ada' } as User, beside: <Harness /> });
  return { workspace, projectId, structure, scenes, router, selections };
}

const menuEntries = () => {
  const button = screen.queryByRole('button', { name: 'Item actions' });
  if (!button) return [];
  fireEvent.click(button);
  return within(screen.getByRole('menu')).getAllByRole('menuitem').map((item) => item.textContent);
};

describe('the binder merge', () => {
  it('offers nothing for a manuscript scene with a research scene', async () => {
    await mount(({ scenes, research }) => [scenes[0]!, research]);
    expect(menuEntries()).toEqual([]);
  });

  it('merges three scenes picked in any order into the first in reading order, then opens it', async () => {
    const { structure, scenes, router, projectId, selections } = await mount(({ scenes }) => [scenes[2]!, scenes[0]!, scenes[1]!]);
    expect(menuEntries()).toEqual(['Merge the 3 scenes']);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Merge the 3 scenes' }));
    const dialog = screen.getByRole('dialog', { name: 'Merge 3 scenes?' });
    expect(dialog.textContent).toContain('added to the end of “Arrival”');
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Merge' })));
    await vi.waitFor(() => expect(router.state.location.pathname).toBe(`/p/${projectId}/n/${scenes[0]}`));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('3 scenes merged into “Arrival”.')).toBeTruthy();
    expect(selections.at(-1)).toEqual([]);
    expect(structure.children(structure.roots().trash).map((node) => node.id)).toEqual([scenes[1], scenes[2]]);
  });

  it('says a failed merge changed nothing and keeps the selection', async () => {
    const { workspace, structure, scenes, selections } = await mount(({ scenes }) => scenes.slice(0, 2));
    vi.spyOn(workspace, 'openText').mockRejectedValue(new Error('disk'));
    const before = Y.encodeStateAsUpdate(structure.doc);
    menuEntries();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Merge the 2 scenes' }));
    await act(async () => fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Merge' })));
    expect(await screen.findByText('The merge failed: no scene was changed.')).toBeTruthy();
    expect(selections).toEqual([]);
    expect(Y.encodeStateAsUpdate(structure.doc)).toEqual(before);
    expect(scenes.every((id) => structure.node(id)!.parentId !== structure.roots().trash)).toBe(true);
  });
});
