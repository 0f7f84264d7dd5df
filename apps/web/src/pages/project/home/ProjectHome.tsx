import { isId } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { useRouter } from '@tanstack/react-router';
import { useEffect } from 'react';
import { PendingScreen } from '../../../components/screens';
import { useProject, useProjects } from '../../../lib/hooks';
import { landingNode } from '../../../project/frame/model';
import { ProjectNotFound } from '../../../project/frame/ProjectNotFound';

/** `/p/$projectId/`: replaced by the address of the node to open. */
export function ProjectHomePage({ projectId }: { projectId: string }) {
  // An address that cannot name a project never reaches the store.
  if (!isId(projectId)) return <ProjectNotFound />;
  return <ProjectLanding projectId={projectId} />;
}

function ProjectLanding({ projectId }: { projectId: string }) {
  const t = useT();
  const router = useRouter();
  const { structure, awaitingSync } = useProject(projectId);
  const { projects } = useProjects();
  const lastNodeId = projects?.find((record) => record.id === projectId)?.lastNodeId ?? null;
  const target = structure && projects ? landingNode(structure, lastNodeId) : null;

  useEffect(() => {
    if (target === null) return;
    void router.navigate({ to: '/p/$projectId/n/$nodeId', params: { projectId, nodeId: target }, replace: true });
  }, [router, projectId, target]);

  if (structure === null) return <ProjectNotFound />;
  return <PendingScreen label={awaitingSync ? t('project.opening.shared') : undefined} />;
}
