// `/p/$projectId/share`, reached from a notification or a direct link: the
// editor of the project's landing node with the share dialog over it.
import { isId } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { useRouter } from '@tanstack/react-router';
import { PendingScreen } from '../../../components/screens';
import { usePageTitle } from '../../../lib/title';
import { useProject, useProjects } from '../../../lib/hooks';
import { EditorPage } from './Editor';
import { landingNode } from '../../../project/frame/model';
import { ProjectNotFound } from '../../../project/frame/ProjectNotFound';
import { ShareDialog } from '../../../components/share/ShareDialog';

export function SharePage({ projectId }: { projectId: string }) {
  if (!isId(projectId)) return <ProjectNotFound />;
  return <ShareOverEditor key={projectId} projectId={projectId} />;
}

function ShareOverEditor({ projectId }: { projectId: string }) {
  const t = useT();
  const router = useRouter();
  const { structure } = useProject(projectId);
  const { projects } = useProjects();
  const title = structure ? structure.meta().title : '';
  const pageTitle = t('share.pageTitle', { project: title });
  usePageTitle(pageTitle);
  // Known to be absent comes first: a project that is not here never waits on the records.
  if (structure === null) return <ProjectNotFound />;
  if (structure === undefined || projects === undefined) return <PendingScreen />;
  const nodeId = landingNode(structure, projects.find((record) => record.id === projectId)?.lastNodeId);
  return (
    <>
      <EditorPage projectId={projectId} nodeId={nodeId} pageTitle={pageTitle} />
      <ShareDialog
        projectId={projectId}
        title={title}
        onClose={() => void router.navigate({ to: '/p/$projectId/n/$nodeId', params: { projectId, nodeId } })}
        onLeft={() => void router.navigate({ to: '/' })}
      />
    </>
  );
}
