import { useProject } from '../../lib/workspace';
import { useConflicts } from '../../lib/sync';
import { PendingScreen } from '../../components/screens';
import { ProjectNotFound } from './ProjectNotFound';
import { ConflictScreen } from './conflicts';

export function ConflictPage({ projectId, conflictId }: { projectId: string; conflictId: string }) {
  const { structure, version } = useProject(projectId);
  const conflicts = useConflicts(projectId);
  if (structure === null) return <ProjectNotFound />;
  if (structure === undefined || conflicts === undefined) return <PendingScreen />;
  return <ConflictScreen key={conflictId} projectId={projectId} conflictId={conflictId} structure={structure} version={version} conflicts={conflicts} />;
}
