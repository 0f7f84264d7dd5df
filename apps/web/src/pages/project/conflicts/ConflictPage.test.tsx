import type { User } from '@ombrail/api-client';
import { blockToJson, type BlockContent, type StoredConflict } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { type Workspace } from '../../../lib/workspace';
import { createWorkspace } from '../../../lib/workspace/workspace';
import { Landed, mountInLayout, mountProject, type ProjectPages } from '../../../project/pages.fixture';
import { ConflictPage } from './Conflict';
import { ConflictNotice } from './ConflictNotice';

const user = { id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true } as User;
const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
  vi.restoreAllMocks();
});

const pages: ProjectPages = {
  others: { 'conflicts/$conflictId': (params) => <ConflictPage projectId={params['projectId']!} conflictId={params['conflictId']!} /> },
  outside: { 'settings/sync': Landed },
};

async function mount(workspace: Workspace, path: string) {
  const { router } = await mountProject(path, workspace, pages, 'fr', { user });
  return router;
}

interface Project {
  workspace: Workspace;
  projectId: string;
  sceneId: string;
  doc: Y.Doc;
  /** The ids of the scene's paragraphs. */
  blocks: string[];
}

async function project(paragraphs: string[]): Promise<Project> {
  const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined });
  made.push(workspace);
  const projectId = await workspace.createProject({ title: 'Nuit blanche', type: 'blank', language: 'fr' });
  const { structure } = await workspace.openProject(projectId);
  const sceneId = structure.addNode({ type: 'scene', title: 'Le quai', position: { parentId: structure.roots().manuscript } });
  const { doc } = await workspace.openText(projectId, structure.node(sceneId)!.docId!);
  const elements = paragraphs.map((text) => {
    const p = new Y.XmlElement('paragraph');
    p.insert(0, [new Y.XmlText(text)]);
    return p;
  });
  doc.getXmlFragment('content').insert(0, elements);
  return { workspace, projectId, sceneId, doc, blocks: elements.map((p) => `${p._item!.id.client}:${p._item!.id.clock}`) };
}

const textSide = (type: string, text: string): BlockContent => ({ kind: 'text', node: { type, content: [{ type: 'text', text }] }, text });

let serial = 0;
async function conflict(p: Project, docName: string, block: string, local: unknown, remote: unknown, device: string | null = 'Téléphone'): Promise<string> {
  const id = `c${++serial}`;
  await p.workspace.storage.putConflict({
    id,
    projectId: p.projectId,
    docName,
    block,
    local: local as BlockContent,
    remote: remote as BlockContent,
    remoteDeviceName: device,
    status: 'open',
    resolution: null,
    createdAt: Date.now() - 60_000,
    resolvedAt: null,
  } satisfies StoredConflict);
  return id;
}

const paragraphsOf = (doc: Y.Doc) => doc.getXmlFragment('content').toArray().map((block) => (block as Y.XmlElement).toArray().map(String).join(''));
const landed = () => JSON.parse(screen.getByTestId('landed').textContent!);
const click = (name: string | RegExp) => act(async () => fireEvent.click(screen.getByRole('button', { name })));

