import { textDocName } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Skeleton, VersionList } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { useVersions } from '../../../lib/hooks';
import { useRouteLink } from '../../../lib/navigation';
import { versionsPath } from '../../../lib/addresses';
import { useVersionItems } from './useVersionItems';

/** The inspector shows this many of the newest versions. */
export const INSPECTOR_VERSIONS = 4;

export interface InspectorVersionsProps {
  projectId: string;
  nodeId: string;
  docId: string;
}

/** The inspector's versions tab: the newest versions, each opening the versions screen on itself. */
export function InspectorVersions({ projectId, nodeId, docId }: InspectorVersionsProps) {
  const t = useT();
  const router = useRouter();
  const link = useRouteLink();
  const { versions } = useVersions(projectId, textDocName(docId));
  const items = useVersionItems(versions?.slice(0, INSPECTOR_VERSIONS));
  const page = versionsPath(projectId, nodeId);
  const open = (versionId: string) => void router.navigate({ to: page, state: { versionId } });
  return (
    <div className="om-stack">
      {items === undefined ? (
        <div className="om-stack" aria-busy="true">
          <span className="om-sr" role="status">
            {t('common.loading')}
          </span>
          <Skeleton height={36} />
          <Skeleton height={36} />
        </div>
      ) : items.length === 0 ? (
        <p className="om-caption om-muted">{t('sync.versions.inspectorEmpty')}</p>
      ) : (
        <VersionList versions={items} selected="" onSelect={open} />
      )}
      <a {...link(page)}>
        {t('sync.versions.all')}
      </a>
    </div>
  );
}
