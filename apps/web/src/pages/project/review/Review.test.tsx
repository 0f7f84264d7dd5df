import { contentOf, nodeFromJson, type CollabRole } from '@ombrail/core';
import type { Editor } from '@tiptap/core';
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeWorkspaces as closeMounted, mountProject } from '../../../project/pages.fixture';
import { reviewPath } from '../../../lib/addresses';
import { ReviewPage } from './Review';
import { roleGate, textsArriving } from '../role-gate.fixture';
import { closeWorkspaces, projectOnDevice } from '../screens.fixture';
import { revisionsKey } from '../writing/useEditorLinks';

// Each drawing of the revision list: a keystroke that changes no revision must not cause one.
const listRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('@ombrail/ui', async (actual) => {
  const { countingRenders } = await import('../render.fixture');
  return countingRenders(await actual<typeof import('@ombrail/ui')>(), 'RevisionList', listRenders);
});

// Each reading of the revision list from the editor: a test waits for the
// page's next one instead of sleeping past the page's interval.
const reads = vi.hoisted(() => ({ waiting: [] as (() => void)[] }));
vi.mock('@ombrail/editor', async (actual) => {
  const real = await actual<typeof import('@ombrail/editor')>();
  const { createElement, useCallback } = await import('react');
  type Handle = import('@ombrail/editor').SceneEditorHandle;
  const watched = (handle: Handle): Handle => ({
    ...handle,
    changes() {
      const found = handle.changes();
      for (const done of reads.waiting.splice(0)) done();
      return found;
    },
  });
  const Watched = ({ ref, ...props }: Parameters<typeof real.SceneEditor>[0]) => {
    const watch = useCallback(
      (handle: Handle | null) => {
        const value = handle && watched(handle);
        if (typeof ref === 'function') ref(value);
        else if (ref) ref.current = value;
      },
      [ref],
    );
    return createElement(real.SceneEditor, { ...props, ref: watch });
  };
  return { ...real, SceneEditor: Watched };
});
/** The page's next reading of the revision list. */
const nextRead = () => new Promise<void>((resolve) => reads.waiting.push(resolve));

// The role held back while `roleGate.held` says so.
vi.mock('../../../lib/hooks/collab', async (actual) => (await import('../role-gate.fixture')).withRoleGate(await actual<typeof import('../../../lib/hooks/collab')>()));

// A desktop window: the panel stands beside the text.
beforeEach(() => {
  (window as unknown as { happyDOM: { setViewport(size: { width: number; height: number }): void } }).happyDOM.setViewport({ width: 1400, height: 900 });
});

afterEach(async () => {
  roleGate.release();
  await closeMounted();
  await closeWorkspaces();
  localStorage.clear();
});

/** A scene reading "Le ciel bleu", its review page open, tracked changes on. */
async function review({ role, trashed = false, held = false }: { role?: CollabRole; trashed?: boolean; held?: boolean } = {}) {
  const { workspace, projectId } = await projectOnDevice({ role });
  const open = await workspace.openProject(projectId);
  const scene = open.structure.scenesInOrder()[0]!;
  if (trashed) open.structure.trashNode(scene.id);
  open.release();
  const text = await workspace.openText(projectId, scene.docId!);
  text.doc.transact(() => contentOf(text.doc).insert(0, [nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text: 'Le ciel bleu' }] })]));
  localStorage.setItem(revisionsKey(projectId), 'true');
  roleGate.held = held;
  // The page's own opening of the text, after the one above.
  const arrived = textsArriving(workspace);
  const mounted = await mountProject(
    `/p/${projectId}/n/${scene.id}/review`,
    workspace,
    { others: { 'n/$nodeId/review': ({ projectId: p, nodeId }) => <ReviewPage projectId={p!} nodeId={nodeId!} /> } },
    'fr',
  );
  if (!held) await waitFor(() => expect(document.querySelector('.ProseMirror')).not.toBeNull());
  return { ...mounted, projectId, scene, arrived };
}

function editor(): Editor {
  const dom = document.querySelector('.ProseMirror') as (HTMLElement & { editor?: Editor }) | null;
  return dom!.editor!;
}

