import { CommentsDoc, ProjectWorld, type WritingStats } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { createOrganisation, type LoadedAsset, type OpenComments, type OrganisationRuntime } from '../organisation';
import { WorkspaceProvider, type Workspace } from '../workspace';
import { createWorkspace } from '../workspace/workspace';
import { useAsset, useAssets, useComments, useWorld, useWritingStats } from './organisation';
import { useProject } from './workspace';
import { wrapperFor } from '../workspace/providers.fixture';

const made: Workspace[] = [];
afterEach(async () => {
  cleanup();
  for (const workspace of made.splice(0)) await workspace.close().catch(() => undefined);
  vi.restoreAllMocks();
});

function workspaceWith(organisation: boolean): Workspace {
  const workspace = createWorkspace('u1', new MemoryStorage(), {
    releaseGraceMs: 0,
    onError: () => undefined,
    ...(organisation ? { organisation: createOrganisation } : {}),
  });
  made.push(workspace);
  return workspace;
}

/** A workspace whose organisation service answers as the test says. */
function withService(service: Partial<OrganisationRuntime>): Workspace {
  return { ...workspaceWith(false), organisation: service as OrganisationRuntime };
}

function later<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

describe('model hooks', () => {
  it('work on the structure useProject opened, with default templates, and count changes', async () => {
    const workspace = workspaceWith(true);
    const id = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
    const opened = vi.spyOn(workspace, 'openProject');
    const { result } = renderHook(() => ({ project: useProject(id), world: useWorld(id) }), { wrapper: wrapperFor(workspace) });
    await waitFor(() => expect(result.current.world.world).toBeInstanceOf(ProjectWorld));
    const { world } = result.current.world;
    expect(world!.doc).toBe(result.current.project.structure!.doc);
    // Both hooks read one opening each of the same pooled document.
    expect(opened).toHaveBeenCalledTimes(2);
    await waitFor(() => expect(world!.templates().length).toBeGreaterThan(0));
    const before = result.current.world.version;
    act(() => void world!.addTemplate({ name: 'Lieu', icon: 'map', fields: [] }));
    expect(result.current.world.version).toBe(before + 1);
    expect(result.current.world.world).toBe(world);
  });

  it('answers null for a project that is nowhere, and stays loading without a service', async () => {
    const withOrganisation = renderHook(() => useWorld('absent'), { wrapper: wrapperFor(workspaceWith(true)) });
    await waitFor(() => expect(withOrganisation.result.current.world).toBeNull());
    const workspace = workspaceWith(false);
    const id = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
    const without = renderHook(() => ({ project: useProject(id), world: useWorld(id) }), { wrapper: wrapperFor(workspace) });
    await waitFor(() => expect(without.result.current.project.structure).toBeDefined());
    expect(without.result.current.world.world).toBeUndefined();
  });
});

describe('useComments', () => {
  it('never shows the previous document, and releases what it opened', async () => {
    const opening = new Map<string, ReturnType<typeof later<OpenComments>>>();
    const released: string[] = [];
    const workspace = withService({
      openComments(_projectId, docId) {
        const pending = later<OpenComments>();
        opening.set(docId, pending);
        return pending.promise;
      },
    });
    const open = (docId: string) => ({ comments: new CommentsDoc(new Y.Doc()), release: async () => void released.push(docId) });
    const { result, rerender, unmount } = renderHook(({ docId }) => useComments('p', docId), {
      wrapper: wrapperFor(workspace),
      initialProps: { docId: 'd1' },
    });
    const first = open('d1');
    await act(async () => opening.get('d1')!.resolve(first));
    expect(result.current.comments).toBe(first.comments);
    rerender({ docId: 'd2' });
    expect(result.current.comments).toBeUndefined();
    expect(released).toEqual(['d1']);
    const second = open('d2');
    await act(async () => opening.get('d2')!.resolve(second));
    expect(result.current.comments).toBe(second.comments);
    unmount();
    expect(released).toEqual(['d1', 'd2']);
  });

  it('releases at once an opening that ends after the screen has gone', async () => {
    const pending = later<OpenComments>();
    const release = vi.fn(async () => undefined);
    const { unmount } = renderHook(() => useComments('p', 'd1'), { wrapper: wrapperFor(withService({ openComments: () => pending.promise })) });
    unmount();
    await act(async () => pending.resolve({ comments: new CommentsDoc(new Y.Doc()), release }));
    expect(release).toHaveBeenCalledTimes(1);
  });
});

describe('useWritingStats', () => {
  it("never shows another project's numbers, drops a late answer and reads again at each writing event", async () => {
    const answers = new Map<string, ReturnType<typeof later<WritingStats>>[]>();
    const workspace = withService({
      writingStats: (projectId?: string) => {
        const answer = later<WritingStats>();
        answers.set(projectId ?? '', [...(answers.get(projectId ?? '') ?? []), answer]);
        return answer.promise;
      },
    });
    const stats = (label: string) => ({ label }) as unknown as WritingStats;
    const { result, rerender } = renderHook(({ id }) => useWritingStats(id), { wrapper: wrapperFor(workspace), initialProps: { id: 'p1' } });
    rerender({ id: 'p2' });
    await act(async () => answers.get('p1')![0]!.resolve(stats('p1')));
    expect(result.current).toBeUndefined();
    await act(async () => answers.get('p2')![0]!.resolve(stats('p2 first')));
    expect(result.current).toEqual(stats('p2 first'));
    act(() => workspace.events.emit('writing'));
    await act(async () => answers.get('p2')![1]!.resolve(stats('p2 again')));
    expect(result.current).toEqual(stats('p2 again'));
    rerender({ id: 'p3' });
    expect(result.current).toBeUndefined();
  });
});

describe('useAsset', () => {
  it('is missing without an id, never loading', () => {
    const loadAsset = vi.fn();
    const seen: string[] = [];
    renderHook(() => seen.push(useAsset(null).status), { wrapper: wrapperFor(withService({ loadAsset })) });
    expect(seen.every((status) => status === 'missing')).toBe(true);
    expect(loadAsset).not.toHaveBeenCalled();
  });

  it('shows the file under an object URL revoked when the screen leaves', async () => {
    const create = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:made');
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    const loaded: LoadedAsset = { blob: new Blob(['x'], { type: 'application/octet-stream' }), mime: 'text/html' };
    const workspace = withService({ loadAsset: async (id) => (id === 'a1' ? loaded : null) });
    const { result, unmount, rerender } = renderHook(({ id }) => useAsset(id), { wrapper: wrapperFor(workspace), initialProps: { id: 'a1' } });
    expect(result.current.status).toBe('loading');
    await waitFor(() => expect(result.current).toEqual({ url: 'blob:made', status: 'ready', mime: 'text/html' }));
    expect(create).toHaveBeenCalledWith(loaded.blob);
    rerender({ id: 'gone' });
    expect(revoke).toHaveBeenCalledWith('blob:made');
    await waitFor(() => expect(result.current.status).toBe('missing'));
    unmount();
    expect(revoke).toHaveBeenCalledTimes(1);
  });
});

it('useAssets fails without a service', async () => {
  const { result } = renderHook(() => useAssets(), { wrapper: wrapperFor(workspaceWith(false)) });
  await expect(result.current.upload('p', new File(['x'], 'x.pdf'), 'pdf')).rejects.toThrow('organisation_unavailable');
  await expect(result.current.captureWeb('p', 'https://example.org')).rejects.toThrow('organisation_unavailable');
});
