// The hooks through which screens reach collaboration: the server's lists
// through TanStack Query, presence, authors, unsent changes and the unread
// counter through the workspace's service.
import type { WireInvitableRole, WireReadLinkInput } from '@ombrail/api-client';
import {
  CodedError,
  can,
  displayAuthor,
  isReservedViolation,
  reviewFindingId,
  statusOf,
  textModeFor,
  threadStateId,
  type MemberBrief,
  type MentionNotice,
  type PresenceColor,
  type ReadEdition,
} from '@ombrail/core';
import type { ProjectRecord } from '@ombrail/storage';
import { useInfiniteQuery, useMutation, useQuery, useQueryClient, type UseQueryResult } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { useApi } from '../services';
import {
  COLLAB_KEYS,
  EMPTY_PRESENCE,
  LOADING_ROLE,
  briefOf,
  memberFromWire,
  STALE_MS,
  type AuthorsView,
  type InvitationsApi,
  type Loadable,
  type MembersApi,
  type NotificationsApi,
  type PresenceView,
  type PublicCommentsApi,
  type PublicReadView,
  type ReadLinksApi,
  type RoleView,
  type UnsentChanges,
  type CollabService,
} from '../collab';
import { reportBackgroundError, syncUnavailable } from '../local';
import { useWorkspace } from '../workspace';

type RecordedRole = NonNullable<ProjectRecord['role']>;

function loadable<T>(query: UseQueryResult<T>): Loadable<T> {
  return {
    data: query.data,
    error: query.error ?? null,
    isLoading: query.isLoading,
    refetch: async () => {
      await query.refetch();
    },
  };
}

const NOTHING = (): (() => void) => () => undefined;

/** The workspace's service, re-read by its own changes through `read`. */
function useServiceValue<T>(read: (service: CollabService | undefined) => T): T {
  const service = useWorkspace().collab ?? undefined;
  const subscribe = useCallback((listener: () => void) => (service ? service.subscribe(listener) : NOTHING()), [service]);
  return useSyncExternalStore(subscribe, () => read(service));
}

/**
 * What `pick` takes of the project's record on this device: undefined while
 * it is read, null without a record. The record is read again at every change
 * of the library (each edit of the project touches it); an answer equal to
 * the previous one redraws nothing. `pick` must keep its identity.
 */
function useProjectRecord<T>(projectId: string, pick: (record: ProjectRecord) => T): T | null | undefined {
  const workspace = useWorkspace();
  const [state, setState] = useState<{ id: string; value: T | null } | null>(null);
  useEffect(() => {
    let live = true;
    const storage = workspace.storage as Partial<typeof workspace.storage>;
    const read = () => {
      if (typeof storage.getProject !== 'function') return;
      storage.getProject(projectId).then(
        (record) => {
          if (!live) return;
          const value = record ? pick(record) : null;
          setState((previous) =>
            previous !== null && previous.id === projectId && JSON.stringify(previous.value) === JSON.stringify(value) ? previous : { id: projectId, value },
          );
        },
        (error: unknown) => reportBackgroundError(error),
      );
    };
    read();
    const unsubscribe = workspace.events.subscribe('projects', read);
    return () => {
      live = false;
      unsubscribe();
    };
  }, [workspace, projectId, pick]);
  return state?.id === projectId ? state.value : undefined;
}

const roleOf = (record: ProjectRecord): RecordedRole => record.role ?? 'owner';
const membersOf = (record: ProjectRecord) => record.members ?? [];

export function useRole(projectId: string): RoleView {
  const role = useProjectRecord(projectId, roleOf);
  return useMemo(() => {
    if (!role) return LOADING_ROLE;
    return { role, can: (action) => can(role, action), textMode: textModeFor(role), loading: false };
  }, [role]);
}

export function useMembers(projectId: string): MembersApi {
  const api = useApi();
  const workspace = useWorkspace();
  const client = useQueryClient();
  const key = COLLAB_KEYS.members(projectId);
  const query = useQuery({ queryKey: key, staleTime: STALE_MS, queryFn: async () => (await api.listMembers(projectId)).map(memberFromWire) });
  const invalidate = () => client.invalidateQueries({ queryKey: key });
  return {
    ...loadable(query),
    changeRole: async (userId: string, role: WireInvitableRole) => {
      await api.updateMemberRole(projectId, userId, role);
      await invalidate();
    },
    remove: async (userId: string) => {
      await api.removeMember(projectId, userId);
      await invalidate();
    },
    leave: async () => {
      await api.leaveProject(projectId);
      // The project leaves the account's status; the next cycle removes the copy.
      workspace.sync.syncNow().catch(reportBackgroundError);
    },
  };
}

