import type { SceneFilter } from '@ombrail/core';
import { useNavigate, useRouterState } from '@tanstack/react-router';
import { useCallback, useMemo } from 'react';
import { fromFilter, parsePlanSearch, toAddress, toFilter, type PlanSearch } from './filters';

export interface PlanFilterState {
  search: PlanSearch;
  filter: SceneFilter;
  setFilter: (next: SceneFilter, col?: string) => void;
  clear: () => void;
}

/** The filter of the current address; changing it replaces the history entry. */
export function usePlanFilter(): PlanFilterState {
  const raw = useRouterState({ select: (state): Record<string, unknown> => state.location.search });
  const navigate = useNavigate();
  const search = useMemo(() => parsePlanSearch(raw), [raw]);
  const filter = useMemo(() => toFilter(search), [search]);
  const setFilter = useCallback(
    (next: SceneFilter, col?: string) => void navigate({ to: '.', search: toAddress(fromFilter(next, col)), replace: true }),
    [navigate],
  );
  const clear = useCallback(() => setFilter({}), [setFilter]);
  return { search, filter, setFilter, clear };
}
