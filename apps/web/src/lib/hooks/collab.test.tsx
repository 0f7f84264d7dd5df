import { ApiError, type ApiClient } from '@ombrail/api-client';
import type { AuthorFinding, CollabRole } from '@ombrail/core';
import type { ProjectRecord } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { WorkspaceEvents } from '../local';
import { ServicesProvider, type Services } from '../services';
import { CollabService, LOADING_ROLE, type CollabServiceDeps } from '../collab';
import { idleCollabService } from '../collab/service.fixture';
import { WorkspaceProvider, type Workspace } from '../workspace';
import { useAuthors, useNotifications, useNotifyMentions, usePresence, useReadLinks, useRole } from './collab';

afterEach(cleanup);

function serviceFor(overrides: Partial<CollabServiceDeps> = {}) {
  return idleCollabService({ sync: { setCollabActive: vi.fn(), noteLocalEdit: vi.fn() }, onError: vi.fn(), tabs: { locks: null, channel: null }, ...overrides });
}

function harness({ api = {}, card, service }: { api?: Partial<ApiClient>; card?: () => Promise<ProjectRecord | undefined>; service?: CollabService | null }) {
  const collab = service === undefined ? serviceFor() : service;
  const workspace = {
    userId: 'u1',
    storage: { getProject: card ?? (async () => undefined) },
    sync: { syncNow: vi.fn(async () => undefined) },
    events: new WorkspaceEvents(),
    collab,
  } as unknown as Workspace;
  const queries = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const services = { api: api as ApiClient } as Services;
  const wrapper = ({ children }: { children?: ReactNode }) => (
    <QueryClientProvider client={queries}>
      <ServicesProvider value={services}>
        <WorkspaceProvider userId="u1" workspace={workspace}>
          {children}
        </WorkspaceProvider>
      </ServicesProvider>
    </QueryClientProvider>
  );
  return { wrapper, service: collab, workspace };
}

const record = (role?: CollabRole, members: ProjectRecord['members'] = []) => ({ id: 'p1', title: 'R', role, members }) as ProjectRecord;

describe('useRole', () => {
  it('answers the loading role until a card is read, and never presumes the owner before', async () => {
    let answer: (card: ProjectRecord | undefined) => void = () => undefined;
    const pending = new Promise<ProjectRecord | undefined>((resolve) => (answer = resolve));
    const { wrapper } = harness({ card: () => pending });
    const { result } = renderHook(() => useRole('p1'), { wrapper });
    expect(result.current).toBe(LOADING_ROLE);
    await act(async () => answer(record()));
    expect(result.current).toMatchObject({ role: 'owner', loading: false, textMode: 'direct' });
  });

  it.each([
    { name: 'no card', card: undefined, role: 'viewer', loading: true, moderate: false },
    { name: 'a card without a role', card: record(), role: 'owner', loading: false, moderate: true },
    { name: 'a beta reader', card: record('beta_reader'), role: 'beta_reader', loading: false, moderate: false },
  ])('$name', async ({ card, role, loading, moderate }) => {
    const { wrapper } = harness({ card: async () => card });
    const { result } = renderHook(() => useRole('p1'), { wrapper });
    await waitFor(() => expect(result.current.role).toBe(role));
    expect(result.current.loading).toBe(loading);
    expect(result.current.can('comments.moderate')).toBe(moderate);
  });
});

describe('usePresence', () => {
  it('holds the presence once per mount and lets it go when both unmount', () => {
    const service = serviceFor();
    const released = vi.fn();
    const acquire = vi.spyOn(service, 'acquirePresence').mockReturnValue(released);
    const { wrapper } = harness({ service });
    const first = renderHook(() => usePresence('p1'), { wrapper });
    const second = renderHook(() => usePresence('p1'), { wrapper });
    expect(acquire).toHaveBeenCalledTimes(2);
    expect(first.result.current.others).toEqual([]);
    first.unmount();
    expect(released).toHaveBeenCalledTimes(1);
    second.unmount();
    expect(released).toHaveBeenCalledTimes(2);
  });
});

