// The frame of every project screen but the editor: rail, binder, top bars
// and the banners of a failed save or of working offline.
import type { ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { AppShell, MobileTopBar, OfflineBanner, ProjectTopBar, SyncIndicator, type BreadcrumbItem, type RailTarget, type TabId } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { useCallback, useMemo, type ReactElement, type ReactNode } from 'react';
import { useCanEditStructure } from '../../lib/hooks';
import { NotificationBell } from '../../components/NotificationBell';
import { useHref, useRailNavigation, useTabNavigation } from '../../lib/navigation';
import { useUser } from '../../lib/session';
import { visibleAncestors } from './model';
import { ProjectBinder } from '../binder/ProjectBinder';
import { activityPath, nodePath, projectPath } from '../../lib/addresses';
import { collabRailHref, useActivityRailItem } from './rail';
import { SaveFailedNotice } from './SaveFailedNotice';
import { useStoredState } from './stored-state';
import { useBinderActions, type BinderActions } from '../binder/useBinderActions';
import { useDisplaySync } from './useDisplaySync';

/** A crumb after the project title: a link when it has a path. */
export interface Crumb {
  label: string;
  path?: string;
}

export const BINDER_OPEN_KEY = 'ombrail.binder.open';
export const expandedKey = (projectId: string) => `ombrail.binder.expanded.${projectId}`;


/** The project's binder display state kept on this device: shown or not, and the open branches. */
export function useBinderDisplay(projectId: string, structure: ProjectStructure) {
  const [open, setOpen] = useStoredState(BINDER_OPEN_KEY, true);
  const fallback = useMemo(() => [structure.roots().manuscript], [structure]);
  const [expanded, setExpanded] = useStoredState<string[]>(expandedKey(projectId), fallback);
  const toggle = useCallback(() => setOpen((was) => !was), [setOpen]);
  return { open, toggle, expanded: Array.isArray(expanded) ? expanded : fallback, setExpanded };
}

/** Project title first, then the given crumbs; hrefs are full addresses, mapped back to paths for the router. */
export function useCrumbs(projectId: string, title: string, crumbs: readonly Crumb[]) {
  const router = useRouter();
  const href = useHref();
  return useMemo(() => {
    const paths = new Map<string, string>();
    const items: BreadcrumbItem[] = [{ label: title, path: projectPath(projectId) }, ...crumbs].map(({ label, path }) => {
      if (path === undefined) return label;
      const address = href(path);
      paths.set(address, path);
      return { label, href: address };
    });
    const navigate = (address: string) => {
      const path = paths.get(address);
      if (path !== undefined) void router.navigate({ to: path });
    };
    return { items, navigate };
  }, [router, href, projectId, title, crumbs]);
}

/**
 * The rail of a project screen: `current` keeps its view, except `write`,
 * which goes back to the project unless the screen is the editor itself.
 */
export function useProjectRail(projectId: string, current: RailTarget, writeGoesHome = true) {
  const router = useRouter();
  const href = useHref();
  const rail = useRailNavigation(projectId);
  const activity = useActivityRailItem();
  return useMemo(
    () => ({
      extraItems: [activity],
      hrefFor: collabRailHref(projectId, rail.hrefFor, href),
      onNavigate: (id: RailTarget) => {
        if (id === current && (id !== 'write' || !writeGoesHome)) return;
        if (id === 'activity') void router.navigate({ to: activityPath(projectId) });
        else rail.onNavigate(id);
      },
    }),
    [activity, projectId, rail, href, router, current, writeGoesHome],
  );
}

export interface ProjectFrameProps {
  projectId: string;
  structure: ProjectStructure;
  version: number;
  /** Item highlighted in the binder and the crumbs; none on plan, world and research screens. */
  nodeId?: string;
  /** Last crumb and hidden level-1 heading. */
  page: string;
  crumbs?: readonly Crumb[];
  /** False: the page shows its own level-1 heading. */
  heading?: boolean;
  mobileTitle: string;
  mobileSub?: string;
  backTo?: string;
  actions?: ReactNode;
  mobileActions?: ReactNode;
  binder?: boolean;
  binderActions?: BinderActions;
  binderConflicts?: ReadonlySet<string>;
  inspector?: ReactElement;
  flush?: boolean;
  footer?: ReactNode;
  current?: RailTarget;
  tab?: TabId;
  children?: ReactNode;
}

export function ProjectFrame({
  projectId,
  structure,
  version,
  nodeId,
  page,
  crumbs,
  heading = true,
  mobileTitle,
  mobileSub,
  backTo,
  actions,
  mobileActions,
  binder = true,
  binderActions,
  binderConflicts,
  inspector,
  flush,
  footer,
  current = 'write',
  tab,
  children,
}: ProjectFrameProps) {
  const t = useT();
  const router = useRouter();
  const user = useUser();
  const sync = useDisplaySync(projectId);
  const display = useBinderDisplay(projectId, structure);
  const editable = useCanEditStructure(projectId);
  const ownActions = useBinderActions(projectId, structure, nodeId ?? '', editable);
  const tabs = useTabNavigation(projectId);
  const rail = useProjectRail(projectId, current);

  const node = nodeId ? structure.node(nodeId) : undefined;
  const untitled = t('project.untitled.scene');
  const nodeCrumbs = useMemo<Crumb[]>(() => {
    if (crumbs) return [...crumbs];
    const out: Crumb[] = [];
    if (nodeId) {
      for (const up of visibleAncestors(structure, nodeId)) out.push({ label: up.title.trim() || untitled, path: nodePath(projectId, up.id) });
      const self = structure.node(nodeId);
      if (self && self.parentId !== null) out.push({ label: self.title.trim() || untitled, path: nodePath(projectId, self.id) });
    }
    out.push({ label: page });
    return out;
  }, [crumbs, nodeId, structure, version, untitled, projectId, page]);
  const title = useMemo(() => structure.meta().title, [structure, version]);
  const trail = useCrumbs(projectId, title, nodeCrumbs);

  const back = backTo ?? (node ? nodePath(projectId, node.id) : projectPath(projectId));
  const href = useHref();

  const banner =
    sync.saveFailed || sync.offline ? (
      <div className="om-app-banner om-stack" style={{ gap: 8 }}>
        {sync.saveFailed && <SaveFailedNotice />}
        {sync.offline && <OfflineBanner />}
      </div>
    ) : undefined;

  return (
    <div className="om-root">
      <AppShell
        current={current}
        tab={tab}
        sync={sync.display}
        user={{ name: user.name }}
        extraItems={rail.extraItems}
        hrefFor={rail.hrefFor}
        onNavigate={rail.onNavigate}
        onTabNavigate={tabs.onNavigate}
        binder={
          binder && display.open ? (
            <ProjectBinder
              structure={structure}
              version={version}
              currentId={nodeId ?? ''}
              actions={binderActions ?? ownActions}
              expanded={display.expanded}
              onExpandedChange={display.setExpanded}
              conflicts={binderConflicts}
            />
          ) : (
            false
          )
        }
        top={
          <ProjectTopBar
            crumbs={trail.items}
            sync={sync.display}
            syncDetail={sync.detail}
            presence={false}
            binderToggle={binder}
            binderOpen={display.open}
            onToggleBinder={display.toggle}
            onCrumbNavigate={trail.navigate}
            actions={
              <>
                {actions}
                <NotificationBell />
              </>
            }
          />
        }
        mobileTop={
          <MobileTopBar
            title={mobileTitle}
            sub={mobileSub}
            backHref={href(back)}
            onBack={() => void router.navigate({ to: back })}
            actions={
              <>
                <SyncIndicator state={sync.display} detail={sync.detail} compact />
                {mobileActions}
                <NotificationBell compact />
              </>
            }
          />
        }
        banner={banner}
        inspector={inspector}
        flush={flush}
        footer={footer}
      >
        {heading && <h1 className="om-sr">{page}</h1>}
        {children}
      </AppShell>
    </div>
  );
}
