import type { ProjectStructure, StoredConflict } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { useMemo, type ReactNode } from 'react';
import { projectPath } from '../../../lib/addresses';
import { ProjectFrame } from '../../../project/frame/ProjectFrame';
import { conflictedNodeIds } from './conflict-model';

export interface ConflictFrameProps {
  projectId: string;
  structure: ProjectStructure;
  version: number;
  conflicts: readonly StoredConflict[];
  /** The conflict's node, current in the binder; none: the manuscript root. */
  nodeId: string | null;
  nodeTitle: string | null;
  children?: ReactNode;
}

/** The project frame around a conflict, with the binder's marks of every open conflict. */
export function ConflictFrame({ projectId, structure, version, conflicts, nodeId, nodeTitle, children }: ConflictFrameProps) {
  const t = useT();
  const marks = useMemo(() => conflictedNodeIds(structure, conflicts), [structure, version, conflicts]);
  const title = t('sync.conflict.title');
  return (
    <ProjectFrame
      projectId={projectId}
      structure={structure}
      version={version}
      nodeId={nodeId ?? structure.roots().manuscript}
      page={title}
      mobileTitle={title}
      {...(nodeTitle !== null ? { mobileSub: nodeTitle } : { backTo: projectPath(projectId) })}
      binderConflicts={marks}
    >
      {children}
    </ProjectFrame>
  );
}
