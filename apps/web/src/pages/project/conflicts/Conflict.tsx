import { isId } from '@ombrail/core';
import { PendingScreen } from '../../../components/screens';
import { useConflicts, useProject } from '../../../lib/hooks';
import { ConflictScreen } from './';
import { ProjectNotFound } from '../../../project/frame/ProjectNotFound';

export function ConflictPage({ projectId, conflictId }: { projectId: string; conflictId: string }) {
  // An address that cannot name a project never reaches the store.
  if (!isId(projectId)) return <ProjectNotFound />;
  return <ConflictLoader projectId={projectId} conflictId={conflictId} />;
}

function ConflictLoader({ projectId, conflictId }: { projectId: string; conflictId: string }) {
  const { structure, version } = useProject(projectId);
  const conflicts = useConflicts(projectId);
  if (structure === null) return <ProjectNotFound />;
  if (structure === undefined || conflicts === undefined) return <PendingScreen />;
  return <ConflictScreen key={conflictId} projectId={projectId} conflictId={conflictId} structure={structure} version={version} conflicts={conflicts} />;
}
