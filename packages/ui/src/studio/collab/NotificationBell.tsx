import { useT } from '@ombrail/i18n/react';
import { Icon } from '../../Icon';
import { cx } from '../../utils';

/** Above this many unread notifications the badge shows "99+". */
export const BELL_MAX = 99;

/** The unread count shown: a whole number, never below 0; anything unreadable is 0. */
export function unreadCount(unread: number): number {
  return Number.isFinite(unread) ? Math.max(0, Math.trunc(unread)) : 0;
}

export interface NotificationBellProps {
  unread?: number;
  /** The panel it controls is open; absent when the bell leads to a page. */
  expanded?: boolean;
  /** The id of that panel. */
  controls?: string;
  onClick?: () => void;
  size?: 'sm' | 'md';
}

export function NotificationBell({ unread = 0, expanded, controls, onClick, size = 'md' }: NotificationBellProps) {
  const t = useT();
  const count = unreadCount(unread);
  const name = count > 0 ? t('ui.notificationBell.unread', { count }) : t('ui.notificationBell.label');
  return (
    <button
      type="button"
      className={cx('om-btn om-btn--ghost', size === 'sm' && 'om-btn--sm', 'om-btn--icon om-bell')}
      aria-label={name}
      title={name}
      aria-expanded={expanded}
      aria-controls={controls}
      onClick={() => onClick?.()}
    >
      <Icon name="bell" size={size === 'sm' ? 16 : 18} />
      {count > 0 && (
        <span className="om-bell-count" aria-hidden="true">
          {count > BELL_MAX ? `${BELL_MAX}+` : count}
        </span>
      )}
    </button>
  );
}
