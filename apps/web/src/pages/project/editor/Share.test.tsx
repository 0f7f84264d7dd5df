import { ApiError, type ApiClient } from '@ombrail/api-client';
import { I18nProvider } from '@ombrail/i18n/react';
import { act, fireEvent, renderHook, screen, waitFor, within } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Workspace } from '../../../lib/workspace/workspace';
import { EditorPage } from './Editor';
import { closeWorkspaces, localWorkspace, mountProject, TEST_USER } from '../../../project/pages.fixture';
import { SharePage } from './Share';
import { useRoleLabel } from '../../../lib/collab/labels';
import { useAction } from '../../../components/share/share-hooks';

afterEach(async () => {
  await closeWorkspaces();
  localStorage.clear();
});

const english = ({ children }: { children: ReactNode }) => <I18nProvider locale="en">{children}</I18nProvider>;

describe('useRoleLabel', () => {
  it('labels the known roles and shows an unknown one as it came', () => {
    const { result } = renderHook(() => useRoleLabel(), { wrapper: english });
    expect(['owner', 'editor', 'beta_reader', 'moderator', ''].map(result.current)).toEqual(['Owner', 'Proofreader', 'Beta reader', 'moderator', '']);
  });
});

describe('useAction', () => {
  it('says a failure in words unless the filter takes it, and is never left busy', async () => {
    const { result } = renderHook(() => useAction(), { wrapper: english });
    let answer: unknown;
    await act(async () => void (answer = await result.current.run(async () => 7)));
    expect([answer, result.current.busy, result.current.error]).toEqual([7, false, null]);
    await act(async () => void (answer = await result.current.run(() => Promise.reject(new ApiError({ status: 409, code: 'project_encrypted' })))));
    expect([answer, result.current.busy]).toEqual([undefined, false]);
    expect(result.current.error).toBe('This project is in the vault: sharing is not available yet.');
    const swallow = vi.fn(() => true);
    await act(async () => void (answer = await result.current.run(() => Promise.reject(new Error('x')), swallow)));
    expect([answer, result.current.error, swallow.mock.calls.length]).toEqual([undefined, null, 1]);
    await act(async () => void (await result.current.run(() => Promise.reject(new Error('boom')))));
    expect(result.current.error).toBe('An unexpected error occurred.');
  });
});

/** A server that knows the project's two members, no invitation, no link and no edition. */
function server(role: 'owner' | 'editor', refuse?: string) {
  const members = [
    { user_id: role === 'owner' ? 'u1' : 'u0', name: role === 'owner' ? 'Ada' : 'Olga', email: 'o@example.test', role: 'owner', color: 'presence-1', last_seen_at: null },
    { user_id: role === 'owner' ? 'u2' : 'u1', name: role === 'owner' ? 'Bea' : 'Ada', email: '', role: role === 'owner' ? 'coauthor' : 'editor', color: 'presence-2', last_seen_at: null },
  ];
  return {
    me: async () => TEST_USER,
    listMembers: vi.fn(async () => members),
    listInvitations: vi.fn(async () => []),
    createInvitation: vi.fn(async () => {
      if (refuse) throw new ApiError({ status: 409, code: refuse });
      return { id: 'i1', email: 'x', role: 'coauthor', status: 'pending', expires_at: new Date().toISOString() };
    }),
    listReadLinks: vi.fn(async () => []),
    editionInfo: vi.fn(async () => null),
    listPublicComments: vi.fn(async (): Promise<object[]> => []),
    updatePublicComment: vi.fn(async () => undefined),
    deletePublicComment: vi.fn(async () => undefined),
  };
}

async function project(workspace: Workspace, role?: 'editor') {
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'en' });
  if (role) {
    const card = (await workspace.storage.getProject(projectId))!;
    await workspace.storage.putProject({ ...card, role });
  }
  return projectId;
}

async function mountShare(path: string, workspace: Workspace, api: object) {
  const pages = { node: (p: Record<string, string>) => <EditorPage projectId={p['projectId']!} nodeId={p['nodeId']!} />, others: { share: (p: Record<string, string>) => <SharePage projectId={p['projectId']!} /> } };
  const { router } = await mountProject(path, workspace, pages, 'en', { api: api as unknown as ApiClient });
  return router;
}

