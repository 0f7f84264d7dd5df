import type { User } from '@ombrail/api-client';
import { ProjectStructure, ProjectWorld } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { createOrganisation } from '../../../lib/organisation';
import { type Workspace } from '../../../lib/workspace';
import { createWorkspace } from '../../../lib/workspace/workspace';
import { mountInLayout } from '../../../project/pages.fixture';
import { NOTES_MAX, NOTES_SAVE_DELAY_MS, linkedEntities, toNodePatch } from './inspector-model';
import { LinkedEntities } from './LinkedEntities';
import { NodeInspector } from './NodeInspector';
import { SceneNotes } from './SceneNotes';

const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
});

function scene() {
  const structure = ProjectStructure.create(new Y.Doc(), { title: 'Nuit', type: 'blank', language: 'fr' });
  const nodeId = structure.addNode({ type: 'scene', title: 'Le quai', position: { parentId: structure.roots().manuscript } });
  return { structure, nodeId };
}

describe('toNodePatch', () => {
  it.each([
    ['nothing', {}, {}],
    ['the present fields only', { synopsis: 'S', pov: 'Ana', when: 'J2', keywords: ['nuit'] }, { synopsis: 'S', pov: 'Ana', when: 'J2', keywords: ['nuit'] }],
    ['status and label', { status: 'final', label: 4 }, { status: 'final', label: 4 }],
    ['a cleared label', { label: null }, { label: null }],
    ['a goal as the word goal', { goal: 1500 }, { wordGoal: 1500 }],
    ['a null goal clears it', { goal: null }, { wordGoal: null }],
    ['never the title or the words', { title: 'Autre', words: 12 }, {}],
  ] as const)('%s', (_, patch, expected) => {
    expect(toNodePatch(patch as never)).toEqual(expected);
  });
});

describe('linkedEntities', () => {
  it('keeps living entities once each, in order of first mention, with a known icon or the default', () => {
    const world = new ProjectWorld(new Y.Doc());
    const known = world.addTemplate({ name: 'Lieu', icon: 'map', fields: [] });
    const odd = world.addTemplate({ name: 'Objet', icon: 'not-an-icon', fields: [] });
    const port = world.addEntity({ templateId: known, name: 'Le port' });
    const ana = world.addEntity({ templateId: odd, name: 'Ana' });
    const gone = world.addEntity({ templateId: known, name: 'La gare' });
    world.trashEntity(gone);
    expect(linkedEntities(world, [ana, gone, port, ana, 'absent', port])).toEqual([
      { id: ana, name: 'Ana', icon: 'user-round' },
      { id: port, name: 'Le port', icon: 'map' },
    ]);
    expect(linkedEntities(null, [ana])).toEqual([]);
  });
});

describe('SceneNotes', () => {
  function mount(structure: ProjectStructure, nodeId: string) {
    const view = render(
      <I18nProvider locale="fr">
        <SceneNotes structure={structure} nodeId={nodeId} />
      </I18nProvider>,
    );
    return { view, field: () => screen.getByLabelText('Notes de la scène') as HTMLTextAreaElement };
  }
  const type = (field: HTMLTextAreaElement, value: string) => act(() => void fireEvent.change(field, { target: { value } }));
  const wait = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

  /** Another device's notes, arriving as a replicated update. */
  function fromElsewhere(structure: ProjectStructure, nodeId: string, notes: string) {
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(structure.doc));
    new ProjectStructure(other).updateNode(nodeId, { notes });
    act(() => Y.applyUpdate(structure.doc, Y.encodeStateAsUpdate(other, Y.encodeStateVector(structure.doc)), 'remote'));
  }

  it('keeps the first 20,000 of 25,000 pasted characters and saves them after the delay', async () => {
    vi.useFakeTimers();
    const { structure, nodeId } = scene();
    const { field } = mount(structure, nodeId);
    await type(field(), 'é'.repeat(25_000));
    expect(field().value).toHaveLength(NOTES_MAX);
    await wait(NOTES_SAVE_DELAY_MS - 1);
    expect(structure.node(nodeId)!.notes).toBe('');
    await wait(1);
    expect(structure.node(nodeId)!.notes).toBe('é'.repeat(NOTES_MAX));
  });

  it('keeps a pending draft against a value from elsewhere, and saves it over that value', async () => {
    vi.useFakeTimers();
    const { structure, nodeId } = scene();
    const { field } = mount(structure, nodeId);
    await type(field(), 'Mon brouillon');
    await wait(300);
    fromElsewhere(structure, nodeId, 'Leurs notes');
    expect(field().value).toBe('Mon brouillon');
    await wait(300);
    expect(structure.node(nodeId)!.notes).toBe('Mon brouillon');
    expect(field().value).toBe('Mon brouillon');
  });

  it('takes a value from elsewhere when nothing is pending, or when the draft went back to what was saved', async () => {
    vi.useFakeTimers();
    const { structure, nodeId } = scene();
    structure.updateNode(nodeId, { notes: 'Avant' });
    const { field } = mount(structure, nodeId);
    expect(field().value).toBe('Avant');
    fromElsewhere(structure, nodeId, 'Leurs notes');
    expect(field().value).toBe('Leurs notes');
    await type(field(), 'Leurs notes!');
    await type(field(), 'Leurs notes');
    fromElsewhere(structure, nodeId, 'Encore autre');
    expect(field().value).toBe('Encore autre');
    // The dropped timer writes nothing over it.
    await wait(NOTES_SAVE_DELAY_MS);
    expect(structure.node(nodeId)!.notes).toBe('Encore autre');
  });

  it('saves at once on blur and on unmount', async () => {
    vi.useFakeTimers();
    const { structure, nodeId } = scene();
    const { field, view } = mount(structure, nodeId);
    await type(field(), 'Un');
    act(() => void fireEvent.blur(field()));
    expect(structure.node(nodeId)!.notes).toBe('Un');
    await type(field(), 'Un deux');
    view.unmount();
    expect(structure.node(nodeId)!.notes).toBe('Un deux');
  });

  it('asks before leaving while a draft waits, and writes it as the page hides', async () => {
    vi.useFakeTimers();
    const { structure, nodeId } = scene();
    const { field, view } = mount(structure, nodeId);
    const leaving = () => !window.dispatchEvent(new Event('beforeunload', { cancelable: true }));
    await type(field(), 'Le phare');
    expect(leaving()).toBe(true);
    await wait(NOTES_SAVE_DELAY_MS);
    expect(leaving()).toBe(false);
    await type(field(), 'Le phare éteint');
    expect(leaving()).toBe(true);
    act(() => void window.dispatchEvent(new Event('pagehide')));
    expect(structure.node(nodeId)!.notes).toBe('Le phare éteint');
    expect(leaving()).toBe(false);
    view.unmount();
  });

  it('shows a failed save, keeps the draft, and tries again on the next blur', async () => {
    vi.useFakeTimers();
    const { structure, nodeId } = scene();
    const { field } = mount(structure, nodeId);
    const write = vi.spyOn(structure, 'updateNode').mockImplementationOnce(() => {
      throw new Error('disque plein');
    });
    await type(field(), 'Précieux');
    await wait(NOTES_SAVE_DELAY_MS);
    expect(screen.getByText('Les notes n’ont pas pu être enregistrées.')).toBeTruthy();
    expect(field().value).toBe('Précieux');
    act(() => void fireEvent.blur(field()));
    expect(write).toHaveBeenCalledTimes(2);
    expect(structure.node(nodeId)!.notes).toBe('Précieux');
    expect(screen.queryByText('Les notes n’ont pas pu être enregistrées.')).toBeNull();
  });
});

