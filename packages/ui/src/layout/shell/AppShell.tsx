import type { ReactElement, ReactNode } from 'react';
import { Binder } from '../../organize/binder/Binder';
import type { BinderNode } from '../../organize/binder/binder-tree';
import type { Person, SyncState } from '../../types';
import { cx } from '../../utils';
import type { NavigationProps } from '../nav';
import { isTabId, type RailItem, type RailTarget, type TabId } from './nav-ids';
import { Rail } from './Rail';
import { TabBar } from './TabBar';

export interface AppShellProps extends NavigationProps<RailTarget> {
  current?: RailTarget;
  /** true: a bare binder of `tree`; an element: that panel; false: no binder column. */
  binder?: boolean | ReactElement;
  binderActive?: string;
  tree?: readonly BinderNode[];
  project?: string;
  inspector?: ReactElement | false;
  top?: ReactNode;
  mobileTop?: ReactNode;
  banner?: ReactNode;
  footer?: ReactNode;
  /** The content does not scroll and stacks its children (full-height editors). */
  flush?: boolean;
  /** The current tab when it differs from the rail entry. */
  tab?: TabId;
  sync?: SyncState;
  user?: Person;
  extraItems?: readonly RailItem[];
  onTabNavigate?: (id: TabId) => void;
  children?: ReactNode;
}

/** The frame of every signed-in screen; the root's container width picks one of three layouts. */
export function AppShell({
  current = 'write',
  binder = true,
  binderActive,
  tree,
  project,
  inspector,
  top,
  mobileTop,
  banner,
  footer,
  flush = false,
  tab,
  sync,
  user,
  extraItems,
  hrefFor,
  onNavigate,
  onTabNavigate,
  children,
}: AppShellProps) {
  const hasBinder = binder !== false;
  const hasInspector = inspector !== undefined && inspector !== false;
  return (
    <div className={cx('om-app', hasBinder && 'om-app--binder', hasInspector && 'om-app--inspector')}>
      <Rail current={current} sync={sync} user={user} extraItems={extraItems} hrefFor={hrefFor} onNavigate={onNavigate} />
      {hasBinder && <div className="om-app-binder">{binder === true ? <Binder tree={tree} active={binderActive} project={project} /> : binder}</div>}
      <div className="om-app-main">
        {mobileTop !== undefined && <div className="om-app-mtop">{mobileTop}</div>}
        {top !== undefined && <div className="om-app-ptop">{top}</div>}
        {banner}
        <main className={cx('om-app-content', flush && 'om-app-content--flush')}>{children}</main>
        {footer}
      </div>
      {hasInspector && <div className="om-app-inspector">{inspector}</div>}
      <TabBar
        current={tab ?? (isTabId(current) ? current : null)}
        hrefFor={hrefFor}
        onNavigate={onTabNavigate ?? onNavigate}
      />
    </div>
  );
}
