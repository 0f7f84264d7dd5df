import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useProject } from '../../lib/hooks';
import type { Workspace } from '../../lib/workspace/workspace';
import { closeWorkspaces, localWorkspace, mountProject } from '../pages.fixture';
import { ProjectFrame, expandedKey } from './ProjectFrame';
import { scriptedSync } from './scripted-sync.fixture';

afterEach(async () => {
  await closeWorkspaces();
  localStorage.clear();
});

function FramedPage({ projectId, nodeId }: Record<string, string>) {
  const { structure, version } = useProject(projectId!);
  if (!structure) return <p>loading</p>;
  return (
    <ProjectFrame projectId={projectId!} structure={structure} version={version} nodeId={nodeId} page="Page" mobileTitle="Mobile">
      <p>content</p>
    </ProjectFrame>
  );
}

async function novel(workspace: Workspace) {
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'en' });
  const open = await workspace.openProject(projectId);
  const structure = open.structure;
  const scene = structure.scenesInOrder()[0]!;
  structure.updateNode(scene.id, { title: '   ' });
  return { projectId, structure, scene: scene.id, chapter: scene.parentId!, part: structure.node(scene.parentId!)!.parentId! };
}

const crumbs = () =>
  within(screen.getByRole('navigation', { name: 'Breadcrumb' }))
    .getAllByRole('listitem')
    .map((item) => [item.textContent, item.querySelector('a')?.getAttribute('href') ?? null]);

describe('ProjectFrame', () => {
  it('shows the project, the ancestors and the item as crumb links, then the page; an empty title as the untitled text', async () => {
    const workspace = localWorkspace();
    const { projectId, structure, scene, chapter, part } = await novel(workspace);
    const loose = structure.addNode({ type: 'scene', title: ' ', position: { parentId: structure.roots().manuscript } });
    await mountProject(`/p/${projectId}/n/${scene}`, workspace, { node: FramedPage });
    await screen.findByText('content');
    expect(crumbs()).toEqual([
      ['Nuit', `/p/${projectId}`],
      ['Part 1', `/p/${projectId}/n/${part}`],
      ['Chapter 1', `/p/${projectId}/n/${chapter}`],
      ['Untitled', `/p/${projectId}/n/${scene}`],
      ['Page', null],
    ]);
    expect(document.querySelector('.om-root h1.om-sr')?.textContent).toBe('Page');
    expect(screen.getByRole('treeitem', { name: /Untitled/ }).getAttribute('data-id')).toBe(loose);
  });

  it('expands only the manuscript root at first and stores nothing until a branch is toggled', async () => {
    const workspace = localWorkspace();
    const { projectId, structure, part } = await novel(workspace);
    await mountProject(`/p/${projectId}/`, workspace, { home: FramedPage });
    await screen.findByText('content');
    const shown = () => screen.getAllByRole('treeitem').map((row) => row.getAttribute('data-id'));
    const { manuscript, research, trash } = structure.roots();
    expect(shown()).toEqual([manuscript, part, research, trash]);
    expect(localStorage.length).toBe(0);
    fireEvent.click(within(screen.getByRole('treeitem', { name: /Part 1/ })).getByRole('button', { name: 'Expand' }));
    await waitFor(() => expect(JSON.parse(localStorage.getItem(expandedKey(projectId))!)).toEqual([manuscript, part]));
  });

  it('hides the binder for every project screen with its toggle, and shows no node menu without an item', async () => {
    const workspace = localWorkspace();
    const { projectId } = await novel(workspace);
    await mountProject(`/p/${projectId}/`, workspace, { home: FramedPage });
    await screen.findByText('content');
    expect(screen.queryByRole('button', { name: 'Item actions' })).toBeNull();
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Show or hide the binder' })));
    expect(screen.queryByRole('tree')).toBeNull();
    await waitFor(() => expect(localStorage.getItem('ombrail.binder.open')).toBe('false'));
  });

  it('adds the activity entry to the rail, and the rail and crumbs navigate inside the application', async () => {
    const workspace = localWorkspace();
    const { projectId, scene, chapter } = await novel(workspace);
    const { router } = await mountProject(`/p/${projectId}/n/${scene}`, workspace, {
      node: FramedPage,
      others: { activity: () => <p>activity page</p> },
    });
    await screen.findByText('content');
    const rail = screen.getByRole('navigation', { name: 'Main navigation' });
    const activity = within(rail).getByRole('link', { name: 'Activity' });
    expect(activity.getAttribute('href')).toBe(`/p/${projectId}/activity`);
    fireEvent.click(within(screen.getByRole('navigation', { name: 'Breadcrumb' })).getByRole('link', { name: 'Chapter 1' }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/p/${projectId}/n/${chapter}`));
    fireEvent.click(within(screen.getByRole('navigation', { name: 'Main navigation' })).getByRole('link', { name: 'Activity' }));
    expect(await screen.findByText('activity page')).toBeTruthy();
  });

  it('says why sync failed beside the failure, in the words of the toasts, and claims no reason for a fault that is no refusal', async () => {
    const { workspace, move, close } = scriptedSync();
    const { projectId } = await novel(workspace);
    await mountProject(`/p/${projectId}/`, workspace, { home: FramedPage }, 'fr');
    await screen.findByText('content');
    const indicator = () => screen.getAllByRole('status').find((element) => element.closest('.om-ptop'))!;
    for (const [code, shown] of [
      ['invalid_update', 'Échec de synchronisation · Une modification reçue était illisible\u00a0; elle sera redemandée'],
      ['forbidden', 'Échec de synchronisation · Un document a été refusé par le serveur\u00a0; il reste sur cet appareil'],
      ['http_503', 'Échec de synchronisation'],
      ['unauthenticated', 'Échec de synchronisation'],
    ] as const) {
      act(() => move({ status: 'error', error: code }));
      expect(indicator().textContent).toBe(shown);
    }
    act(() => move({ status: 'synced', error: null }));
    expect(indicator().textContent).toBe('Synchronisé');
    // Unmounted first: the page lets go of its documents before the workspace closes.
    await closeWorkspaces();
    await close();
  });

  it('says offline in the words a writer knows, never with the count of internal updates waiting', async () => {
    const { workspace, move, close } = scriptedSync();
    const { projectId } = await novel(workspace);
    await mountProject(`/p/${projectId}/`, workspace, { home: FramedPage }, 'fr');
    await screen.findByText('content');
    expect(document.querySelector('.om-offline')).toBeNull();
    act(() => move({ status: 'offline', pending: 1634 }));
    expect(document.querySelector('.om-offline')?.textContent).toBe(
      'Vous êtes hors ligne. Tout est enregistré sur cet appareil\u202f; la synchronisation reprendra au retour du réseau.',
    );
    await closeWorkspaces();
    await close();
  });
});
