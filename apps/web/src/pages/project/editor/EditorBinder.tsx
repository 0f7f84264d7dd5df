// The editor page's binder: it follows every change of the structure by
// itself, so the rest of the screen does not redraw for a change of the tree
// that does not concern it.
import type { ProjectStructure, StoredConflict } from '@ombrail/core';
import { memo, useMemo } from 'react';
import { ProjectBinder } from '../../../project/binder/ProjectBinder';
import type { BinderActions } from '../../../project/binder/useBinderActions';
import { useStructureVersion } from '../../../project/frame/structure-hooks';
import { conflictedNodeIds } from '../conflicts';

export interface EditorBinderProps {
  structure: ProjectStructure;
  nodeId: string;
  actions: BinderActions;
  expanded: readonly string[];
  onExpandedChange: (expanded: string[]) => void;
  conflicts: readonly StoredConflict[] | undefined;
  header?: boolean;
  onSelected?: () => void;
}

export const EditorBinder = memo(function EditorBinder({ structure, nodeId, actions, expanded, onExpandedChange, conflicts, header, onSelected }: EditorBinderProps) {
  const version = useStructureVersion(structure);
  const binderConflicts = useMemo(() => conflictedNodeIds(structure, conflicts ?? []), [structure, version, conflicts]);
  return (
    <ProjectBinder
      structure={structure}
      version={version}
      currentId={nodeId}
      actions={actions}
      expanded={expanded}
      onExpandedChange={onExpandedChange}
      conflicts={binderConflicts}
      header={header}
      onSelected={onSelected}
    />
  );
});