describe('ConflictPage', () => {
  it('settles two conflicts of a scene in turn, then returns to the scene', async () => {
    const p = await project(['Il pleut.', 'La nuit tombe.']);
    const name = `doc:${(await p.workspace.openProject(p.projectId)).structure.node(p.sceneId)!.docId}`;
    const first = await conflict(p, name, p.blocks[0]!, textSide('paragraph', 'Il pleut.'), textSide('paragraph', 'Il neige.'));
    const second = await conflict(p, name, p.blocks[1]!, textSide('paragraph', 'La nuit tombe.'), textSide('paragraph', 'Le soir tombe.'), null);
    const router = await mount(p.workspace, `/p/${p.projectId}/conflicts/${first}`);

    expect(await screen.findByText('Ce paragraphe a été modifié sur deux appareils pendant qu’ils étaient hors ligne.')).toBeTruthy();
    expect(document.title).toMatch(/^Conflit à résoudre\s:\sLe quai/);
    expect(screen.getByText('Version de Téléphone')).toBeTruthy();
    expect(screen.getByText('Conflit 1 sur 2', { exact: false })).toBeTruthy();
    // The page's list is not read again before the end, as when a busy
    // device answers late: the settled conflict must not be offered again.
    const { sync } = p.workspace;
    const read = sync.conflicts.bind(sync);
    vi.spyOn(sync, 'conflicts').mockImplementation((projectId) => (projectId === undefined ? read() : new Promise(() => undefined)));
    await click('Garder celle-ci');
    expect(paragraphsOf(p.doc)[0]).toBe('Il neige.');

    expect(router.state.location.pathname).toBe(`/p/${p.projectId}/conflicts/${second}`);
    expect(await screen.findByText('Autre appareil')).toBeTruthy();
    const merged = screen.getByLabelText('Texte fusionné') as HTMLTextAreaElement;
    expect(merged.value).toBe('La nuit tombe.');
    await act(async () => fireEvent.change(merged, { target: { value: 'Le soir et la nuit tombent.' } }));
    await click('Valider la fusion');

    expect(landed()).toEqual({ projectId: p.projectId, nodeId: p.sceneId });
    expect(paragraphsOf(p.doc)).toEqual(['Il neige.', 'Le soir et la nuit tombent.']);
    vi.mocked(sync.conflicts).mockRestore();
    expect(await sync.conflicts(p.projectId)).toEqual([]);
  });

  it('keeps a number field whole: no merged text, only the two versions', async () => {
    const p = await project([]);
    const id = await conflict(p, `project:${p.projectId}`, `node:${p.sceneId}:wordGoal`, { kind: 'field', value: 1200 }, { kind: 'field', value: 800 });
    await mount(p.workspace, `/p/${p.projectId}/conflicts/${id}`);
    expect(await screen.findByText('Cette information a été modifiée sur deux appareils pendant qu’ils étaient hors ligne.')).toBeTruthy();
    expect(screen.getByText('Cette information ne se modifie pas ici : gardez l’une des deux versions.')).toBeTruthy();
    expect(screen.queryByLabelText('Texte fusionné')).toBeNull();
    expect((screen.getByRole('button', { name: 'Valider la fusion' }) as HTMLButtonElement).disabled).toBe(true);
    await click('Garder celle-ci');
    expect(landed()).toEqual({ projectId: p.projectId, nodeId: p.sceneId });
    expect((await p.workspace.openProject(p.projectId)).structure.node(p.sceneId)!.wordGoal).toBe(800);
  });

  it('starts a paragraph deleted here from the other side, and writes it as that side’s block', async () => {
    const p = await project(['Avant.']);
    const name = `doc:${(await p.workspace.openProject(p.projectId)).structure.node(p.sceneId)!.docId}`;
    const heading = { kind: 'text', node: { type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'Le port', marks: [{ type: 'bold' }] }] }, text: 'Le port' };
    const id = await conflict(p, name, p.blocks[0]!, { kind: 'text', node: null, text: '' }, heading);
    await mount(p.workspace, `/p/${p.projectId}/conflicts/${id}`);
    expect(await screen.findByText('Supprimé sur cet appareil.')).toBeTruthy();
    const merged = screen.getByLabelText('Texte fusionné') as HTMLTextAreaElement;
    expect(merged.value).toBe('Le port');
    await click('Valider la fusion');
    const block = p.doc.getXmlFragment('content').get(0) as Y.XmlElement;
    expect(blockToJson(block)).toEqual({ type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'Le port' }] });
  });

  it('names a project-title conflict after the project and leaves to the project', async () => {
    const p = await project([]);
    const id = await conflict(p, `project:${p.projectId}`, 'meta:title', { kind: 'field', value: 'Nuit' }, { kind: 'field', value: 'Jour' });
    await mount(p.workspace, `/p/${p.projectId}/conflicts/${id}`);
    await screen.findByLabelText('Texte fusionné');
    expect(document.title).toMatch(/^Conflit à résoudre\s:\sNuit blanche/);
    await click('Plus tard');
    expect(landed()).toEqual({ projectId: p.projectId });
  });

  it('says so when the conflict is already resolved', async () => {
    const p = await project([]);
    await mount(p.workspace, `/p/${p.projectId}/conflicts/gone`);
    expect(await screen.findByRole('heading', { level: 2, name: 'Ce conflit n’est plus à résoudre' })).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Retour au projet' }).getAttribute('href')).toBe(`/p/${p.projectId}`);
  });

  it('shows a project that is not here, or an address that cannot name one, as not found', async () => {
    const p = await project([]);
    await mount(p.workspace, '/p/01jzzzzzzzzzzzzzzzzzzzzzzz/conflicts/c1');
    expect(await screen.findByRole('heading', { level: 1, name: 'Projet introuvable' })).toBeTruthy();
    cleanup();
    const open = vi.spyOn(p.workspace, 'openProject');
    await mount(p.workspace, '/p/..%2F..%2Fetc/conflicts/c1');
    expect(await screen.findByRole('heading', { level: 1, name: 'Projet introuvable' })).toBeTruthy();
    expect(open).not.toHaveBeenCalled();
  });

  it('stays on the conflict after a failed resolution, ready for another try', async () => {
    const p = await project(['Il pleut.']);
    const name = `doc:${(await p.workspace.openProject(p.projectId)).structure.node(p.sceneId)!.docId}`;
    const id = await conflict(p, name, p.blocks[0]!, textSide('paragraph', 'Il pleut.'), textSide('paragraph', 'Il neige.'));
    vi.spyOn(p.workspace.sync, 'resolveConflict').mockRejectedValueOnce(new Error('disque plein'));
    const router = await mount(p.workspace, `/p/${p.projectId}/conflicts/${id}`);
    await screen.findByLabelText('Texte fusionné');
    await click('Garder cette version');
    expect(screen.getByRole('alert').textContent).toBe('La résolution a échoué. Réessayez.');
    expect((screen.getByRole('button', { name: 'Garder cette version' }) as HTMLButtonElement).disabled).toBe(false);
    expect(router.state.location.pathname).toBe(`/p/${p.projectId}/conflicts/${id}`);
    await click('Garder cette version');
    expect(landed()).toEqual({ projectId: p.projectId, nodeId: p.sceneId });
  });
});

describe('ConflictNotice', () => {
  it('shows nothing without conflicts, else their number and a link to the first', async () => {
    const p = await project([]);
    const a = { id: 'c-a' } as StoredConflict;
    const b = { id: 'c-b' } as StoredConflict;
    const both = () => (
      <div data-testid="notices">
        <ConflictNotice projectId={p.projectId} conflicts={[]} />
        <ConflictNotice projectId={p.projectId} conflicts={[a, b]} />
      </div>
    );
    await mountInLayout(both, p.workspace, 'fr', { user });
    const notices = screen.getByTestId('notices');
    expect(notices.children).toHaveLength(1);
    expect(within(notices).getByText('2 passages de ce texte sont en conflit.')).toBeTruthy();
    const link = within(notices).getByRole('link', { name: 'Résoudre' });
    expect(link.getAttribute('href')).toBe(`/p/${p.projectId}/conflicts/c-a`);
    expect(link.className).toBe('om-btn om-btn--secondary om-btn--sm');
  });
});