/** The document position of a passage of the text. */
function at(passage: string): number {
  let found = -1;
  editor().state.doc.descendants((node, pos) => {
    if (found < 0 && node.isText && node.text!.includes(passage)) found = pos + node.text!.indexOf(passage);
  });
  return found;
}

const panel = () => screen.getByRole('complementary', { name: 'Révisions et commentaires' });
const listed = () => [...panel().querySelectorAll('.om-revisions article')].map((item) => item.querySelector('.om-thread-text')?.textContent);

describe('ReviewPage', () => {
  it('lists the tracked changes, keeps the panel as it is while typing changes none, and accepts them all at once', async () => {
    await review();
    act(() => {
      editor().chain().setTextSelection({ from: at('ciel'), to: at('ciel') + 4 }).deleteSelection().run();
    });
    act(() => {
      editor().chain().setTextSelection(at('Le')).insertContent('Nuit. ').run();
    });
    // A word removed and a word added: the count has not moved, the list has.
    await waitFor(() => expect(listed()).toEqual(['Nuit. ', 'ciel']));
    expect(within(panel()).getByText('Révisions · 2')).toBeTruthy();

    // Typing with tracking off changes no revision: nothing redraws the list.
    await act(() => void fireEvent.click(screen.getAllByRole('button', { name: 'Révisions marquées' })[0]!));
    const drawn = listRenders.count;
    const read = nextRead();
    act(() => {
      editor().chain().setTextSelection(at('bleu') + 4).insertContent(' sombre').run();
    });
    // The page reads the list again after the change: the list it gets is the same.
    await act(() => read);
    expect(editor().state.doc.textContent).toContain('bleu sombre');
    expect(listRenders.count).toBe(drawn);

    await act(() => void fireEvent.click(within(panel()).getByRole('button', { name: 'Tout accepter' })));
    expect(listed()).toEqual([]);
    expect(within(panel()).getByText('Aucune révision à relire.')).toBeTruthy();
    expect(editor().state.doc.textContent).toBe('Nuit. Le  bleu sombre');
  });

  it('builds a proofreader’s text once the role is known, so that the first keys are tracked changes', async () => {
    const { arrived } = await review({ role: 'editor', held: true });
    await screen.findByText('Ouverture du texte…');
    await arrived();
    expect(document.querySelector('.ProseMirror')).toBeNull();

    act(() => roleGate.release());
    const text = await waitFor(() => {
      const built = document.querySelector('.ProseMirror');
      expect(built).not.toBeNull();
      return built!;
    });
    expect(text.getAttribute('contenteditable')).toBe('true');
    expect(text.getAttribute('aria-readonly')).toBe('false');
    // Tracked whatever the toggle says: the toggle is gone.
    expect(screen.queryByRole('button', { name: 'Révisions marquées' })).toBeNull();
    act(() => {
      const { view } = editor();
      view.dispatch(view.state.tr.insertText('Ce matin, ', at('Le')));
    });
    await waitFor(() => expect(listed()).toEqual(['Ce matin, ']));
    expect(editor().state.doc.textContent).toBe('Ce matin, Le ciel bleu');
  });

  it('shows a trashed scene read-only: the text, the revision list, and no new-thread form', async () => {
    await review({ trashed: true });
    expect(editor().isEditable).toBe(false);
    expect(within(panel()).queryByRole('button', { name: 'Tout accepter' })).toBeNull();
    await waitFor(() => expect(within(panel()).getByText(/Aucun commentaire ouvert/)).toBeTruthy());
    expect(within(panel()).queryByRole('button', { name: 'Commenter la sélection' })).toBeNull();
  });

  it('leads back to writing, and sends an item without a text to its editor', async () => {
    const { router, projectId, scene } = await review();
    await act(() => void fireEvent.click(screen.getAllByRole('button', { name: 'Retour à l’écriture' })[0]!));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/p/${projectId}/n/${scene.id}`));
    await act(() => router.navigate({ to: reviewPath(projectId, scene.parentId!) }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/p/${projectId}/n/${scene.parentId}`));
  });
});
