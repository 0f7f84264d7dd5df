import type { ApiClient } from '@ombrail/api-client';
import type { CollabRole, CommentsDoc } from '@ombrail/core';
import type { SceneEditorHandle } from '@ombrail/editor';
import { act, cleanup, fireEvent, render, renderHook, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ME, closeWorkspaces, projectOnDevice } from '../screens.fixture';
import { useSceneComments, type SceneComments } from './useSceneComments';

afterEach(async () => {
  cleanup();
  await closeWorkspaces();
});

const OLGA = { id: 'u0', name: 'Olga Martin' };
const wire = (id: string, name: string, role: CollabRole, color: string) => ({ user_id: id, name, email: '', role, color, last_seen_at: null });
const MEMBERS = [wire('u0', 'Olga Martin', 'owner', 'presence-1'), wire('u1', 'Ana', 'beta_reader', 'presence-2'), wire('u2', 'Olga', 'editor', 'presence-3')];

/** The comments of the project's first scene, shown as the inspector shows them. */
async function commentsOf(role: CollabRole, { readOnly = false } = {}) {
  const notifyMentions = vi.fn(async () => ({ notified: [] as string[] }));
  const listMembers = vi.fn(async () => MEMBERS);
  const project = await projectOnDevice({ role, api: { listMembers, notifyMentions } as Partial<ApiClient> });
  const structure = await project.workspace.openProject(project.projectId);
  const docId = structure.structure.scenesInOrder()[0]!.docId!;
  structure.release();
  const hook: { current: SceneComments } = { current: undefined as unknown as SceneComments };
  function Screen() {
    hook.current = useSceneComments(project.projectId, docId, { readOnly, nodeTitle: 'Le phare' });
    return <>{hook.current.pane}</>;
  }
  render(<Screen />, { wrapper: project.wrapper });
  await waitFor(() => expect(hook.current.comments).toBeDefined());
  await waitFor(() => expect(listMembers).toHaveBeenCalled());
  const comments = hook.current.comments as CommentsDoc;
  let selection = true;
  // The editor anchors a thread on its selection, or declines without one.
  hook.current.editorRef.current = {
    addThread: (kind, text, mentions) =>
      selection ? comments.add({ kind, text, mentions, author: ME, quote: 'la mer', anchor: { start: 'a', end: 'b' } }) : null,
  } as Partial<SceneEditorHandle> as SceneEditorHandle;
  const seed = (author: { id: string; name: string }, text: string) =>
    act(() => void comments.add({ kind: 'comment', text, author, quote: `sur ${text}`, anchor: { start: 'a', end: 'b' } }));
  return { ...project, hook, comments, docId, notifyMentions, seed, noSelection: () => (selection = false) };
}

const thread = (text: string) => screen.getByText(text).closest('article') as HTMLElement;
const field = () => screen.getByRole('textbox', { name: 'Commentaire sur la sélection' }) as HTMLTextAreaElement;
const type = (value: string) => act(() => void fireEvent.change(field(), { target: { value, selectionStart: value.length, selectionEnd: value.length } }));
const submit = () => act(() => void fireEvent.click(screen.getByRole('button', { name: 'Commenter la sélection' })));

