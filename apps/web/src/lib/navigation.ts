import { isPlainClick } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { useCallback, useMemo, type MouseEvent } from 'react';
import { corkboardPath, entitiesPath, projectPath, researchPath, statsPath } from './addresses';
import { useOptionalWorkspace } from './workspace';
import { resumeCandidate } from './local';
import { IS_DESKTOP } from './platform';

export const SETTINGS_PATHS = {
  account: '/settings/account',
  prefs: '/settings/writing',
  sync: '/settings/sync',
  security: '/settings/security',
} as const;
export const DESKTOP_SECTION = 'desktop';
export const DESKTOP_SETTINGS_PATH = '/settings/desktop';
/** The settings sections whose pages exist in every build. */
export const SETTINGS_AVAILABLE = Object.keys(SETTINGS_PATHS) as (keyof typeof SETTINGS_PATHS)[];

const RAIL_PATHS: Record<string, string> = { library: '/', stats: '/stats', settings: SETTINGS_PATHS.account, account: SETTINGS_PATHS.account };

export function projectRailPaths(projectId?: string): Record<string, string> {
  if (projectId === undefined) return { ...RAIL_PATHS };
  return {
    ...RAIL_PATHS,
    write: projectPath(projectId),
    plan: corkboardPath(projectId),
    entities: entitiesPath(projectId),
    research: researchPath(projectId),
    stats: statsPath(projectId),
  };
}

function tabPaths(projectId?: string): Record<string, string> {
  const paths: Record<string, string> = { library: '/', more: SETTINGS_PATHS.account };
  if (projectId !== undefined) {
    paths['write'] = projectPath(projectId);
    paths['plan'] = corkboardPath(projectId);
  }
  return paths;
}

export function settingsSections(desktop: boolean): { id: string; path: string }[] {
  const sections = Object.entries(SETTINGS_PATHS).map(([id, path]) => ({ id, path }));
  return desktop ? [...sections, { id: DESKTOP_SECTION, path: DESKTOP_SETTINGS_PATH }] : sections;
}

/** "/stats?project=p1" → the path and its search parameters. */
export function splitPath(target: string): { path: string; search: Record<string, string> } {
  const at = target.indexOf('?');
  if (at < 0) return { path: target, search: {} };
  return { path: target.slice(0, at), search: Object.fromEntries(new URLSearchParams(target.slice(at + 1))) };
}

/** The full address of an internal path, base path included (after "#" with hash history). */
export function useHref(): (path: string) => string {
  const router = useRouter();
  return useCallback((path: string) => router.history.createHref(router.basepath === '/' ? path : `${router.basepath}${path}`), [router]);
}

export function useNavigation(paths: Record<string, string>) {
  const router = useRouter();
  const href = useHref();
  return useMemo(
    () => ({
      hrefFor: (id: string) => (paths[id] === undefined ? undefined : href(paths[id])),
      onNavigate: (id: string) => {
        const target = paths[id];
        if (target === undefined) return;
        const { path, search } = splitPath(target);
        void router.navigate({ to: path, search });
      },
    }),
    [paths, href, router],
  );
}

// The rail's entries that open a part of a project.
const PROJECT_RAIL = new Set(['write', 'plan', 'entities', 'research']);

/**
 * The rail's navigation. In a project its entries open the project's pages;
 * outside any (the library, settings, statistics of all projects), its
 * project entries open the project last opened on this device, the library
 * when there is none.
 */
export function useRailNavigation(projectId?: string) {
  const workspace = useOptionalWorkspace();
  const router = useRouter();
  const href = useHref();
  const rail = useNavigation(useMemo(() => projectRailPaths(projectId), [projectId]));
  return useMemo(() => {
    if (projectId !== undefined) return rail;
    return {
      hrefFor: (id: string) => rail.hrefFor(id) ?? (PROJECT_RAIL.has(id) ? href('/') : undefined),
      onNavigate: (id: string) => {
        if (!PROJECT_RAIL.has(id)) return rail.onNavigate(id);
        const go = (target: string) => {
          const { path, search } = splitPath(target);
          void router.navigate({ to: path, search });
        };
        void (workspace ? workspace.listProjects() : Promise.resolve([])).then(
          (records) => {
            const last = resumeCandidate(records);
            go(last ? projectRailPaths(last.id)[id]! : '/');
          },
          () => go('/'),
        );
      },
    };
  }, [projectId, workspace, router, href, rail]);
}

export function useTabNavigation(projectId?: string) {
  return useNavigation(useMemo(() => tabPaths(projectId), [projectId]));
}

export function useSettingsNavigation(desktop: boolean = IS_DESKTOP) {
  const paths = useMemo(() => Object.fromEntries(settingsSections(desktop).map(({ id, path }) => [id, path])), [desktop]);
  return useNavigation(paths);
}

export interface RouteLink {
  href: string;
  onClick: (event: MouseEvent) => void;
}

/** A link with a real address, so a modified click opens it elsewhere; a plain click stays in the router. */
export function useRouteLink(): (path: string) => RouteLink {
  const router = useRouter();
  const href = useHref();
  return useCallback(
    (path: string) => ({
      href: href(path),
      onClick: (event: MouseEvent) => {
        if (!isPlainClick(event)) return;
        event.preventDefault();
        const { path: to, search } = splitPath(path);
        void router.navigate({ to, search });
      },
    }),
    [router, href],
  );
}