export function useInvitations(projectId: string): InvitationsApi {
  const api = useApi();
  const client = useQueryClient();
  const key = COLLAB_KEYS.invitations(projectId);
  const query = useQuery({ queryKey: key, staleTime: STALE_MS, queryFn: () => api.listInvitations(projectId) });
  const invalidate = () => client.invalidateQueries({ queryKey: key });
  return {
    ...loadable(query),
    invite: async (email: string, role: WireInvitableRole) => {
      const created = await api.createInvitation(projectId, { email: email.trim(), role });
      await invalidate();
      return created;
    },
    revoke: async (id: string) => {
      await api.revokeInvitation(id);
      await invalidate();
    },
    resend: async (id: string) => {
      await api.resendInvitation(id);
      await invalidate();
    },
  };
}

export function useInvitationPreview(token: string | undefined) {
  const api = useApi();
  return loadable(
    useQuery({ queryKey: COLLAB_KEYS.invitationPreview(token ?? ''), enabled: !!token, retry: false, queryFn: () => api.previewInvitation(token!) }),
  );
}

export function useAcceptInvitation() {
  const api = useApi();
  const client = useQueryClient();
  const mutation = useMutation({
    mutationFn: async (token: string) => {
      const accepted = await api.acceptInvitation(token);
      await client.invalidateQueries({ queryKey: ['collab'] });
      return { projectId: accepted.project_id };
    },
  });
  return { accept: mutation.mutateAsync, isPending: mutation.isPending, error: mutation.error ?? null };
}

export function usePresence(projectId: string): PresenceView {
  const service = useWorkspace().collab ?? undefined;
  useEffect(() => (service ? service.acquirePresence(projectId) : undefined), [service, projectId]);
  const snapshot = useServiceValue((current) => current?.presence(projectId) ?? EMPTY_PRESENCE);
  return useMemo(
    () => ({
      others: snapshot.others,
      onDoc: (docName: string) => snapshot.others.filter((other) => other.docName === docName),
      active: snapshot.active,
      session: snapshot.session,
      wake: () => service?.wake(projectId),
    }),
    [snapshot, service, projectId],
  );
}

export function useReadLinks(projectId: string): ReadLinksApi {
  const api = useApi();
  const service = useWorkspace().collab ?? undefined;
  const client = useQueryClient();
  const key = COLLAB_KEYS.readLinks(projectId);
  const editionKey = COLLAB_KEYS.edition(projectId);
  const links = useQuery({ queryKey: key, staleTime: STALE_MS, queryFn: () => api.listReadLinks(projectId) });
  const edition = useQuery({ queryKey: editionKey, staleTime: STALE_MS, queryFn: () => api.editionInfo(projectId) });
  const invalidate = () => client.invalidateQueries({ queryKey: key });
  return {
    ...loadable(links),
    create: async (input: WireReadLinkInput) => {
      const created = await api.createReadLink(projectId, input);
      await invalidate();
      return { ...created, url: created.url ?? '' };
    },
    update: async (id: string, input: WireReadLinkInput) => {
      await api.updateReadLink(id, input);
      await invalidate();
    },
    revoke: async (id: string) => {
      await api.revokeReadLink(id);
      await invalidate();
    },
    reinstate: async (id: string) => {
      await api.reinstateReadLink(id);
      await invalidate();
    },
    edition: edition.data,
    publish: async () => {
      if (!service) throw syncUnavailable();
      const info = await service.publishEdition(projectId);
      if (info === undefined) throw new CodedError('edition_not_published', 'Édition non publiée');
      // An older read in flight must not overwrite the new edition.
      await client.cancelQueries({ queryKey: editionKey });
      client.setQueryData(editionKey, info);
      return info;
    },
  };
}

export function usePublicComments(projectId: string): PublicCommentsApi {
  const api = useApi();
  const client = useQueryClient();
  const key = COLLAB_KEYS.publicComments(projectId);
  const query = useQuery({ queryKey: key, staleTime: STALE_MS, queryFn: () => api.listPublicComments(projectId, 'all') });
  const invalidate = () => client.invalidateQueries({ queryKey: key });
  return {
    ...loadable(query),
    setStatus: async (id: string, status: 'open' | 'resolved') => {
      await api.updatePublicComment(id, status);
      await invalidate();
    },
    remove: async (id: string) => {
      await api.deletePublicComment(id);
      await invalidate();
    },
  };
}

export function useActivity(projectId: string) {
  const api = useApi();
  const query = useInfiniteQuery({
    queryKey: COLLAB_KEYS.activity(projectId),
    staleTime: STALE_MS,
    initialPageParam: null as string | null,
    queryFn: ({ pageParam }) => api.activity(projectId, pageParam === null ? {} : { before: pageParam }),
    getNextPageParam: (last) => last.next ?? undefined,
  });
  return {
    data: query.data?.pages.flatMap((page) => page.items),
    error: query.error ?? null,
    isLoading: query.isLoading,
    refetch: async () => {
      await query.refetch();
    },
    hasMore: query.hasNextPage,
    loadMore: async () => {
      if (query.hasNextPage && !query.isFetchingNextPage) await query.fetchNextPage();
    },
  };
}

export function useUnreadCount(): number {
  return useServiceValue((service) => service?.unread()) ?? 0;
}

