import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { contentOf, nodeFromJson } from '@ombrail/core';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Workspace } from '../../../lib/workspace/workspace';
import { nodePath } from '../../../lib/addresses';
import { EditorPage } from './Editor';
import { closeWorkspaces, localWorkspace, mountProject } from '../../../project/pages.fixture';
import { expandedKey } from '../../../project/frame/ProjectFrame';
import { mountedEditor, recordingsOf } from '../render.fixture';
import { roleGate, textsArriving } from '../role-gate.fixture';

// Every render of the binder view, of the inspector and of the shell: ProjectBinder, NodeInspector or the screen redrawn redraws them.
// The menu buttons stand in the top bars beside the words: a bar whose buttons are redrawn redraws them.
const binderRenders = vi.hoisted(() => ({ count: 0 }));
const inspectorRenders = vi.hoisted(() => ({ count: 0 }));
const shellRenders = vi.hoisted(() => ({ count: 0 }));
const menuButtonRenders = vi.hoisted(() => ({ count: 0 }));
const mobileTopRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('@ombrail/ui', async (actual) => {
  const { countingRenders } = await import('../render.fixture');
  const ui = await actual<typeof import('@ombrail/ui')>();
  const counted = countingRenders(countingRenders(countingRenders(ui, 'Binder', binderRenders), 'Inspector', inspectorRenders), 'AppShell', shellRenders);
  return countingRenders(countingRenders(counted, 'MenuButton', menuButtonRenders), 'MobileTopBar', mobileTopRenders);
});

// Every render of the scene editor: the writer redrawn redraws it.
const editorRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('@ombrail/editor', async (actual) => {
  const { countingRenders } = await import('../render.fixture');
  return countingRenders(await actual<typeof import('@ombrail/editor')>(), 'SceneEditor', editorRenders);
});

// The role held back while `roleGate.held` says so.
vi.mock('../../../lib/hooks/collab', async (actual) => (await import('../role-gate.fixture')).withRoleGate(await actual<typeof import('../../../lib/hooks/collab')>()));

const viewport = (width: number, height: number) =>
  (window as unknown as { happyDOM: { setViewport(size: { width: number; height: number }): void } }).happyDOM.setViewport({ width, height });

afterEach(async () => {
  viewport(1024, 768);
  roleGate.release();
  vi.useRealTimers();
  await closeWorkspaces();
  localStorage.clear();
});

const editorPage = { node: ({ projectId, nodeId }: Record<string, string>) => <EditorPage projectId={projectId!} nodeId={nodeId!} /> };

/**
 * manuscript > Part 1 > Chapter 1 > Scene 1 (the template's), plus a loose
 * scene under the manuscript root, a research note, and a folder trashed
 * with a scene inside, next to a scene trashed alone.
 */
async function project(workspace: Workspace, role?: string) {
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'en' });
  const open = await workspace.openProject(projectId);
  const s = open.structure;
  const roots = s.roots();
  const scene = s.scenesInOrder()[0]!;
  const chapter = scene.parentId!;
  const part = s.node(chapter)!.parentId!;
  const loose = s.addNode({ type: 'scene', title: 'Loose', position: { parentId: roots.manuscript } });
  const note = s.addNode({ type: 'note', title: 'Idea', position: { parentId: roots.research } });
  const folder = s.addNode({ type: 'folder', title: 'Old', position: { parentId: roots.manuscript } });
  const inFolder = s.addNode({ type: 'scene', title: 'Cut', position: { parentId: folder } });
  const alone = s.addNode({ type: 'scene', title: 'Gone', position: { parentId: roots.manuscript } });
  s.setWords(loose, 40);
  s.trashNode(folder);
  s.trashNode(alone);
  if (role) {
    const card = (await workspace.storage.getProject(projectId))!;
    await workspace.storage.putProject({ ...card, role: role as never });
  }
  return { projectId, structure: s, roots, scene: scene.id, chapter, part, loose, note, folder, inFolder, alone, release: open.release };
}

