import { outlineRows, type OutlineColumn, type ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Button, Checkbox, OutlineTable, type OutlinePatch } from '@ombrail/ui';
import { useMemo, useState } from 'react';
import { useProject, useCanEditStructure } from '../../lib/hooks';
import { useStoredState } from '../../project/frame/stored-state';
import { useBinderActions } from '../../project/binder/useBinderActions';
import { COLUMNS_KEY, CONFIGURABLE_COLUMNS, DEFAULT_COLUMNS, projectLabels, sanitizeColumns, toOutline } from './model';
import { PlanFrame, PlanGate } from './PlanFrame';
import { usePlanFilter } from './usePlanFilter';

export function OutlinerPage({ projectId }: { projectId: string }) {
  const project = useProject(projectId);
  return <PlanGate project={project}>{(structure, version) => <OutlinerScreen projectId={projectId} structure={structure} version={version} />}</PlanGate>;
}

interface ScreenProps {
  projectId: string;
  structure: ProjectStructure;
  version: number;
}

function OutlinerScreen({ projectId, structure, version }: ScreenProps) {
  const t = useT();
  const plan = usePlanFilter();
  const untitled = t('project.untitled.scene');
  const { filter } = plan;
  const [stored, setStored] = useStoredState<unknown>(COLUMNS_KEY, DEFAULT_COLUMNS);
  const columns = useMemo(() => sanitizeColumns(stored), [stored]);
  const [picking, setPicking] = useState(false);
  const [said, setSaid] = useState<string | undefined>(undefined);
  const editable = useCanEditStructure(projectId);
  const actions = useBinderActions(projectId, structure, structure.roots().manuscript, editable);

  const rows = useMemo(() => toOutline(outlineRows(structure, filter, columns), untitled), [structure, version, filter, columns, untitled]);
  const labels = useMemo(() => projectLabels(t), [t]);
  const povs = useMemo(() => structure.knownPovs(), [structure, version]);
  const scenes = rows.filter((row) => row.kind === 'scene');
  const words = scenes.reduce((sum, row) => sum + row.words, 0);

  const tick = (column: OutlineColumn, on: boolean) =>
    setStored(sanitizeColumns(on ? [...columns, column] : columns.filter((c) => c !== column)));
  const change = (id: string, patch: OutlinePatch) => {
    try {
      structure.updateNode(id, patch);
      setSaid(undefined);
    } catch {
      setSaid(t('plan.outline.failed'));
    }
  };

  const sub = (
    <span className="om-plan-summary">
      {t('plan.outline.summary', { scenes: scenes.length, words })}
      <Button size="sm" variant="ghost" icon="columns-2" aria-expanded={picking} onClick={() => setPicking(!picking)}>
        {t('plan.outline.columns')}
      </Button>
    </span>
  );

  return (
    <PlanFrame projectId={projectId} structure={structure} version={version} tab="outline" plan={plan} sub={sub} announcement={said}>
      {picking && (
        <fieldset className="om-plan-columns">
          <legend className="om-caption om-muted">{t('plan.outline.columns')}</legend>
          {CONFIGURABLE_COLUMNS.map((column) => (
            <Checkbox key={column} label={t(`ui.outlineTable.columns.${column}`)} checked={columns.includes(column)} onChange={(event) => tick(column, event.target.checked)} />
          ))}
        </fieldset>
      )}
      <OutlineTable rows={rows} columns={columns} labels={labels} povs={povs} onChange={editable ? change : undefined} onOpen={(id) => actions.open(id)} />
    </PlanFrame>
  );
}