describe('useNotifications', () => {
  const page = { items: [], unread: 5 };

  it('marks nothing for an empty list, and the service counter wins once known', async () => {
    const notifications = vi.fn(async () => page);
    const markNotificationsRead = vi.fn(async () => ({ unread: 0 }));
    const { wrapper, service } = harness({ api: { notifications, markNotificationsRead } as Partial<ApiClient> });
    const { result } = renderHook(() => useNotifications(), { wrapper });
    await waitFor(() => expect(result.current.unread).toBe(5));
    await act(() => result.current.markRead([]));
    expect(markNotificationsRead).not.toHaveBeenCalled();

    act(() => service!.setUnread(2));
    expect(result.current.unread).toBe(2);
    await waitFor(() => expect(notifications).toHaveBeenCalledTimes(2)); // a new count fetches the list again

    await act(() => result.current.markRead(['n1']));
    expect(markNotificationsRead).toHaveBeenCalledWith({ ids: ['n1'] });
    expect(result.current.unread).toBe(0);
  });
});

describe('useAuthors', () => {
  const resolved = (actualId: string): AuthorFinding => ({ kind: 'thread-state', id: 't1#state', declaredId: 'u1', actualId, check: 'mismatch' });

  it.each([
    { name: 'a member without the right', actualId: 'u3', expected: 'Rita' },
    { name: 'a former member', actualId: 'u9', expected: '' },
    { name: 'a co-author', actualId: 'u2', expected: null },
  ])('names who resolved a thread: $name', async ({ actualId, expected }) => {
    const service = serviceFor();
    const listMembers = vi.fn(async () => [{ user_id: 'u3', name: 'Rita', email: null, role: 'beta_reader' as const, color: 'presence-3', last_seen_at: null }]);
    const card = record('owner', [{ id: 'u2', name: 'Cora', role: 'coauthor', color: 'presence-2' }]);
    const { wrapper } = harness({ service, api: { listMembers } as Partial<ApiClient>, card: async () => card });
    service.recordFindings('p1', [resolved(actualId)]);
    const { result } = renderHook(() => useAuthors('p1'), { wrapper });
    await waitFor(() => expect(listMembers).toHaveBeenCalled());
    await waitFor(() => expect(result.current.violation('t1')).toBe(expected));
  });
});

describe('useReadLinks publish', () => {
  it.each([
    { name: 'the service publishes nothing', service: () => Object.assign(serviceFor(), { publishEdition: async () => undefined }), message: 'Édition non publiée' },
    { name: 'no service', service: () => null, message: 'Synchronisation indisponible' },
  ])('fails when $name', async ({ service, message }) => {
    const api = { listReadLinks: async () => [], editionInfo: async () => null } as Partial<ApiClient>;
    const { wrapper } = harness({ api, service: service() });
    const { result } = renderHook(() => useReadLinks('p1'), { wrapper });
    await expect(result.current.publish()).rejects.toThrow(message);
  });
});

describe('useNotifyMentions', () => {
  it('sends nothing without mentioned users and drops an offline failure silently', async () => {
    const notifyMentions = vi.fn(async () => {
      throw new ApiError({ status: 0, code: 'network_error' });
    });
    const { wrapper } = harness({ api: { notifyMentions } as Partial<ApiClient> });
    const { result } = renderHook(() => useNotifyMentions('p1'), { wrapper });
    const notice = { docName: 'comments:d1', threadId: 't', messageId: 'm', nodeTitle: null };
    await result.current({ ...notice, userIds: [] });
    expect(notifyMentions).not.toHaveBeenCalled();
    await expect(result.current({ ...notice, userIds: ['u2'] })).resolves.toBeUndefined();
    expect(notifyMentions).toHaveBeenCalledTimes(1);
  });
});
