// `/p/$projectId/activity`: what happened on the project, in words, by family,
// page after page. Titles come from the local structure: the server never
// sends manuscript content.
import type { ProjectStructure } from '@ombrail/core';
import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, Avatar, Button, Chip, PageHead, Skeleton } from '@ombrail/ui';
import { useMemo, useState } from 'react';
import { PendingScreen } from '../../components/screens';
import { type Activity, useRoleLabel } from '../../lib/collab';
import { useActivity, useMembers, useRole, useProject, useWorld } from '../../lib/hooks';
import { usePageTitle } from '../../lib/title';
import { ProjectFrame } from '../../project/frame/ProjectFrame';
import { ProjectNotFound } from '../../project/frame/ProjectNotFound';
import { nodeIdOfDoc } from '../../project/frame/sync-model';
import { ACTIVITY_FILTERS, activityText, describeActivity, docTitleOf, filterActivities, type ActivityContext, type ActivityFilter } from './activity-model';

export function ActivityPage({ projectId }: { projectId: string }) {
  const t = useT();
  const { structure, version } = useProject(projectId);
  const title = structure ? structure.meta().title : '';
  usePageTitle(t('activity.pageTitle', { project: title }));
  if (structure === undefined) return <PendingScreen />;
  if (structure === null) return <ProjectNotFound />;
  return (
    <ProjectFrame
      projectId={projectId}
      structure={structure}
      version={version}
      page={t('activity.title')}
      heading={false}
      mobileTitle={t('activity.title')}
      mobileSub={title}
      current="activity"
    >
      <div className="om-wrap">
        <PageHead title={t('activity.title')} sub={t('activity.sub')} />
        <Gate projectId={projectId} structure={structure} />
      </div>
    </ProjectFrame>
  );
}

function Gate({ projectId, structure }: { projectId: string; structure: ProjectStructure }) {
  const t = useT();
  const role = useRole(projectId);
  if (role.loading) return null;
  if (!role.can('activity.read')) {
    return (
      <Alert tone="info" icon="lock">
        {t('activity.forbidden')}
      </Alert>
    );
  }
  return <Journal projectId={projectId} structure={structure} />;
}

function Journal({ projectId, structure }: { projectId: string; structure: ProjectStructure }) {
  const t = useT();
  const format = useFormat();
  const activity = useActivity(projectId);
  const members = useMembers(projectId);
  const { world } = useWorld(projectId);
  const roleLabel = useRoleLabel();
  const [filter, setFilter] = useState<ActivityFilter>('all');
  const [loadingMore, setLoadingMore] = useState(false);
  const untitled = t('project.untitled.scene');

  const context = useMemo<ActivityContext>(
    () => ({
      memberName: (userId) => members.data?.find((member) => member.user_id === userId)?.name ?? null,
      docTitle: (docName) => {
        const nodeId = nodeIdOfDoc(structure, docName);
        const node = nodeId === null ? undefined : structure.node(nodeId);
        return docTitleOf(docName, () => node?.title ?? null, world ? world.entities() : [], untitled);
      },
      roleLabel,
    }),
    [members.data, structure, world, untitled, roleLabel],
  );

  if (!activity.data) {
    if (activity.error) {
      return (
        <Alert
          tone="danger"
          icon="cloud-off"
          action={
            <Button variant="secondary" size="sm" onClick={() => void activity.refetch()}>
              {t('activity.retry')}
            </Button>
          }
        >
          {t('activity.loadFailed')}
        </Alert>
      );
    }
    return (
      <div className="om-stack" aria-busy="true">
        <span className="om-sr" role="status">
          {t('activity.loading')}
        </span>
        {[0, 1, 2].map((row) => (
          <Skeleton key={row} height={40} />
        ))}
      </div>
    );
  }

  const shown = filterActivities(activity.data, filter);
  const more = async () => {
    if (loadingMore) return;
    setLoadingMore(true);
    try {
      await activity.loadMore();
    } catch {
      // The loaded items stay; the button offers the page again.
    } finally {
      setLoadingMore(false);
    }
  };

  return (
    <div className="om-stack">
      <div className="om-row" role="group" aria-label={t('activity.filters.label')} style={{ flexWrap: 'wrap', gap: 8 }}>
        {ACTIVITY_FILTERS.map((id) => (
          <Chip key={id} selected={filter === id} onToggle={() => setFilter(id)}>
            {t(`activity.filters.${id}`)}
          </Chip>
        ))}
      </div>
      {shown.length === 0 ? (
        <p className="om-muted">{t(activity.data.length === 0 ? 'activity.empty' : 'activity.emptyFilter')}</p>
      ) : (
        <ol className="om-activity" style={{ listStyle: 'none', margin: 0, padding: 0, display: 'grid', gap: 12 }}>
          {shown.map((item) => (
            <ActivityRow key={item.id} item={item} context={context} when={format.relative(Date.parse(item.updated_at))} />
          ))}
        </ol>
      )}
      {activity.hasMore && (
        <div>
          <Button variant="secondary" size="sm" loading={loadingMore} onClick={() => void more()}>
            {t(loadingMore ? 'activity.loadingMore' : 'activity.more')}
          </Button>
        </div>
      )}
    </div>
  );
}

function ActivityRow({ item, context, when }: { item: Activity; context: ActivityContext; when: string }) {
  const t = useT();
  const actor = item.actor?.name || t(item.actor ? 'activity.someone' : 'activity.system');
  return (
    <li className="om-row" style={{ gap: 12, alignItems: 'center', minWidth: 0 }}>
      <Avatar name={actor} size={32} decorative />
      <span style={{ flex: 1, minWidth: 0, overflowWrap: 'anywhere' }}>{activityText(item, describeActivity(item, context), t)}</span>
      <time className="om-small om-muted" dateTime={item.updated_at}>
        {when}
      </time>
    </li>
  );
}