const dialog = () => screen.findByRole('dialog', { name: 'Share “Nuit”' });

describe('SharePage', () => {
  it('shows a project that is not on this device as not found, never as pending', async () => {
    const workspace = localWorkspace();
    await mountShare('/p/01jzzzzzzzzzzzzzzzzzzzzzzz/share', workspace, server('owner'));
    expect(await screen.findByRole('heading', { level: 1, name: 'Project not found' })).toBeTruthy();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('opens the dialog over the editor of the landing node; closing lands on that node’s address', async () => {
    const workspace = localWorkspace();
    const projectId = await project(workspace);
    const router = await mountShare(`/p/${projectId}/share`, workspace, server('owner'));
    const shown = await dialog();
    await waitFor(() => expect(document.querySelector('.om-app .ProseMirror')).not.toBeNull());
    await waitFor(() => expect(document.title).toContain('Share · Nuit'));
    // The owner: a badge on its own row, the others' roles to change, no leaving.
    await within(shown).findByText('Bea');
    expect(within(shown).getByText('Owner')).toBeTruthy();
    expect(within(shown).getByRole('combobox', { name: 'Role of Bea' })).toBeTruthy();
    expect(within(shown).queryByRole('button', { name: 'Leave the project' })).toBeNull();
    act(() => fireEvent.click(within(shown).getByRole('button', { name: 'Done' })));
    const open = await workspace.openProject(projectId);
    const landing = open.structure.scenesInOrder()[0]!.id;
    await open.release();
    await waitFor(() => expect(router.state.location.pathname).toBe(`/p/${projectId}/n/${landing}`));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows a proofreader the members read-only, with role badges and the way out, and nothing to manage', async () => {
    const workspace = localWorkspace();
    const projectId = await project(workspace, 'editor');
    const api = server('editor');
    await mountShare(`/p/${projectId}/share`, workspace, api);
    const shown = await dialog();
    await within(shown).findByText('Only the owner invites people and changes roles.');
    expect(within(shown).getByText('(you)')).toBeTruthy();
    expect(within(shown).getAllByText(/^(Owner|Proofreader)$/).map((badge) => badge.textContent)).toEqual(['Owner', 'Proofreader']);
    expect(within(shown).queryByRole('combobox')).toBeNull();
    expect(within(shown).queryByLabelText('Email address')).toBeNull();
    expect(within(shown).queryByText('Reading link')).toBeNull();
    expect(within(shown).getByRole('button', { name: 'Leave the project' })).toBeTruthy();
    expect(api.listInvitations).not.toHaveBeenCalled();
    expect(api.listReadLinks).not.toHaveBeenCalled();
  });

  it('checks the address before sending it trimmed; a vault refusal turns off every sharing control', async () => {
    const workspace = localWorkspace();
    const projectId = await project(workspace);
    const api = server('owner', 'project_encrypted');
    await mountShare(`/p/${projectId}/share`, workspace, api);
    const shown = await dialog();
    const field = within(shown).getByLabelText('Email address');
    act(() => fireEvent.change(field, { target: { value: 'bea@example' } }));
    act(() => fireEvent.click(within(shown).getByRole('button', { name: 'Invite' })));
    expect(await within(shown).findByText('This email address is not valid.')).toBeTruthy();
    act(() => fireEvent.change(field, { target: { value: '  ' } }));
    act(() => fireEvent.click(within(shown).getByRole('button', { name: 'Invite' })));
    expect(await within(shown).findByText('Enter an email address.')).toBeTruthy();
    expect(api.createInvitation).not.toHaveBeenCalled();

    act(() => fireEvent.change(field, { target: { value: ' bea@example.org ' } }));
    act(() => fireEvent.click(within(shown).getByRole('button', { name: 'Invite' })));
    expect(await within(shown).findByText('Vault project')).toBeTruthy();
    expect(api.createInvitation).toHaveBeenCalledWith(projectId, { email: 'bea@example.org', role: 'coauthor' });
    expect(within(shown).queryByRole('alert')).toBeNull();
    for (const control of [field, within(shown).getByRole('switch', { name: 'Turn on the reading link' }), within(shown).getByRole('button', { name: 'Publish the current version' })]) {
      expect((control as HTMLInputElement).disabled).toBe(true);
    }
  });

  it('shows an expired read link as expired, off, with the way to create a new one', async () => {
    const workspace = localWorkspace();
    const projectId = await project(workspace);
    const api = server('owner');
    const expired = { id: 'l1', allow_comments: true, expires_at: '2026-01-01T12:00:00Z', views: 1, revoked_at: null, suspended_at: null };
    const fresh = { ...expired, id: 'l2', url: 'https://lire.example/app/read/t2', expires_at: null, views: 0 };
    const listReadLinks = vi.fn(async (): Promise<object[]> => [fresh, expired]).mockResolvedValueOnce([expired]);
    const createReadLink = vi.fn(async () => fresh);
    await mountShare(`/p/${projectId}/share`, workspace, { ...api, listReadLinks, createReadLink });
    const shown = await dialog();
    await within(shown).findByText('This link has expired: readers can no longer open it.');
    expect(within(shown).getByText(/1 read · Expired on/)).toBeTruthy();
    expect((within(shown).getByRole('switch', { name: 'Turn on the reading link' }) as HTMLInputElement).checked).toBe(false);
    // Its address is dead: nothing says to find it again; the expiry of the new one can be chosen.
    expect(within(shown).queryByText(/The address is only shown/)).toBeNull();
    expect(within(shown).getByRole('combobox', { name: 'Expiry' })).toBeTruthy();
    act(() => fireEvent.click(within(shown).getByRole('button', { name: 'Create a new link' })));
    await within(shown).findByDisplayValue('https://lire.example/app/read/t2');
    expect(createReadLink).toHaveBeenCalledWith(projectId, { allow_comments: true, expires_at: null });
    await waitFor(() => expect(within(shown).queryByText('This link has expired: readers can no longer open it.')).toBeNull());
  });

  it('shows readers’ comments as plain text, resolves, reopens and deletes them', async () => {
    const workspace = localWorkspace();
    const projectId = await project(workspace);
    const api = server('owner');
    const comment = { id: 'c1', name: 'Lou', text: '<b>Superbe</b> passage', quote: 'la mer', scene_id: 's', block_index: 0, status: 'open', created_at: new Date().toISOString() };
    api.listPublicComments.mockResolvedValue([comment, { ...comment, id: 'c2', name: 'Max', quote: '', status: 'resolved' }]);
    await mountShare(`/p/${projectId}/share`, workspace, api);
    const shown = await dialog();
    const [open, resolved] = await within(shown).findAllByRole('article');
    expect(open!.textContent).toContain('On “la mer”');
    expect(within(open!).getByText('<b>Superbe</b> passage')).toBeTruthy();
    expect(open!.querySelector('b')).toBeNull();
    expect(resolved!.querySelector('.om-thread-quote')).toBeNull();
    act(() => fireEvent.click(within(open!).getByRole('button', { name: 'Mark as resolved' })));
    // One action at a time on the list.
    await waitFor(() => expect(within(resolved!).getByRole('button', { name: 'Reopen' }).hasAttribute('disabled')).toBe(false));
    act(() => fireEvent.click(within(resolved!).getByRole('button', { name: 'Reopen' })));
    await waitFor(() => expect(api.updatePublicComment.mock.calls).toEqual([['c1', 'resolved'], ['c2', 'open']]));
    const remove = () => within(resolved!).getByRole('button', { name: 'Delete the comment by Max' });
    // The reopening holds the list until its answer is drawn.
    await waitFor(() => expect(remove().hasAttribute('disabled')).toBe(false));
    act(() => fireEvent.click(remove()));
    await waitFor(() => expect(api.deletePublicComment).toHaveBeenCalledWith('c2'));
    expect(await within(shown).findByText('Comment deleted.')).toBeTruthy();
  });
});
