import { useT } from '@ombrail/i18n/react';
import { Icon } from '../../Icon';
import { cx } from '../../utils';
import { navLink, type NavigationProps } from '../nav';
import { TAB_ENTRIES, type TabId } from './nav-ids';

export interface TabBarProps extends NavigationProps<TabId> {
  /** null: no tab is current. */
  current?: TabId | null;
}

/** The narrow layout's bottom navigation: five equal cells, the scan entry in a filled pill. */
export function TabBar({ current = 'write', hrefFor, onNavigate }: TabBarProps) {
  const t = useT();
  const nav: NavigationProps<TabId> = { hrefFor, onNavigate };
  return (
    <nav className="om-tabbar" aria-label={t('ui.tabBar.label')}>
      {TAB_ENTRIES.map(({ id, icon }) => (
        <a key={id} className={cx('om-tab-item', id === 'scan' && 'om-tab-item--scan')} {...navLink<TabId>(id, nav, current ?? undefined)}>
          {id === 'scan' ? (
            <span className="om-tab-scan">
              <Icon name={icon} size={22} />
            </span>
          ) : (
            <Icon name={icon} size={22} />
          )}
          <span>{t(`ui.tabBar.${id}`)}</span>
        </a>
      ))}
    </nav>
  );
}