const statusBar = () => document.querySelector('.om-statusbar')?.textContent ?? '';
const moreEntries = async () => {
  const button = screen.queryAllByRole('button', { name: 'More actions' })[0];
  if (!button) return [];
  act(() => fireEvent.click(button));
  const entries = within(await screen.findByRole('menu')).queryAllByRole('menuitem').map((item) => item.textContent?.replace(/F2|Del$/, '').trim());
  act(() => fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' }));
  return entries;
};

describe('EditorPage', () => {
  it('opens a deeply nested scene with its branch revealed once; a later collapse sticks until another item opens', async () => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    const { router } = await mountProject(`/p/${p.projectId}/n/${p.scene}`, workspace, editorPage);
    await screen.findByRole('textbox');
    const stored = () => JSON.parse(localStorage.getItem(expandedKey(p.projectId)) ?? 'null');
    await waitFor(() => expect(stored()).toEqual([p.roots.manuscript, p.part, p.chapter]));
    const row = (id: string) => document.querySelector<HTMLElement>(`.om-app-binder [role="treeitem"][data-id="${id}"]`)!;
    expect(row(p.scene).getAttribute('aria-selected')).toBe('true');
    fireEvent.click(within(row(p.part)).getByRole('button', { name: 'Collapse' }));
    act(() => p.structure.updateNode(p.loose, { synopsis: 'a change that redraws the page' }));
    expect(stored()).toEqual([p.roots.manuscript, p.chapter]);
    expect(row(p.scene)).toBeNull();
    act(() => void router.navigate({ to: nodePath(p.projectId, p.note) }));
    await waitFor(() => expect(stored()).toEqual([p.roots.manuscript, p.chapter, p.roots.research]));
  });

  it('stores nothing when the open item needs no branch opened', async () => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    await mountProject(`/p/${p.projectId}/n/${p.loose}`, workspace, editorPage);
    await screen.findByRole('textbox');
    expect(localStorage.getItem(expandedKey(p.projectId))).toBeNull();
    expect(document.title).toContain('Loose · Nuit');
  });

  it.each([
    ['directly in the trash', 'alone', true],
    ['in a trashed folder', 'inFolder', false],
  ] as const)('shows a scene %s read-only, without focus entry, with the trash notice', async (_label, which, restorable) => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    await mountProject(`/p/${p.projectId}/n/${p[which]}`, workspace, editorPage);
    const textbox = await screen.findByRole('textbox');
    expect(textbox.getAttribute('contenteditable')).toBe('false');
    expect(screen.queryByRole('button', { name: 'Focus mode' })).toBeNull();
    const banner = document.querySelector('.om-app-banner')!;
    expect(banner.textContent).toContain(restorable ? 'This item is in the trash.' : 'Restore the folder to get it back.');
    const restore = within(banner as HTMLElement).queryByRole('button', { name: 'Restore' });
    expect(restore !== null).toBe(restorable);
    expect(await moreEntries()).toEqual(restorable ? ['Versions', 'Share', 'Activity', 'New scene', 'Restore'] : ['Versions', 'Share', 'Activity', 'New scene']);
    if (restore) {
      act(() => fireEvent.click(restore));
      await waitFor(() => expect(document.querySelector('.om-app-banner')?.textContent ?? '').not.toContain('trash'));
      expect(p.structure.node(p.alone)?.parentId).toBe(p.roots.manuscript);
    }
  });

  it('shows a beta reader the mode banner and no writing entries', async () => {
    const workspace = localWorkspace();
    const p = await project(workspace, 'beta_reader');
    await mountProject(`/p/${p.projectId}/n/${p.scene}`, workspace, editorPage);
    await screen.findByRole('textbox');
    expect(await screen.findByText('You are commenting: the text is read-only, select a passage to comment on it.')).toBeTruthy();
    expect(await moreEntries()).toEqual(['Focus mode', 'Comments', 'Review revisions and comments', 'Versions', 'Share']);
  });

  it('offers focus, a new scene and the node menu to the owner; the new scene opens after the current one', async () => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    const { router } = await mountProject(`/p/${p.projectId}/n/${p.scene}`, workspace, editorPage);
    await screen.findByRole('textbox');
    expect(await moreEntries()).toEqual(['Focus mode', 'Comments', 'Review revisions and comments', 'Versions', 'Share', 'Activity', 'Split the scene here', 'New scene', 'Rename', 'Move to trash']);
    act(() => fireEvent.click(screen.getAllByRole('button', { name: 'More actions' })[0]!));
    act(() => fireEvent.click(within(screen.getByRole('menu')).getByRole('menuitem', { name: 'New scene' })));
    const added = p.structure.children(p.chapter).at(-1)!;
    expect(added.title).toBe('Untitled');
    await waitFor(() => expect(router.state.location.pathname).toBe(`/p/${p.projectId}/n/${added.id}`));
  });

  it('opens the share dialog from the top bar and the menu without changing the address; Activity leads to its page', async () => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    const pages = { ...editorPage, others: { activity: () => <output data-testid="activity">activity</output> } };
    const { router } = await mountProject(`/p/${p.projectId}/n/${p.scene}`, workspace, pages);
    await screen.findByRole('textbox');
    const at = router.state.location.pathname;
    const dialog = () => screen.queryByRole('dialog', { name: 'Share “Nuit”' });
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Share' })));
    expect(dialog()).not.toBeNull();
    act(() => fireEvent.click(within(dialog()!).getByRole('button', { name: 'Done' })));
    expect(dialog()).toBeNull();
    act(() => fireEvent.click(screen.getAllByRole('button', { name: 'More actions' })[0]!));
    act(() => fireEvent.click(within(screen.getByRole('menu')).getByRole('menuitem', { name: 'Share' })));
    expect(dialog()).not.toBeNull();
    expect(router.state.location.pathname).toBe(at);
    act(() => fireEvent.click(within(dialog()!).getByRole('button', { name: 'Close' })));
    act(() => fireEvent.click(screen.getAllByRole('button', { name: 'More actions' })[0]!));
    act(() => fireEvent.click(within(screen.getByRole('menu')).getByRole('menuitem', { name: 'Activity' })));
    expect(await screen.findByTestId('activity')).toBeTruthy();
    expect(router.state.location.pathname).toBe(`/p/${p.projectId}/activity`);
  });

  it('moves the book total with the typing, while the binder waits for the scene words at rest', async () => {
    // A desktop window: the inspector stands beside the text.
    viewport(1400, 900);
    const workspace = localWorkspace();
    const p = await project(workspace);
    await mountProject(`/p/${p.projectId}/n/${p.scene}`, workspace, editorPage);
    await waitFor(() => mountedEditor());
    await waitFor(() => expect(statusBar()).toContain('Book: 40 words'));
    expect(document.querySelector('.om-app-inspector')).not.toBeNull();
    vi.useFakeTimers({ shouldAdvanceTime: true });
    // The session records the day's words every few seconds, and the page
    // redraws with the new figure: paced, not per key, but on a loaded machine
    // it fell among the keys. Held until they are counted.
    const recordWriting = workspace.recordWriting.bind(workspace);
    const held: Array<() => void> = [];
    vi.spyOn(workspace, 'recordWriting').mockImplementation(
      (...args) => new Promise<void>((resolve) => held.push(() => resolve(recordWriting(...args)))),
    );
    const rendersBefore = binderRenders.count;
    const editorBefore = editorRenders.count;
    const inspectorBefore = inspectorRenders.count;
    const shellBefore = shellRenders.count;
    const menusBefore = menuButtonRenders.count;
    const mobileTopBefore = mobileTopRenders.count;
    const editor = mountedEditor();
    for (const char of 'Il était une fois, dans la nuit, trois amis venus.'.slice(0, 50)) {
      act(() => void editor.commands.insertContent(char));
    }
    await waitFor(() => expect(statusBar()).toContain('Book: 50 words'));
    // Neither the screen, the binder, the text, the inspector (the scene has no goal), the top bars' buttons
    // nor the phone-sized bar (hidden here, it shows the words too) redrawn, and the binder's totals unchanged.
    expect(shellRenders.count).toBe(shellBefore);
    expect(menuButtonRenders.count).toBe(menusBefore);
    expect(mobileTopRenders.count).toBe(mobileTopBefore);
    expect(binderRenders.count).toBe(rendersBefore);
    expect(editorRenders.count).toBe(editorBefore);
    expect(inspectorRenders.count).toBe(inspectorBefore);
    expect(p.structure.manuscriptWords()).toBe(40);
    vi.mocked(workspace.recordWriting).mockRestore();
    for (const record of held) record();
    await act(async () => void vi.advanceTimersByTime(5_100));
    await waitFor(() => expect(p.structure.manuscriptWords()).toBe(50));
    expect(binderRenders.count).toBeGreaterThan(rendersBefore);
  });

  it("draws each new figure of today's words in the status bar alone, never the screen around the text", async () => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    // Before the page: the session's recording clock is a fake one.
    vi.useFakeTimers({ shouldAdvanceTime: true });
    await mountProject(`/p/${p.projectId}/n/${p.scene}`, workspace, editorPage);
    await waitFor(() => mountedEditor());
    await waitFor(() => expect(statusBar()).toContain('0 / 1,500 today'));
    const recordings = recordingsOf(workspace);
    const shellBefore = shellRenders.count;
    const editor = mountedEditor();
    act(() => void editor.commands.focus('end'));
    // A word a second: three recordings, and never the quiet time after which the scene's words reach the structure.
    for (let second = 1; second <= 16; second += 1) {
      act(() => void editor.commands.insertContent(' mot'));
      await act(async () => void vi.advanceTimersByTime(1_000));
    }
    await waitFor(() => expect(recordings).toHaveLength(3));
    await act(() => Promise.all(recordings));
    // Each recording read the figure again, with its words in it.
    expect((await act(() => workspace.today())).words).toBe(15);
    expect(statusBar()).toContain('16 / 1,500 today');
    expect(shellRenders.count).toBe(shellBefore);
  });

  it("the phone-sized bar's words follow the typing in a phone-sized window, and take up the count once the window narrows", async () => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    await mountProject(`/p/${p.projectId}/n/${p.note}`, workspace, editorPage);
    await screen.findByRole('textbox');
    const phoneWords = () => document.querySelector('.om-mtop')?.textContent ?? '';
    const editor = mountedEditor();
    act(() => void editor.commands.insertContent('un deux trois quatre'));
    await waitFor(() => expect(statusBar()).toContain('4 words'));
    act(() => viewport(600, 900));
    await waitFor(() => expect(phoneWords()).toContain('4 words'));
    act(() => void editor.commands.insertContent(' cinq six'));
    await waitFor(() => expect(phoneWords()).toContain('6 words'));
  });

  it('leaves the book total alone while typing in a research note', async () => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    await mountProject(`/p/${p.projectId}/n/${p.note}`, workspace, editorPage);
    await screen.findByRole('textbox');
    const editor = mountedEditor();
    act(() => void editor.commands.insertContent('un deux trois quatre'));
    await waitFor(() => expect(statusBar()).toContain('4 words'));
    expect(statusBar()).toContain('Book: 40 words');
  });

  it.each([
    { role: undefined, editable: 'true', readOnly: 'false', typed: 'p' },
    { role: 'editor', editable: 'true', readOnly: 'false', typed: 'ins' },
    { role: 'beta_reader', editable: 'true', readOnly: 'true', typed: null },
    { role: 'viewer', editable: 'false', readOnly: 'true', typed: null },
  ])('builds a new scene opened to write in once the role ($role) is known, in its mode, with the caret', async ({ role, editable, readOnly, typed }) => {
    const workspace = localWorkspace();
    const p = await project(workspace, role);
    roleGate.held = true;
    const { router } = await mountProject('/', workspace, editorPage);
    const arrived = textsArriving(workspace);
    // As the binder's and the plan's "new scene" open it.
    await act(() => router.navigate({ to: nodePath(p.projectId, p.loose), state: { focusEditor: true } }));
    await screen.findByText('Opening the text…');
    await arrived();
    // Nothing to type into while the mode is unknown: no key lands in a text about to change its mode.
    expect(screen.queryByRole('textbox')).toBeNull();

    act(() => roleGate.release());
    const text = await screen.findByRole('textbox');
    expect(text.getAttribute('contenteditable')).toBe(editable);
    expect(text.getAttribute('aria-readonly')).toBe(readOnly);
    if (editable === 'true') await waitFor(() => expect(document.activeElement).toBe(text));
    if (typed === null) return;
    // The first keys: written directly by the owner, as tracked insertions by a proofreader.
    act(() => {
      const { view } = mountedEditor();
      view.dispatch(view.state.tr.insertText('Il pleut.'));
    });
    expect(text.querySelector(typed)?.textContent).toBe('Il pleut.');
    expect(text.querySelectorAll('ins')).toHaveLength(typed === 'ins' ? 1 : 0);
  });

  it('switches scenes from the binder: the old text never shows under the new title, its last keys are kept, the next key lands in the new text', async () => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    const texts = { [p.scene]: 'Premier texte.', [p.loose]: 'Second texte.' };
    for (const [id, said] of Object.entries(texts)) {
      const open = await workspace.openText(p.projectId, p.structure.node(id)!.docId!);
      contentOf(open.doc).insert(0, [nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text: said }] })]);
      await open.release();
    }
    await mountProject(`/p/${p.projectId}/n/${p.scene}`, workspace, editorPage);
    await waitFor(() => expect(mountedEditor().getText()).toContain('Premier texte.'));
    // Typed at the caret, at the start of the text, just before the click.
    act(() => void mountedEditor().commands.insertContent(' Ajout'));
    // Every state of the page on the way: no text box named after Loose holds the first scene's words.
    const seen: string[] = [];
    const look = () => document.querySelectorAll('.ProseMirror').forEach((box) => seen.push(`${box.getAttribute('aria-label')}|${box.textContent}`));
    const watcher = new MutationObserver(look);
    watcher.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });

    act(() => fireEvent.click(document.querySelector(`.om-app-binder [role="treeitem"][data-id="${p.loose}"]`)!));
    await waitFor(() => expect(mountedEditor().getText()).toContain('Second texte.'));
    act(() => void mountedEditor().commands.insertContent('X'));
    look();
    watcher.disconnect();
    expect(seen.filter((state) => state.includes('Loose') && state.includes('Premier'))).toEqual([]);
    expect(seen.some((state) => state.includes('Loose') && state.includes('XSecond texte.'))).toBe(true);
    for (const [id, said] of [[p.scene, ' AjoutPremier texte.'], [p.loose, 'XSecond texte.']] as const) {
      const open = await workspace.openText(p.projectId, p.structure.node(id)!.docId!);
      expect(contentOf(open.doc).toString()).toContain(said);
      await open.release();
    }
  });

  it.each([
    ['a malformed project', () => 'p1', () => 'x', 'Project not found'],
    ['a malformed item', (id: string) => id, () => '..%2Fx', 'Item not found'],
    ['an unknown item', (id: string) => id, () => '01jzzzzzzzzzzzzzzzzzzzzzzz', 'Item not found'],
  ])('shows %s as not found', async (_label, projectOf, nodeOf, heading) => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    await mountProject(`/p/${projectOf(p.projectId)}/n/${nodeOf()}`, workspace, editorPage);
    expect(await screen.findByRole('heading', { level: 1, name: heading })).toBeTruthy();
  });
});

