import type { LoginResult } from '@ombrail/api-client';
import type { StorageAdapter } from '@ombrail/storage';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useRouter } from '@tanstack/react-router';
import { isApiError } from '@ombrail/api-client';
import { useApi } from '../services';
import { ME_KEY, setUser } from './account';
import { forgetLastUser, keepLastUser } from './last-user';
import { rememberChoice } from './remember';

export interface LogoutOptions {
  workspace?: { flush(): Promise<unknown>; close(): Promise<unknown> | void; storage: Pick<StorageAdapter, 'destroy'> };
  wipe?: boolean;
}

/** Background failures: logged, never shown as the action's own failure. */
const backgroundError = (error: unknown) => console.error(error);

/**
 * The end of every sign-in. `remember` is the sign-in's "stay signed in"
 * choice: without it, the device does not open the account offline later.
 */
export function useCompleteLogin(): (result: LoginResult, redirect?: string, remember?: boolean) => Promise<void> {
  const queryClient = useQueryClient();
  const router = useRouter();
  return async (result, redirect, remember = true) => {
    if (result.status === 'two_factor_required') {
      rememberChoice(result.challenge, remember);
      await router.navigate({ to: '/auth/two-factor', search: { challenge: result.challenge, redirect } });
      return;
    }
    keepLastUser(remember);
    setUser(queryClient, result.user);
    await router.navigate({ to: redirect ?? '/' });
  };
}

export function useLogout() {
  const api = useApi();
  const queryClient = useQueryClient();
  const router = useRouter();
  return useMutation<void, unknown, LogoutOptions | void>({
    async mutationFn(options) {
      const { workspace, wipe = false } = options ?? {};
      let flushed = true;
      if (workspace) {
        await workspace.flush().catch((error: unknown) => {
          flushed = false;
          backgroundError(error);
        });
      }
      try {
        await api.logout();
      } catch (error) {
        if (!(isApiError(error) && error.status === 401)) {
          forgetLastUser();
          throw error;
        }
      }
      queryClient.removeQueries({ predicate: (query) => query.queryKey[0] !== ME_KEY[0] });
      setUser(queryClient, null);
      await router.navigate({ to: '/login' });
      // Edits the flush could not save must not be destroyed with the store.
      if (wipe && workspace && flushed) {
        try {
          await workspace.close();
          await workspace.storage.destroy();
        } catch (error) {
          backgroundError(error);
        }
      }
    },
  });
}
