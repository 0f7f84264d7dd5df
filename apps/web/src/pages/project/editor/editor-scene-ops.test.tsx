// The editor page's parts that shape scenes and settle conflicts: the split
// action, the conflict banner and binder marks, and the node inspector.
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { Workspace } from '../../../lib/workspace';
import { EditorPage } from './Editor';
import { closeWorkspaces, localWorkspace, mountProject } from '../../../project/pages.fixture';
import { mountedEditor } from '../render.fixture';

// Every render of the scene editor: the writer redrawn redraws it.
const editorRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('@ombrail/editor', async (actual) => {
  const { countingRenders } = await import('../render.fixture');
  return countingRenders(await actual<typeof import('@ombrail/editor')>(), 'SceneEditor', editorRenders);
});

afterEach(async () => {
  vi.useRealTimers();
  await closeWorkspaces();
});

const editorPage = { node: ({ projectId, nodeId }: Record<string, string>) => <EditorPage projectId={projectId!} nodeId={nodeId!} /> };

async function scene(workspace: Workspace, paragraphs: string[]) {
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'en' });
  const { structure } = await workspace.openProject(projectId);
  const node = structure.scenesInOrder()[0]!;
  const { doc } = await workspace.openText(projectId, node.docId!);
  doc.getXmlFragment('content').insert(
    0,
    paragraphs.map((text) => {
      const p = new Y.XmlElement('paragraph');
      p.insert(0, [new Y.XmlText(text)]);
      return p;
    }),
  );
  return { projectId, structure, sceneId: node.id, docId: node.docId!, doc };
}

/** Puts the caret inside the given block. */
function caretIn(block: number) {
  const editor = mountedEditor();
  let at = 0;
  editor.state.doc.forEach((_, offset, index) => {
    if (index === block) at = offset + 1;
  });
  act(() => void editor.commands.setTextSelection(at));
}

async function chooseMore(name: string) {
  act(() => fireEvent.click(screen.getAllByRole('button', { name: 'More actions' })[0]!));
  act(() => fireEvent.click(within(screen.getByRole('menu')).getByRole('menuitem', { name })));
}

const said = () => [...document.querySelectorAll('p.om-sr[aria-live="polite"]')].map((node) => node.textContent).join(' ');

