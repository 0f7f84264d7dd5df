// The account's notifications: under the bell, and as the full page on small
// screens. The list follows the unread count the sync status brings; the
// panel polls nothing itself.
import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, Button, IconButton, Skeleton, cx } from '@ombrail/ui';
import { Link, useRouter } from '@tanstack/react-router';
import { useRoleLabel, type AppNotification } from '../../lib/collab';
import { useNotifications } from '../../lib/hooks';
import { reportBackgroundError } from '../../lib/local';
import { describeNotification } from './notification-model';

export function NotificationsPanel({ onClose, level = 2 }: { onClose?: () => void; level?: 1 | 2 }) {
  const t = useT();
  const { data, error, isLoading, unread, markRead, markAllRead, refetch } = useNotifications();
  const Heading = level === 1 ? 'h1' : 'h2';
  return (
    <div className="om-stack" style={{ gap: 12 }}>
      <div className="om-row" style={{ justifyContent: 'space-between', flexWrap: 'wrap', gap: 8 }}>
        <Heading className={level === 1 ? 'om-h1' : 'om-h3'} style={{ margin: 0 }}>
          {t('notifications.title')}
          {unread > 0 && ` · ${t('notifications.unread', { n: unread })}`}
        </Heading>
        {unread > 0 && (
          <Button variant="ghost" size="sm" icon="check-check" onClick={() => void markAllRead().catch(reportBackgroundError)}>
            {t('notifications.markAll')}
          </Button>
        )}
        {onClose !== undefined && (
          <IconButton icon="x" size="sm" label={t('notifications.close')} onClick={onClose} />
        )}
      </div>
      {data === undefined && error ? (
        <Alert
          tone="danger"
          icon="cloud-off"
          action={
            <Button variant="secondary" size="sm" onClick={() => void refetch()}>
              {t('notifications.retry')}
            </Button>
          }
        >
          {t('notifications.loadFailed')}
        </Alert>
      ) : data === undefined || isLoading ? (
        <div className="om-stack" style={{ gap: 8 }} aria-busy="true">
          <span className="om-sr" role="status">
            {t('notifications.loading')}
          </span>
          <Skeleton height={36} />
          <Skeleton height={36} />
        </div>
      ) : data.length === 0 ? (
        <p className="om-muted">{t('notifications.empty')}</p>
      ) : (
        <div className="om-stack" style={{ gap: 2 }}>
          {data.map((item) => (
            <NotificationRow key={item.id} item={item} markRead={markRead} onClose={onClose} />
          ))}
        </div>
      )}
      <Link to="/settings/account" className="om-small" onClick={() => onClose?.()}>
        {t('notifications.prefs')}
      </Link>
    </div>
  );
}

function NotificationRow({ item, markRead, onClose }: { item: AppNotification; markRead(ids: string[]): Promise<void>; onClose?: () => void }) {
  const t = useT();
  const format = useFormat();
  const router = useRouter();
  const roleLabel = useRoleLabel();
  const view = describeNotification(item, roleLabel);
  const unread = item.read_at === null;
  const text = t(view.key, {
    actor: view.values.actor ?? t('notifications.someone'),
    project: view.values.project ?? t('notifications.aProject'),
    node: view.values.node ?? t('notifications.aScene'),
    role: view.values.role ?? '',
    link: view.values.link ?? '',
  });
  const open = async () => {
    // A failed mark is not the reader's problem: the row still leads on.
    if (unread) await markRead([item.id]).catch(() => undefined);
    if (view.target === null) return;
    onClose?.();
    await router.navigate(view.target);
  };
  return (
    <button type="button" className={cx('om-menu-item', 'om-notif', unread && 'om-notif--unread')} onClick={() => void open()} style={{ alignItems: 'flex-start', textAlign: 'start', width: '100%' }}>
      <span style={{ flex: 1, minWidth: 0, overflowWrap: 'anywhere' }}>
        {unread ? <strong>{text}</strong> : text}
        <br />
        <time className="om-small om-muted" dateTime={item.created_at}>
          {format.relative(Date.parse(item.created_at))}
        </time>
      </span>
      {unread && (
        <span className="om-badge om-badge--primary om-notif-dot">
          <span className="om-sr">{t('notifications.unreadDot')}</span>
        </span>
      )}
    </button>
  );
}
