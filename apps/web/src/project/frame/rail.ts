// The project rail's extra entry: the activity of a shared project.
import { useT } from '@ombrail/i18n/react';
import type { RailItem } from '@ombrail/ui';
import { useMemo } from 'react';
import { activityPath } from '../../lib/addresses';


export function useActivityRailItem(): RailItem {
  const t = useT();
  return useMemo(() => ({ id: 'activity', icon: 'activity', label: t('share.activity') }), [t]);
}

/**
 * The rail's addresses: the activity entry's own, every other entry's from
 * `hrefFor` (the project paths of the rail navigation). `toHref` turns a
 * path into the page's full address (hash history on the desktop).
 */
export function collabRailHref(
  projectId: string,
  hrefFor: (id: string) => string | undefined,
  toHref: (path: string) => string = (path) => path,
): (id: string) => string | undefined {
  return (id) => (id === 'activity' ? toHref(activityPath(projectId)) : hrefFor(id));
}