describe('ContainerView', () => {
  it('shows a chapter with its count, shows title and synopsis as typed and writes them at their pace, and adds a scene at its end', async () => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    const { router } = await mountProject(`/p/${p.projectId}/n/${p.chapter}`, workspace, editorPage);
    const heading = await screen.findByRole('heading', { level: 1, name: 'Chapter 1' });
    expect(heading.className).toContain('om-serif');
    expect(screen.getByText('1 item')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Synopsis'), { target: { value: 'Ils partent.' } });
    fireEvent.change(screen.getByLabelText('Title'), { target: { value: 'Départ' } });
    expect((screen.getByLabelText('Synopsis') as HTMLTextAreaElement).value).toBe('Ils partent.');
    expect((screen.getByLabelText('Title') as HTMLInputElement).value).toBe('Départ');
    await waitFor(() => expect(p.structure.node(p.chapter)).toMatchObject({ synopsis: 'Ils partent.', title: 'Départ' }));
    expect(screen.getByRole('link', { name: /Scene 1/ }).getAttribute('href')).toBe(`/p/${p.projectId}/n/${p.scene}`);
    act(() => fireEvent.click(screen.getByRole('button', { name: 'New scene' })));
    const added = p.structure.children(p.chapter).at(-1)!;
    await waitFor(() => expect(router.state.location.pathname).toBe(`/p/${p.projectId}/n/${added.id}`));
  });

  it('shows the trash with restore buttons for its direct children and no editable card', async () => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    await mountProject(`/p/${p.projectId}/n/${p.roots.trash}`, workspace, editorPage);
    await screen.findByRole('heading', { level: 1, name: 'Trash' });
    expect(screen.queryByLabelText('Synopsis')).toBeNull();
    expect(screen.queryByRole('button', { name: /New/ })).toBeNull();
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Restore “Old”' })));
    expect(p.structure.node(p.folder)?.parentId).toBe(p.roots.manuscript);
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Restore “Old”' })).toBeNull());
  });

  it('shows a scene whose text has not arrived as a card with no contents list', async () => {
    const workspace = localWorkspace();
    const p = await project(workspace);
    // Another device's node can arrive before its text: the node map names no document.
    const map = p.structure.doc.getMap('nodes').get(p.loose) as { set(key: string, value: unknown): void };
    p.structure.doc.transact(() => map.set('docId', null));
    await mountProject(`/p/${p.projectId}/n/${p.loose}`, workspace, editorPage);
    expect(await screen.findByDisplayValue('Loose')).toBeTruthy();
    expect(document.querySelector('.ProseMirror')).toBeNull();
    expect(document.body.textContent).not.toMatch(/project\.container/);
    await p.release();
  });

  it('invites the first scene of an empty manuscript', async () => {
    const workspace = localWorkspace();
    const projectId = await workspace.createProject({ title: 'Vide', type: 'blank', language: 'en' });
    const open = await workspace.openProject(projectId);
    const manuscript = open.structure.roots().manuscript;
    await mountProject(`/p/${projectId}/n/${manuscript}`, workspace, editorPage);
    expect(await screen.findByText('Your manuscript is waiting for its first scene')).toBeTruthy();
    act(() => fireEvent.click(screen.getByRole('button', { name: 'New scene' })));
    expect(open.structure.scenesInOrder()).toHaveLength(1);
    await open.release();
  });
});
