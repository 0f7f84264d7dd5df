import { corkboardColumns, filterChoices, type ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Corkboard, type CardMove, type CardScene } from '@ombrail/ui';
import { useMemo, useRef, useState } from 'react';
import { useProject, useCanEditStructure } from '../../lib/hooks';
import { useBinderActions } from '../../project/binder/useBinderActions';
import { cardTarget, keepCards, toColumns } from './model';
import { LabelLegend, PlanFrame, PlanGate } from './PlanFrame';
import { usePlanFilter } from './usePlanFilter';

export function CorkboardPage({ projectId }: { projectId: string }) {
  const project = useProject(projectId);
  return <PlanGate project={project}>{(structure, version) => <CorkboardScreen projectId={projectId} structure={structure} version={version} />}</PlanGate>;
}

interface ScreenProps {
  projectId: string;
  structure: ProjectStructure;
  version: number;
}

function CorkboardScreen({ projectId, structure, version }: ScreenProps) {
  const t = useT();
  const plan = usePlanFilter();
  const untitled = t('project.untitled.scene');
  const { filter } = plan;
  const kept = useRef(new Map<string, CardScene>());
  const columns = useMemo(
    () => keepCards(toColumns(corkboardColumns(structure, filter), untitled), kept.current),
    [structure, version, filter, untitled],
  );
  const labels = useMemo(() => filterChoices(structure).labels, [structure, version]);
  const [selection, setSelection] = useState<string[]>([]);
  const [said, setSaid] = useState<string | undefined>(undefined);
  const editable = useCanEditStructure(projectId);
  const actions = useBinderActions(projectId, structure, structure.roots().manuscript, editable);

  const move = (ids: string[], target: CardMove) => {
    try {
      structure.moveNodes(ids, cardTarget(structure, target));
      setSaid(undefined);
    } catch {
      setSaid(t('plan.cork.moveFailed'));
    }
  };
  const addTo = (columnId: string) => {
    let id: string;
    try {
      id = structure.addNode({ type: 'scene', title: untitled, position: { parentId: columnId } });
    } catch {
      setSaid(t('plan.cork.addFailed'));
      return;
    }
    actions.open(id, true);
  };

  return (
    <PlanFrame projectId={projectId} structure={structure} version={version} tab="cork" plan={plan} sub={<LabelLegend labels={labels} />} announcement={said}>
      {columns.length === 0 ? (
        <p className="om-caption om-muted">{t('plan.cork.empty')}</p>
      ) : (
        <Corkboard
          columns={columns}
          selection={selection}
          onSelectionChange={setSelection}
          onOpen={(id) => actions.open(id)}
          onMove={editable ? move : undefined}
          onAddTo={editable ? addTo : undefined}
        />
      )}
    </PlanFrame>
  );
}
