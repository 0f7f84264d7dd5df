// The shelves' layout, without their cards: the tabs, the view switch and the
// panel, and the panel while the projects are read. Shared by the shelves and
// the library's frame, which draws it before the workspace is there.
import { useT } from '@ombrail/i18n/react';
import { Segmented, Skeleton, Tabs } from '@ombrail/ui';
import type { ReactNode } from 'react';
import type { LibraryView } from '../../lib/start';
import { LIBRARY_TABS, type LibraryTab } from './model';

export interface ShelvesLayoutProps {
  tab: LibraryTab;
  onTab: (tab: LibraryTab) => void;
  /** The count shown beside a tab; none before the projects are read. */
  countOf: (tab: LibraryTab) => number | undefined;
  view: LibraryView;
  onView: (view: LibraryView) => void;
  children: ReactNode;
}

export function ShelvesLayout({ tab, onTab, countOf, view, onView, children }: ShelvesLayoutProps) {
  const t = useT();
  const tabName = t(`library.tabs.${tab}`);
  return (
    <section>
      <div className="om-row" style={{ justifyContent: 'space-between', gap: 12, flexWrap: 'wrap' }}>
        <Tabs
          label={t('library.tabs.label')}
          value={tab}
          onChange={(id) => onTab(id as LibraryTab)}
          items={LIBRARY_TABS.map((id) => ({ id, label: t(`library.tabs.${id}`), count: countOf(id) }))}
        />
        <Segmented
          size="sm"
          label={t('library.view.label')}
          value={view}
          onChange={(id) => onView(id as LibraryView)}
          items={[
            { id: 'grid', icon: 'layout-grid', title: t('library.view.grid') },
            { id: 'list', icon: 'layout-list', title: t('library.view.list') },
          ]}
        />
      </div>
      <div role="tabpanel" aria-label={tabName}>
        <h2 className="om-sr">{tabName}</h2>
        {children}
      </div>
    </section>
  );
}

/** The panel while the projects are read. */
export function ShelvesLoading() {
  const t = useT();
  return (
    <div className="om-lib-grid" aria-busy="true">
      <span className="om-sr" role="status">
        {t('common.loading')}
      </span>
      {[0, 1, 2].map((i) => (
        <Skeleton key={i} height={240} radius={8} />
      ))}
    </div>
  );
}
