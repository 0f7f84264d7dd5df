import { timelineLanes, type ProjectStructure } from '@ombrail/core';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Card, Segmented, Timeline } from '@ombrail/ui';
import { Link } from '@tanstack/react-router';
import { useMemo } from 'react';
import { useProject, useCanEditStructure } from '../../lib/hooks';
import { useStoredState } from '../../project/frame/stored-state';
import { useBinderActions } from '../../project/binder/useBinderActions';
import { readZoom, timelineModel, ZOOM_KEY, type TimelineLabels, type TimelineZoom } from './model';
import { LabelLegend, PlanFrame, PlanGate } from './PlanFrame';
import { usePlanFilter } from './usePlanFilter';

export function TimelinePage({ projectId }: { projectId: string }) {
  const project = useProject(projectId);
  return <PlanGate project={project}>{(structure, version) => <TimelineScreen projectId={projectId} structure={structure} version={version} />}</PlanGate>;
}

interface ScreenProps {
  projectId: string;
  structure: ProjectStructure;
  version: number;
}

function TimelineScreen({ projectId, structure, version }: ScreenProps) {
  const t = useT();
  const format = useFormat();
  const plan = usePlanFilter();
  const { filter } = plan;
  const [stored, setStored] = useStoredState<unknown>(ZOOM_KEY, 'day');
  const zoom = readZoom(stored);
  const untitled = t('project.untitled.scene');
  const language = useMemo(() => structure.meta().language, [structure, version]);
  const editable = useCanEditStructure(projectId);
  const actions = useBinderActions(projectId, structure, structure.roots().manuscript, editable);

  const labels = useMemo<TimelineLabels>(() => {
    // Midnight UTC of the calendar date, shown in UTC: the label never shifts by a day.
    const date = (iso: string) =>
      format.date(Date.parse(`${iso}T00:00:00Z`), { day: 'numeric', month: 'short', year: 'numeric', timeZone: 'UTC' });
    return {
      noPov: t('plan.timeline.noPov'),
      untitled,
      day: (n) => t('ui.timeline.day', { n }),
      week: (n) => t('plan.timeline.week', { n }),
      weekOf: (iso) => t('plan.timeline.weekOf', { date: date(iso) }),
      date,
    };
  }, [t, format, untitled]);
  const lanes = useMemo(() => timelineLanes(structure, filter, language), [structure, version, filter, language]);
  const model = useMemo(() => timelineModel(lanes, zoom, labels), [lanes, zoom, labels]);
  const legend = useMemo(() => [...new Set(model.scenes.flatMap((s) => (s.label ? [s.label] : [])))].sort((a, b) => a - b), [model]);

  const sub = (
    <span className="om-plan-summary">
      <LabelLegend labels={legend} />
      <Segmented
        label={t('plan.timeline.zoom')}
        value={zoom}
        onChange={(id) => setStored(id as TimelineZoom)}
        items={[
          { id: 'day', label: t('plan.timeline.byDay') },
          { id: 'week', label: t('plan.timeline.byWeek') },
        ]}
      />
    </span>
  );

  return (
    <PlanFrame projectId={projectId} structure={structure} version={version} tab="timeline" plan={plan} sub={sub}>
      {model.scenes.length > 0 ? (
        <Timeline lanes={model.lanes} days={model.days} scenes={model.scenes} onOpen={(id) => actions.open(id)} />
      ) : (
        <p className="om-caption om-muted">{t('plan.timeline.empty')}</p>
      )}
      {model.unplaced.length > 0 && (
        <Card title={t('plan.timeline.unplaced', { n: model.unplaced.length })} tight>
          <p className="om-caption om-muted">{t('plan.timeline.unplacedHint')}</p>
          <div className="om-plan-unplaced">
            {model.unplaced.map((node) => (
              <Link key={node.id} className="om-tag" to="/p/$projectId/n/$nodeId" params={{ projectId, nodeId: node.id }}>
                {node.title.trim() || untitled}
              </Link>
            ))}
          </div>
        </Card>
      )}
    </PlanFrame>
  );
}
