// The studio inspector bound to a node's fields: a choice writes the node at
// once, typing is written paced; tabs whose content is not given say they
// are coming. A role that does not edit the structure sees the fields and
// cannot change them.
import type { BinderNodeData, ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Inspector, type InspectorPatch, type InspectorTab, type ProjectLabel } from '@ombrail/ui';
import { useCallback, useMemo, type ReactNode } from 'react';
import { useUser } from '../../../lib/session';
import { usePacedFields } from '../../../lib/hooks';
import { reportBackgroundError } from '../../../lib/local';
import { LABEL_INDEXES } from '../../../project/frame/model';
import { useStructureValue } from '../../../project/frame/structure-hooks';
import { toNodePatch } from './inspector-model';

const readPovs = (structure: ProjectStructure) => structure.knownPovs();

export interface NodeInspectorProps {
  structure: ProjectStructure;
  node: BinderNodeData;
  /** The live scene count, for the goal gauge. */
  words: number;
  versions?: ReactNode;
  tab?: InspectorTab;
  onTabChange?: (tab: InspectorTab) => void;
  metaExtra?: ReactNode;
  notes?: ReactNode;
  comments?: ReactNode;
  /** The fields cannot be changed (a role without the right to edit the structure). */
  readOnly?: boolean;
}

export function NodeInspector({ structure, node, words, versions, tab, onTabChange, metaExtra, notes, comments, readOnly = false }: NodeInspectorProps) {
  const t = useT();
  const user = useUser();
  const labels = useMemo<ProjectLabel[]>(
    () => LABEL_INDEXES.map((n) => ({ id: n, name: t(`project.labels.${n}`), token: `label-${n}` })),
    [t],
  );
  // Followed through every change of the structure; the structure answers the same list while it holds.
  const povs = useStructureValue(structure, readPovs);
  const write = useCallback(
    (patch: InspectorPatch) => {
      if (readOnly) return;
      try {
        structure.updateNode(node.id, toNodePatch(patch));
      } catch (error) {
        // The node went meanwhile (another device): nothing left to write.
        reportBackgroundError(error);
      }
    },
    [structure, node.id, readOnly],
  );
  // The typed fields are written paced; a choice (status, label, keywords, goal) at once.
  const [typed, type] = usePacedFields({ synopsis: node.synopsis, pov: node.pov, when: node.when }, write);
  const onChange = useCallback(
    (patch: InspectorPatch) => {
      const { synopsis, pov, when, ...chosen } = patch;
      const text = { ...(synopsis !== undefined ? { synopsis } : {}), ...(pov !== undefined ? { pov } : {}), ...(when !== undefined ? { when } : {}) };
      if (Object.keys(text).length > 0) type(text);
      if (Object.keys(chosen).length > 0) write(chosen);
    },
    [type, write],
  );
  const soon = <p className="om-inspector-body om-muted">{t('project.inspector.soon')}</p>;
  return (
    <Inspector
      controlled
      readOnly={readOnly}
      scene={{
        id: node.id,
        title: node.title,
        synopsis: typed.synopsis,
        status: node.status,
        ...(node.label !== null ? { label: node.label } : {}),
        pov: typed.pov,
        words,
      }}
      when={typed.when}
      keywords={node.keywords}
      goal={node.wordGoal}
      labels={labels}
      povs={povs}
      showLinks={false}
      metaExtra={metaExtra}
      history={{ created: node.createdAt, modified: node.updatedAt, by: user.name }}
      tab={tab}
      onTabChange={onTabChange}
      onChange={onChange}
      notes={notes ?? soon}
      comments={comments ?? soon}
      versions={versions ?? soon}
    />
  );
}
