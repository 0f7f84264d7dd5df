import type { ApiClient } from '@ombrail/api-client';
import { QueryClient } from '@tanstack/react-query';
import { createMemoryHistory } from '@tanstack/react-router';
import { createStartPlan } from '../lib/start';
import { BASEPATH, createAppRouter } from './router';

/** The application's router at `path` (below its base path), not loaded: for what reads its matching. */
export function routerAt(path: string) {
  const base = BASEPATH === '/' ? '' : BASEPATH;
  return createAppRouter({ api: {} as ApiClient, queryClient: new QueryClient(), start: createStartPlan() }, createMemoryHistory({ initialEntries: [`${base}${path}`] }));
}