describe('inspector with a workspace', () => {
  const user = { id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true } as User;

  async function mount(element: (workspace: Workspace, projectId: string) => ReactElement) {
    const workspace = createWorkspace('u1', new MemoryStorage(), { releaseGraceMs: 0, onError: () => undefined, organisation: createOrganisation });
    made.push(workspace);
    const projectId = await workspace.createProject({ title: 'Nuit', type: 'blank', language: 'fr' });
    const { structure } = await workspace.openProject(projectId);
    const world = workspace.organisation!.models(structure.doc).world;
    // Drawn once the test has built what the element shows.
    const show = () => mountInLayout(() => element(workspace, projectId), workspace, 'fr', { user });
    return { workspace, projectId, structure, world, show };
  }

  it('links the mentioned sheets, follows new mentions, and offers to link one', async () => {
    const onLink = vi.fn();
    let nodeId = '';
    const setup = await mount((_, projectId) => <LinkedEntities projectId={projectId} structure={setup.structure} nodeId={nodeId} onLink={onLink} />);
    nodeId = setup.structure.addNode({ type: 'scene', title: 'Quai', position: { parentId: setup.structure.roots().manuscript } });
    const template = setup.world.addTemplate({ name: 'Lieu', icon: 'map', fields: [] });
    const port = setup.world.addEntity({ templateId: template, name: 'Le port' });
    await setup.show();
    expect(await screen.findByText('Aucune fiche mentionnée.')).toBeTruthy();
    act(() => setup.structure.setMentions(nodeId, [port]));
    const link = await screen.findByRole('link', { name: 'Le port' });
    expect(link.getAttribute('href')).toBe(`/p/${setup.projectId}/entities/${port}`);
    expect(link.className).toBe('om-tag om-tag--link');
    fireEvent.click(screen.getByRole('button', { name: 'Lier une fiche' }));
    expect(onLink).toHaveBeenCalledOnce();
  });

  it('writes a choice at once and the synopsis typed at its pace, and says the missing tabs are coming', async () => {
    let nodeId = '';
    const setup = await mount(() => <NodeInspector structure={setup.structure} node={setup.structure.node(nodeId)!} words={120} />);
    nodeId = setup.structure.addNode({ type: 'scene', title: 'Quai', position: { parentId: setup.structure.roots().manuscript } });
    setup.structure.updateNode(nodeId, { wordGoal: 500, pov: 'Ana' });
    await setup.show();
    const inspector = await screen.findByRole('complementary');
    act(() => void fireEvent.change(within(inspector).getByLabelText('Synopsis'), { target: { value: 'Elle attend.' } }));
    expect((within(inspector).getByLabelText('Synopsis') as HTMLTextAreaElement).value).toBe('Elle attend.');
    await waitFor(() => expect(setup.structure.node(nodeId)).toMatchObject({ synopsis: 'Elle attend.', title: 'Quai', wordGoal: 500 }));
    expect(within(inspector).getByText(/120\s\/\s500/)).toBeTruthy();
    act(() => void fireEvent.change(within(inspector).getByLabelText('Objectif de mots'), { target: { value: '' } }));
    expect(setup.structure.node(nodeId)!.wordGoal).toBeNull();
    expect(within(inspector).getByText(/par Ada/)).toBeTruthy();
    act(() => void fireEvent.click(within(inspector).getByRole('tab', { name: 'Versions' })));
    expect(within(inspector).getByText('Bientôt disponible.')).toBeTruthy();
  });
});
