import type { ApiClient } from '@ombrail/api-client';
import { isApiError, type User } from '@ombrail/api-client';
import { MutationCache, QueryCache, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { RouterProvider, type RouterHistory } from '@tanstack/react-router';
import { Suspense, lazy } from 'react';
import { UpdatePrompt, type PwaController } from './components/UpdatePrompt';
import { LocaleProvider, type LocaleStore } from './lib/locale';
import { PlatformProvider, webPlatform, type Platform } from './lib/platform';
import { ServicesProvider, type Services } from './lib/services';
import { StartProvider, createStartPlan, type StartPlan } from './lib/start';
import { ME_KEY, setUser } from './lib/session';
import { createAppRouter, type AppRouter } from './router';

export interface AppContext {
  queryClient: QueryClient;
  router: AppRouter;
  start: StartPlan;
}

/**
 * The query cache and the router over it, following the start's plan (by
 * default one with nothing planned). An `unauthenticated` answer
 * anywhere signs the page out and sends it to sign-in with a way back; a
 * server saying nobody is signed in re-runs the guards.
 */
export function createAppContext(api: ApiClient, history?: RouterHistory, start: StartPlan = createStartPlan()): AppContext {
  let router: AppRouter | undefined;
  const onError = (error: unknown) => {
    if (!isApiError(error) || error.code !== 'unauthenticated' || !router) return;
    setUser(queryClient, null);
    const redirect = router.state.location.href;
    void router.navigate({ to: '/login', search: { redirect } });
  };
  const queryClient = new QueryClient({
    queryCache: new QueryCache({ onError }),
    mutationCache: new MutationCache({ onError }),
    defaultOptions: { queries: { retry: 1, refetchOnWindowFocus: false } },
  });
  router = createAppRouter({ api, queryClient, start }, history);
  queryClient.getQueryCache().subscribe((event) => {
    if (event.type !== 'updated' || event.query.queryKey[0] !== ME_KEY[0]) return;
    // A fetch (not a manual write) that found nobody signed in.
    if (event.action.type !== 'success' || event.action.manual) return;
    if ((event.query.state.data as User | null) !== null) return;
    if (!router) return;
    const current = router;
    if (current.state.status === 'idle') {
      void current.invalidate();
      return;
    }
    // A page opened on the last account may still be loading: its guards run again once it has.
    const stop = current.subscribe('onResolved', () => {
      stop();
      void current.invalidate();
    });
  });
  return { queryClient, router, start };
}

const DesktopBridge = lazy(() => import('./components/DesktopBridge').then((module) => ({ default: module.DesktopBridge })));

export interface AppProps {
  services: Services;
  locale: LocaleStore;
  queryClient: QueryClient;
  router: AppRouter;
  /** The plan the router was made with: the screens follow the same one. */
  start: StartPlan;
  pwa?: PwaController;
  platform?: Platform;
}

export function App({ services, locale, queryClient, router, start, pwa, platform = webPlatform }: AppProps) {
  return (
    <PlatformProvider value={platform}>
      <ServicesProvider value={services}>
        <QueryClientProvider client={queryClient}>
          <LocaleProvider store={locale}>
            <StartProvider value={start}>
              <RouterProvider router={router} />
            </StartProvider>
            <UpdatePrompt controller={pwa} />
            {platform.kind === 'desktop' && (
              <Suspense fallback={null}>
                <DesktopBridge router={router} />
              </Suspense>
            )}
          </LocaleProvider>
        </QueryClientProvider>
      </ServicesProvider>
    </PlatformProvider>
  );
}

