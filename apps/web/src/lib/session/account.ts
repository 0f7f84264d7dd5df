import { isApiError, type ApiClient, type User } from '@ombrail/api-client';
import { queryOptions, useQuery, type QueryClient } from '@tanstack/react-query';
import { useRef } from 'react';
import { CodedError, isNetworkError } from '@ombrail/core';
import { forgetLastUser, isOfflineUser, markOffline, readLastUser, rememberLastUser } from './last-user';

export const ME_KEY = ['me'] as const;
export const ME_STALE_MS = 5 * 60_000;

/**
 * What every reader of the account query sets, since each one's options
 * become the query's own while it holds it: an account opened offline is
 * told apart by its object, which structural sharing would swap for an
 * equal one shown before.
 */
const ME_QUERY = { queryKey: ME_KEY, structuralSharing: false } as const;

/** The session: an account (confirmed or opened offline), or null when nobody is signed in. */
export function meQueryOptions(api: Pick<ApiClient, 'me'>) {
  return queryOptions<User | null>({
    ...ME_QUERY,
    async queryFn() {
      try {
        const user = await api.me();
        rememberLastUser(user);
        return user;
      } catch (error) {
        if (isApiError(error) && error.status === 401) {
          forgetLastUser();
          return null;
        }
        if (isNetworkError(error)) {
          const last = readLastUser();
          if (last) return markOffline(last);
        }
        throw error;
      }
    },
    // An offline account is stale at once, so the server confirms it as soon as it answers.
    staleTime: (query) => (query.state.data && isOfflineUser(query.state.data) ? 0 : ME_STALE_MS),
    networkMode: 'always',
    refetchOnReconnect: true,
    retry: false,
  });
}

/**
 * A device signed in (its token kept) opens the signed-in frame at once on
 * its last confirmed account, from local data; the server confirms the
 * account meanwhile: nobody signed in any more leads to sign-in, an
 * unreachable server leaves the account opened offline.
 */
export function openLastUser(queryClient: QueryClient, api: Pick<ApiClient, 'me'>): boolean {
  const last = readLastUser();
  if (!last || queryClient.getQueryData(ME_KEY) !== undefined) return false;
  queryClient.setQueryData(ME_KEY, last);
  // A refresh only: the remembered account shows until it answers, and the query keeps its own error.
  void queryClient.fetchQuery({ ...meQueryOptions(api), staleTime: 0 }).catch(() => undefined);
  return true;
}

export function setUser(queryClient: QueryClient, user: User | null): void {
  if (user) rememberLastUser(user);
  else forgetLastUser();
  queryClient.setQueryData(ME_KEY, user);
}

/** The screens' view of the account: it never fetches. */
export const currentUserOptions = queryOptions<User | null>({ ...ME_QUERY, queryFn: () => null, enabled: false });

/** undefined while unknown, null when signed out. */
export function useCurrentUser(): User | null | undefined {
  return useQuery(currentUserOptions).data;
}

/** The account under the signed-in routes; the last one stays while a sign-out leaves the page. */
export function useUser(): User {
  const user = useCurrentUser();
  const last = useRef<User | null>(null);
  if (user) last.current = user;
  if (!last.current) throw new CodedError('not_signed_in', 'Route protégée sans compte connecté');
  return last.current;
}