export function useNotifications(): NotificationsApi {
  const api = useApi();
  const client = useQueryClient();
  const service = useWorkspace().collab ?? undefined;
  const counter = useServiceValue((current) => current?.unread());
  const key = COLLAB_KEYS.notifications();
  const query = useQuery({ queryKey: key, queryFn: () => api.notifications() });
  // The counter comes with the sync status: a new count means new notifications.
  const lastCounter = useRef(counter);
  useEffect(() => {
    if (counter === lastCounter.current) return;
    lastCounter.current = counter;
    if (counter !== undefined) void client.invalidateQueries({ queryKey: COLLAB_KEYS.notifications() });
  }, [counter, client]);
  const mark = async (input: { ids: string[] } | { all: true }) => {
    const answer = await api.markNotificationsRead(input);
    service?.setUnread(answer.unread);
    await client.invalidateQueries({ queryKey: key });
  };
  return {
    data: query.data?.items,
    error: query.error ?? null,
    isLoading: query.isLoading,
    refetch: async () => {
      await query.refetch();
    },
    unread: counter ?? query.data?.unread ?? 0,
    markRead: async (ids: string[]) => {
      if (ids.length > 0) await mark({ ids });
    },
    markAllRead: () => mark({ all: true }),
  };
}

export function useNotificationPrefs() {
  const api = useApi();
  const client = useQueryClient();
  const key = COLLAB_KEYS.notificationPrefs();
  const query = useQuery({ queryKey: key, queryFn: () => api.notificationPrefs() });
  return {
    ...loadable(query),
    update: async (input: Record<string, unknown>) => {
      const saved = await api.updateNotificationPrefs(input);
      client.setQueryData(key, saved);
      return saved;
    },
  };
}

export function usePublicRead(token: string): PublicReadView {
  const api = useApi();
  const client = useQueryClient();
  const key = COLLAB_KEYS.publicRead(token);
  const reading = useQuery({
    queryKey: key,
    retry: false,
    queryFn: async () => {
      const answer = await api.publicRead(token);
      return { edition: answer.edition as ReadEdition, allowComments: answer.link.allow_comments, publishedAt: answer.published_at };
    },
  });
  const allowComments = reading.data?.allowComments === true;
  const commentsKey = [...key, 'comments'];
  const comments = useQuery({ queryKey: commentsKey, retry: false, enabled: allowComments, queryFn: () => api.publicComments(token) });
  return {
    ...loadable(reading),
    comments: allowComments ? comments.data : undefined,
    comment: async (input) => {
      await api.postPublicComment(token, {
        name: input.name,
        text: input.text,
        scene_id: input.sceneId,
        block_index: input.blockIndex,
        quote: input.quote,
      });
      await client.invalidateQueries({ queryKey: commentsKey });
    },
    report: async (input) => {
      await api.reportLink(token, input);
    },
  };
}

export function useAuthors(projectId: string): AuthorsView {
  const api = useApi();
  const recorded = useProjectRecord(projectId, membersOf);
  const members = useQuery({ queryKey: COLLAB_KEYS.members(projectId), staleTime: STALE_MS, queryFn: async () => (await api.listMembers(projectId)).map(memberFromWire) });
  const ledger = useServiceValue((service) => service?.authors(projectId));
  return useMemo(() => {
    const map = new Map<string, MemberBrief>();
    for (const member of recorded ?? []) map.set(member.id, { ...member, color: member.color as PresenceColor });
    for (const member of members.data ?? []) map.set(member.user_id, briefOf(member));
    const verdict = (findingId: string): string | null => {
      const finding = ledger?.ledger.get(findingId);
      if (!finding) return null;
      const actual = finding.actualId === null ? undefined : map.get(finding.actualId);
      return isReservedViolation(finding, actual?.role ?? null) ? (actual?.name ?? '') : null;
    };
    return {
      display: (declared, itemId) => displayAuthor(declared, ledger?.ledger.get(itemId), map),
      violation: (id) => verdict(threadStateId(id)) ?? verdict(reviewFindingId(id)),
    };
  }, [recorded, members.data, ledger]);
}

export function useUnsentChanges(projectId: string): UnsentChanges {
  const service = useWorkspace().collab ?? undefined;
  const docNames = useServiceValue((current) => current?.unsent(projectId) ?? NO_NAMES);
  return {
    docNames,
    discard: async (docName: string) => {
      if (!service) throw syncUnavailable();
      await service.discard(projectId, docName);
    },
  };
}

const NO_NAMES: readonly string[] = Object.freeze([]);

export function useNotifyMentions(projectId: string): (notice: MentionNotice) => Promise<void> {
  const api = useApi();
  return useCallback(
    async (notice: MentionNotice) => {
      if (notice.userIds.length === 0) return;
      try {
        await api.notifyMentions(projectId, {
          doc_name: notice.docName,
          thread_id: notice.threadId,
          message_id: notice.messageId,
          user_ids: notice.userIds,
          node_title: notice.nodeTitle,
        });
      } catch (error) {
        // Offline, the notice is lost while the message itself leaves with the sync.
        if (statusOf(error) !== 0) reportBackgroundError(error);
      }
    },
    [api, projectId],
  );
}
