import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { EditorPage } from './Editor';
import { closeWorkspaces as closeMounted, mountProject } from '../../../project/pages.fixture';
import { ME, closeWorkspaces, projectOnDevice } from '../screens.fixture';

// A desktop window: the inspector stands beside the text.
beforeEach(() => {
  (window as unknown as { happyDOM: { setViewport(size: { width: number; height: number }): void } }).happyDOM.setViewport({ width: 1400, height: 900 });
});

afterEach(async () => {
  await closeMounted();
  await closeWorkspaces();
});

/** The editor page on a scene with one open thread and one resolved. */
async function scene() {
  const { workspace, projectId } = await projectOnDevice();
  const open = await workspace.openProject(projectId);
  const first = open.structure.scenesInOrder()[0]!;
  open.release();
  const held = await workspace.organisation!.openComments(projectId, first.docId!);
  const anchor = { start: 'a', end: 'b' };
  held.comments.add({ kind: 'comment', anchor, quote: 'la mer', author: ME, text: 'Trop court ?' });
  const done = held.comments.add({ kind: 'comment', anchor, quote: 'le ciel', author: ME, text: 'Vu.' });
  held.comments.setResolved(done, true);
  await mountProject(
    `/p/${projectId}/n/${first.id}`,
    workspace,
    { node: ({ projectId: p, nodeId }) => <EditorPage projectId={p!} nodeId={nodeId!} /> },
    'fr',
  );
  await waitFor(() => expect(document.querySelector('.ProseMirror')).not.toBeNull());
  return { comments: held.comments };
}

const inspector = () => document.querySelector('.om-app-inspector') as HTMLElement;
const tab = (name: string) => within(inspector()).getByRole('tab', { name });

describe('the editor page’s comments and versions', () => {
  it('counts the open threads on the comments button, which brings the inspector to its comments', async () => {
    await scene();
    const button = await screen.findByRole('button', { name: /^Commentaires\s*1$/ });
    expect(tab('Métadonnées').getAttribute('aria-selected')).toBe('true');
    await act(() => void fireEvent.click(button));
    expect(tab('Commentaires').getAttribute('aria-selected')).toBe('true');
    expect(within(inspector()).getByText('Trop court ?')).toBeTruthy();
    expect(within(inspector()).queryByText('Vu.')).toBeNull();
  });

  it('puts the caret in the new-thread field from the toolbar’s comment command', async () => {
    await scene();
    await act(() => void fireEvent.click(screen.getAllByRole('button', { name: 'Commenter' })[0]!));
    await waitFor(() => expect(document.activeElement).toBe(within(inspector()).getByRole('textbox', { name: 'Commentaire sur la sélection' })));
  });

  it('shows the versions tab with its way to every version', async () => {
    await scene();
    await act(() => void fireEvent.click(tab('Versions')));
    expect(await within(inspector()).findByText(/Aucune version pour l’instant/)).toBeTruthy();
    expect(within(inspector()).getByRole('link', { name: 'Toutes les versions' }).getAttribute('href')).toMatch(/\/versions$/);
  });
});
