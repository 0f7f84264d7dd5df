// A small list of the account's notifications, shown in the bell's panel.
import { useT } from '@ombrail/i18n/react';
import { useNotifications } from '../lib/collab/hooks';

export function NotificationsPanel({ onClose }: { onClose: () => void }) {
  const t = useT();
  const { data, error, isLoading, unread, markAllRead, refetch } = useNotifications();
  return (
    <div className="om-notifications">
      <div className="om-row">
        <strong>{t('notifications.title')}</strong>
        {unread > 0 && (
          <button type="button" className="om-btn om-btn--ghost om-btn--sm" onClick={() => void markAllRead().catch(() => undefined)}>
            {t('notifications.markAll')}
          </button>
        )}
        <button type="button" className="om-btn om-btn--ghost om-btn--sm" aria-label={t('notifications.close')} onClick={onClose}>
          ×
        </button>
      </div>
      {isLoading && <p className="om-small om-muted">{t('notifications.loading')}</p>}
      {error !== null && (
        <p className="om-small" role="alert">
          {t('notifications.loadFailed')}{' '}
          <button type="button" className="om-btn om-btn--ghost om-btn--sm" onClick={() => void refetch()}>
            {t('notifications.retry')}
          </button>
        </p>
      )}
      {data && data.length === 0 && <p className="om-small om-muted">{t('notifications.empty')}</p>}
      {data && data.length > 0 && (
        <ul className="om-list">
          {data.map((item) => (
            <li key={item.id} className={item.read_at === null ? 'om-unread' : undefined}>
              {item.read_at === null && <span className="om-sr-only">{t('notifications.unreadDot')}</span>}
              <span className="om-small">{describe(item.type, item.data, t)}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

const SIMPLE_TYPES = new Set(['mention', 'invitation', 'public_comment']);

function describe(type: string, data: Record<string, unknown>, t: (key: string, values?: Record<string, string>) => string): string {
  if (!SIMPLE_TYPES.has(type)) return type;
  const key = type === 'mention' && typeof data.node_title !== 'string' ? 'mentionNoNode' : type;
  return t(`notifications.types.${key}`, notificationValues(data, t));
}

function notificationValues(data: Record<string, unknown>, t: (key: string) => string): Record<string, string> {
  const text = (value: unknown, fallback: string) => (typeof value === 'string' && value !== '' ? value : fallback);
  return {
    actor: text(data.actor_name, t('notifications.someone')),
    project: text(data.project_title, t('notifications.aProject')),
    node: text(data.node_title, t('notifications.aScene')),
  };
}
