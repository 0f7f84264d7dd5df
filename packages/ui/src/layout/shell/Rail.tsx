import { APP_NAME } from '@ombrail/i18n';
import { useT } from '@ombrail/i18n/react';
import { Avatar } from '../../base/display';
import { SyncIndicator } from '../../base/feedback';
import { Icon } from '../../Icon';
import type { Person, SyncState } from '../../types';
import { navLink, type NavigationProps } from '../nav';
import { RAIL_ENTRIES, type RailItem, type RailTarget } from './nav-ids';

export interface RailProps extends NavigationProps<RailTarget> {
  current?: RailTarget;
  sync?: SyncState;
  user?: Person;
  extraItems?: readonly RailItem[];
}

/** The wide layouts' navigation column: home mark, entries, sync state, settings and account. */
export function Rail({ current = 'write', sync = 'synced', user, extraItems = [], hrefFor, onNavigate }: RailProps) {
  const t = useT();
  const nav: NavigationProps<RailTarget> = { hrefFor, onNavigate };
  const entries = [...RAIL_ENTRIES.map((entry) => ({ ...entry, label: t(`ui.rail.${entry.id}`) })), ...extraItems];
  return (
    <nav className="om-rail" aria-label={t('ui.rail.label')}>
      <a className="om-rail-logo" {...navLink<RailTarget>('library', nav)} aria-label={t('ui.rail.home', { app: APP_NAME })}>
        <span aria-hidden="true">{APP_NAME.charAt(0)}</span>
      </a>
      {entries.map((entry) => (
        <a key={entry.id} className="om-rail-item" title={entry.label} {...navLink<RailTarget>(entry.id, nav, current)}>
          <Icon name={entry.icon} size={22} />
          <span>{entry.label}</span>
        </a>
      ))}
      <span className="om-grow" />
      <div className="om-rail-sync">
        <SyncIndicator state={sync} compact />
      </div>
      <a className="om-rail-item" title={t('ui.rail.settings')} {...navLink<RailTarget>('settings', nav, current)}>
        <Icon name="settings" size={22} />
        <span>{t('ui.rail.settings')}</span>
      </a>
      <a className="om-rail-me" aria-label={t('ui.rail.account')} {...navLink<RailTarget>('account', nav, current)}>
        {user !== undefined ? <Avatar name={user.name} color={user.color} size={32} decorative /> : <Icon name="user-round" size={24} />}
      </a>
    </nav>
  );
}
