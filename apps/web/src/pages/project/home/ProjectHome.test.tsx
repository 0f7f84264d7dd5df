import { screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ProjectHomePage } from './ProjectHome';
import { closeWorkspaces, localWorkspace, mountProject } from '../../../project/pages.fixture';
import type { Workspace } from '../../../lib/workspace/workspace';

afterEach(closeWorkspaces);

const home = { home: ({ projectId }: Record<string, string>) => <ProjectHomePage projectId={projectId!} /> };

async function novel(workspace: Workspace) {
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
  const open = await workspace.openProject(projectId);
  const structure = open.structure;
  const [first] = structure.scenesInOrder();
  const second = structure.addNode({ type: 'scene', title: 'Deux', position: { parentId: first!.parentId! } });
  await open.release();
  return { projectId, first: first!.id, second, structure };
}

describe('ProjectHomePage', () => {
  it.each<[string, boolean, boolean, 'first' | 'second']>([
    // case, the second scene was the last written, then trashed, expected landing
    ['no last item', false, false, 'first'],
    ['the last item written', true, false, 'second'],
    ['a last item since trashed', true, true, 'first'],
  ])('with %s, replaces its address by the landing scene', async (_label, lastWritten, trashed, expected) => {
    const workspace = localWorkspace();
    const { projectId, first, second } = await novel(workspace);
    if (lastWritten) await workspace.touchProject(projectId, second);
    if (trashed) {
      const open = await workspace.openProject(projectId);
      open.structure.trashNode(second);
      await open.release();
    }
    const { router } = await mountProject(`/p/${projectId}/`, workspace, home);
    const target = expected === 'first' ? first : second;
    await waitFor(() => expect(router.state.location.pathname).toBe(`/p/${projectId}/n/${target}`));
    // Replaced, not pushed: going back leaves the project instead of bouncing into it again.
    expect(router.history.length).toBe(1);
  });

  it.each([
    ['a malformed address', 'p1'],
    ['a path-like address', '..%2Fsecret'],
    ['a project absent from the device', '01jzzzzzzzzzzzzzzzzzzzzzzz'],
  ])('shows the missing project for %s and links to the library', async (label, projectId) => {
    const workspace = localWorkspace();
    const opened = vi.spyOn(workspace, 'openProject');
    await mountProject(`/p/${projectId}/`, workspace, home);
    expect(await screen.findByRole('heading', { level: 1, name: 'Project not found' })).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Back to the library' }).getAttribute('href')).toBe('/');
    expect(opened).toHaveBeenCalledTimes(label.includes('absent') ? 1 : 0);
  });
});