describe('comments by role', () => {
  it('lets a beta reader open threads and reply everywhere, but resolve only the threads they started', async () => {
    const { comments, seed } = await commentsOf('beta_reader');
    await seed(OLGA, 'Trop long ?');
    await seed(ME, 'Joli passage');
    expect(within(thread('Joli passage')).getByRole('button', { name: /Résoudre/ })).toBeTruthy();
    expect(within(thread('Trop long ?')).queryByRole('button', { name: /Résoudre/ })).toBeNull();

    await act(() => void fireEvent.click(within(thread('Trop long ?')).getByRole('button', { name: 'Répondre' })));
    const reply = within(thread('Trop long ?')).getByRole('textbox', { name: 'Répondre' });
    await act(() => void fireEvent.change(reply, { target: { value: ' Un peu. ' } }));
    await act(() => void fireEvent.submit(reply.closest('form')!));
    expect(comments.threads()[0]!.messages.map((m) => [m.author.id, m.text])).toEqual([
      ['u0', 'Trop long ?'],
      ['u1', 'Un peu.'],
    ]);

    await type('  Et ici ?  ');
    await submit();
    expect(comments.threads().map((t) => t.messages[0]!.text)).toEqual(['Trop long ?', 'Joli passage', 'Et ici ?']);
    expect(field().value).toBe('');
  });

  it.each<[string, CollabRole, boolean]>([
    ['a viewer', 'viewer', false],
    ['the owner in a trashed text', 'owner', true],
  ])('shows %s the threads read-only', async (_name, role, readOnly) => {
    const { seed, hook } = await commentsOf(role, { readOnly });
    await seed(OLGA, 'Trop long ?');
    expect(thread('Trop long ?')).toBeTruthy();
    expect(hook.current.canComment).toBe(false);
    expect(screen.queryByRole('button', { name: 'Répondre' })).toBeNull();
    expect(screen.queryByRole('button', { name: /Résoudre/ })).toBeNull();
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it('marks an author the check found untrue as not verified', async () => {
    const { seed, comments, collab, projectId } = await commentsOf('owner');
    await seed(OLGA, 'Signé Olga');
    const messageId = comments.threads()[0]!.messages[0]!.id;
    await act(() => collab.recordFindings(projectId, [{ kind: 'message', id: messageId, declaredId: 'u0', actualId: 'u9', check: 'mismatch' }]));
    await waitFor(() => expect(within(thread('Signé Olga')).getByText('Olga Martin (non vérifié)')).toBeTruthy());
  });
});

describe('the new-thread form', () => {
  it('keeps the draft and says so when the text has no selection, and asks for a text when empty', async () => {
    const { comments, noSelection } = await commentsOf('owner');
    await submit();
    expect(screen.getByText('Écrivez un commentaire.')).toBeTruthy();
    noSelection();
    await type('À revoir');
    expect(screen.queryByText('Écrivez un commentaire.')).toBeNull();
    await submit();
    expect(screen.getByText('Sélectionnez d’abord un passage du texte.')).toBeTruthy();
    expect(field().value).toBe('À revoir');
    expect(comments.threads()).toEqual([]);
  });

  it('proposes members at an "@" and notifies the members the message names, never its author', async () => {
    const { comments, notifyMentions, projectId, docId } = await commentsOf('beta_reader');
    await type('Merci @Ana, vu avec @Ol');
    const list = screen.getByRole('group', { name: 'Membres à mentionner' });
    expect(within(list).getAllByRole('button').map((b) => b.textContent)).toEqual(['Olga Martin', 'Olga']);
    // Frames held back, as on a busy page: the caret must not wait for one.
    const frames: FrameRequestCallback[] = [];
    const held = vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => frames.push(callback));
    await act(() => void fireEvent.click(within(list).getByRole('button', { name: 'Olga Martin' })));
    expect(field().value).toBe('Merci @Ana, vu avec @Olga Martin ');
    expect([document.activeElement, field().selectionStart]).toEqual([field(), field().value.length]);
    // Keys typed before the next frame stay where they were typed.
    await type('Merci @Ana, vu avec @Olga Martin pour');
    held.mockRestore();
    await act(() => frames.forEach((frame) => frame(performance.now())));
    expect(field().selectionStart).toBe(field().value.length);
    await type('Merci @Ana, vu avec @Olga Martin ');
    expect(screen.queryByRole('group', { name: 'Membres à mentionner' })).toBeNull();
    await submit();
    const [created] = comments.threads();
    expect(created!.messages[0]!.mentions).toEqual(['u1', 'u0']);
    expect(notifyMentions).toHaveBeenCalledWith(projectId, {
      doc_name: `comments:${docId}`,
      thread_id: created!.id,
      message_id: created!.messages[0]!.id,
      user_ids: ['u0'],
      node_title: 'Le phare',
    });
  });

  it('offers nobody for an "@" inside a word', async () => {
    await commentsOf('owner');
    await type('écrire à olga@Ol');
    expect(screen.queryByRole('group', { name: 'Membres à mentionner' })).toBeNull();
  });
});

describe('useSceneComments requests', () => {
  it('moves the inspector to the comments tab once, follows tabs chosen by hand, and forgets the active thread of another text', async () => {
    const project = await projectOnDevice({ api: { listMembers: async () => [], notifyMentions: async () => ({ notified: [] }) } as Partial<ApiClient> });
    const onShow = vi.fn();
    const { result, rerender } = renderHook(({ docId }) => useSceneComments(project.projectId, docId, { onShow }), {
      wrapper: project.wrapper,
      initialProps: { docId: 'd1' },
    });
    expect(result.current.inspector).toEqual({ tab: 'meta', counter: 0 });
    act(() => result.current.showComments());
    act(() => result.current.onThreadSelect('t1'));
    expect(result.current.inspector).toEqual({ tab: 'comments', counter: 1 });
    expect(result.current.activeThreadId).toBe('t1');
    expect(onShow).toHaveBeenCalledTimes(2);
    act(() => result.current.onTabChange('versions'));
    expect(result.current.inspector).toEqual({ tab: 'versions', counter: 1 });
    act(() => result.current.onThreadSelect(null));
    expect(result.current.inspector).toEqual({ tab: 'versions', counter: 1 });
    act(() => result.current.onThreadSelect('t2'));
    expect(result.current.inspector).toEqual({ tab: 'comments', counter: 2 });
    rerender({ docId: 'd2' });
    expect(result.current.activeThreadId).toBeNull();
    rerender({ docId: null as unknown as string });
    expect(result.current.pane).toBeNull();
  });
});
