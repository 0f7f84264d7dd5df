import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { useApi } from '../../lib/services';
import { meQueryOptions } from '../../lib/session';

/**
 * Reads the account again from the server after a change it made there. The
 * screens only watch the cached account, so invalidating it would not ask.
 */
export function useReloadUser(): () => void {
  const api = useApi();
  const queryClient = useQueryClient();
  return useCallback(() => {
    // A refresh only: the query keeps its own error for the screens that read it.
    queryClient.fetchQuery({ ...meQueryOptions(api), staleTime: 0 }).catch(() => undefined);
  }, [api, queryClient]);
}