describe('the editor page', () => {
  it('refuses a split in the first paragraph, then splits at the caret and opens the rest', async () => {
    const workspace = localWorkspace();
    const s = await scene(workspace, ['One.', 'Two.', 'Three.', 'Four.']);
    const { router } = await mountProject(`/p/${s.projectId}/n/${s.sceneId}`, workspace, editorPage);
    await screen.findByRole('textbox');
    await waitFor(() => expect(mountedEditor().state.doc.childCount).toBe(4));

    caretIn(0);
    await chooseMore('Split the scene here');
    await waitFor(() => expect(said()).toContain('Place the cursor on a paragraph after the first one to split the scene.'));
    expect(s.structure.children(s.structure.node(s.sceneId)!.parentId!)).toHaveLength(1);

    caretIn(2);
    await chooseMore('Split the scene here');
    await waitFor(() => expect(router.state.location.pathname).not.toBe(`/p/${s.projectId}/n/${s.sceneId}`));
    const [, created] = s.structure.children(s.structure.node(s.sceneId)!.parentId!);
    expect(router.state.location.pathname).toBe(`/p/${s.projectId}/n/${created!.id}`);
    expect(router.state.location.state).toMatchObject({ focusEditor: true });
    expect(said()).toContain('Scene split: the rest is in “Scene 1 (continued)”.');
    const rest = (await workspace.openText(s.projectId, created!.docId!)).doc;
    expect(rest.getXmlFragment('content').toArray().map((block) => (block as Y.XmlElement).toArray().join(''))).toEqual(['Three.', 'Four.']);
  });

  it('shows the banner of the open text’s conflicts, and marks every conflicted node in the binder', async () => {
    const workspace = localWorkspace();
    const s = await scene(workspace, ['One.']);
    const chapterId = s.structure.node(s.sceneId)!.parentId!;
    const base = { projectId: s.projectId, remoteDeviceName: null, status: 'open', resolution: null, createdAt: 1, resolvedAt: null } as const;
    const side = { kind: 'text', node: null, text: '' } as const;
    await workspace.storage.putConflict({ ...base, id: 'c1', docName: `doc:${s.docId}`, block: '1:1', local: side, remote: side });
    await workspace.storage.putConflict({ ...base, id: 'c2', docName: `doc:${s.docId}`, block: '1:2', local: side, remote: side });
    await workspace.storage.putConflict({ ...base, id: 'c3', docName: `project:${s.projectId}`, block: `node:${chapterId}:title`, local: { kind: 'field', value: 'A' }, remote: { kind: 'field', value: 'B' } });
    await mountProject(`/p/${s.projectId}/n/${s.sceneId}`, workspace, editorPage);
    const banner = await screen.findByText('2 passages of this text are in conflict.');
    const link = within(banner.closest('.om-alert') as HTMLElement).getByRole('link', { name: 'Resolve' });
    expect(link.getAttribute('href')).toBe(`/p/${s.projectId}/conflicts/c1`);
    const marked = [...document.querySelectorAll('.om-app-binder [role="treeitem"]')]
      .filter((row) => row.querySelector('.om-bnode-meta .om-sr')?.textContent === 'Conflict to resolve')
      .map((row) => row.getAttribute('data-id'));
    expect(new Set(marked)).toEqual(new Set([s.sceneId, chapterId]));
  });

  it('never redraws the scene editor while the notes are typed and saved', async () => {
    const workspace = localWorkspace();
    const s = await scene(workspace, ['One.']);
    await mountProject(`/p/${s.projectId}/n/${s.sceneId}`, workspace, editorPage);
    await screen.findByRole('textbox');
    const button = screen.queryAllByRole('button', { name: 'Inspector' })[0];
    if (button) act(() => fireEvent.click(button));
    const inspector = await screen.findByRole('complementary', { name: 'Inspector' });
    act(() => fireEvent.click(within(inspector).getByRole('tab', { name: 'Notes' })));
    const notes = within(inspector).getByLabelText('Scene notes');
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const before = editorRenders.count;
    let typed = '';
    for (const char of 'Rain all day.') {
      typed += char;
      act(() => void fireEvent.change(notes, { target: { value: typed } }));
    }
    await act(async () => void vi.advanceTimersByTime(600));
    expect(s.structure.node(s.sceneId)!.notes).toBe('Rain all day.');
    expect(editorRenders.count).toBe(before);
  });

  it('writes the inspector’s changes and the notes to the node', async () => {
    const workspace = localWorkspace();
    const s = await scene(workspace, ['One.']);
    await mountProject(`/p/${s.projectId}/n/${s.sceneId}`, workspace, editorPage);
    await screen.findByRole('textbox');
    const button = screen.queryAllByRole('button', { name: 'Inspector' })[0];
    if (button) act(() => fireEvent.click(button));
    const inspector = await screen.findByRole('complementary', { name: 'Inspector' });
    act(() => void fireEvent.change(within(inspector).getByLabelText('Synopsis'), { target: { value: 'She waits.' } }));
    await waitFor(() => expect(s.structure.node(s.sceneId)!.synopsis).toBe('She waits.'));
    expect(within(inspector).getByText('No sheets mentioned.')).toBeTruthy();
    act(() => fireEvent.click(within(inspector).getByRole('tab', { name: 'Notes' })));
    const notes = within(inspector).getByLabelText('Scene notes');
    act(() => void fireEvent.change(notes, { target: { value: 'Rain all day.' } }));
    act(() => void fireEvent.blur(notes));
    expect(s.structure.node(s.sceneId)!.notes).toBe('Rain all day.');
  });
});
