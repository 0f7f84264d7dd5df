// The frame the three plan views share: the project frame with the binder
// (not on the timeline), the tabs, the filter bar and a live region.
import type { ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Badge, Button, IconButton, Tabs, type IconName } from '@ombrail/ui';
import { useNavigate, useRouterState } from '@tanstack/react-router';
import { useId, useMemo, type ReactNode } from 'react';
import { PendingScreen } from '../../components/screens';
import { projectPath } from '../../lib/addresses';
import { usePageTitle } from '../../lib/title';
import { type ProjectState, useCanEditStructure } from '../../lib/hooks';
import { insertionPoint } from '../../project/frame/model';
import { ProjectFrame } from '../../project/frame/ProjectFrame';
import { ProjectNotFound } from '../../project/frame/ProjectNotFound';
import { useStoredState } from '../../project/frame/stored-state';
import { useBinderActions, useBinderFeedback } from '../../project/binder/useBinderActions';
import { activeCount } from './filters';
import { FILTERS_OPEN_KEY, type PlanTab } from './model';
import { PlanFilters } from './PlanFilters';
import type { PlanFilterState } from './usePlanFilter';

export function PlanGate({ project, children }: { project: ProjectState; children: (structure: ProjectStructure, version: number) => ReactNode }) {
  if (project.structure === undefined) return <PendingScreen />;
  if (project.structure === null) return <ProjectNotFound />;
  return <>{children(project.structure, project.version)}</>;
}

const TABS: ReadonlyArray<{ id: PlanTab; icon: IconName }> = [
  { id: 'cork', icon: 'layout-grid' },
  { id: 'outline', icon: 'list-tree' },
  { id: 'timeline', icon: 'gantt-chart' },
];

const TAB_PATHS = {
  cork: '/p/$projectId/plan/cork',
  outline: '/p/$projectId/plan/outline',
  timeline: '/p/$projectId/plan/timeline',
} as const;

const isTab = (id: string): id is PlanTab => id in TAB_PATHS;

export interface PlanFrameProps {
  projectId: string;
  structure: ProjectStructure;
  version: number;
  tab: PlanTab;
  plan: PlanFilterState;
  sub?: ReactNode;
  announcement?: string;
  children?: ReactNode;
}

export function PlanFrame({ projectId, structure, version, tab, plan, sub, announcement, children }: PlanFrameProps) {
  const t = useT();
  const navigate = useNavigate();
  const search = useRouterState({ select: (state): Record<string, string | undefined> => state.location.search });
  const [open, setOpen] = useStoredState(FILTERS_OPEN_KEY, false);
  const filtersId = useId();
  const root = structure.roots().manuscript;
  const editable = useCanEditStructure(projectId);
  const actions = useBinderActions(projectId, structure, root, editable);
  const feedback = useBinderFeedback(actions);
  const title = useMemo(() => structure.meta().title, [structure, version]);
  const count = activeCount(plan.filter);
  const tabLabel = t(`plan.tabs.${tab}`);
  usePageTitle(t('plan.pageTitle', { tab: tabLabel, project: title }));

  const items = useMemo(() => TABS.map(({ id, icon }) => ({ id, icon, label: t(`plan.tabs.${id}`) })), [t]);
  // Another tab keeps the whole address, the collection mark included.
  const switchTab = (id: string) => {
    if (isTab(id) && id !== tab) void navigate({ to: TAB_PATHS[id], params: { projectId }, search });
  };
  const addScene = () => {
    const last = structure.scenesInOrder().at(-1);
    actions.create('scene', insertionPoint(structure, last?.id));
  };
  const toggle = () => setOpen(!open);

  return (
    <ProjectFrame
      projectId={projectId}
      structure={structure}
      version={version}
      nodeId={root}
      current="plan"
      page={t('plan.title')}
      crumbs={[{ label: t('plan.title') }]}
      backTo={projectPath(projectId)}
      mobileTitle={t('plan.title')}
      mobileSub={title}
      binder={tab !== 'timeline'}
      binderActions={actions}
      actions={
        <>
          <Button size="sm" variant="secondary" icon="filter" aria-expanded={open} aria-controls={open ? filtersId : undefined} onClick={toggle}>
            {t('plan.filters.toggle')}
            {count > 0 && (
              <Badge tone="primary">
                {count}
                <span className="om-sr">{t('plan.filters.active', { n: count })}</span>
              </Badge>
            )}
          </Button>
          <Button size="sm" icon="plus" onClick={addScene}>
            {t('plan.addScene')}
          </Button>
        </>
      }
      mobileActions={
        <>
          <IconButton icon="filter" label={count > 0 ? t('plan.filters.toggleCount', { n: count }) : t('plan.filters.toggle')} aria-expanded={open} onClick={toggle} />
          <IconButton icon="plus" label={t('plan.newScene')} onClick={addScene} />
        </>
      }
    >
      <div className="om-plan">
        <div className="om-plan-head">
          <Tabs label={t('plan.tabs.label')} items={items} value={tab} onChange={switchTab} />
          {sub !== undefined && <div className="om-plan-sub om-caption om-muted">{sub}</div>}
        </div>
        {open && <PlanFilters id={filtersId} projectId={projectId} structure={structure} version={version} plan={plan} />}
        <div className="om-plan-view">{children}</div>
        <p className="om-sr" role="status" aria-live="polite">
          {announcement ?? feedback.announcement}
        </p>
      </div>
    </ProjectFrame>
  );
}

export function LabelLegend({ labels }: { labels: readonly number[] }) {
  const t = useT();
  if (labels.length === 0) return null;
  return (
    <span className="om-plan-legend">
      {labels.map((n) => (
        <span key={n} className="om-plan-legend-item">
          <span className="om-dot" style={{ color: `var(--label-${n})` }} aria-hidden="true" />
          {t(`project.labels.${n}`)}
        </span>
      ))}
    </span>
  );
}
