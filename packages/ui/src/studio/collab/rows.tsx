import { useT } from '@ombrail/i18n/react';
import type { ReactNode } from 'react';
import { Avatar, Badge } from '../../base/display';
import { Icon } from '../../Icon';
import type { IconName } from '../../icons';
import type { Person } from '../../types';
import { cx } from '../../utils';

export type NotificationKind = 'mention' | 'invitation' | 'member.role_changed' | 'member.removed' | 'public_comment' | 'link.suspended';

const KIND_ICONS: Record<NotificationKind, IconName> = {
  mention: 'at-sign',
  invitation: 'user-plus',
  'member.role_changed': 'users',
  'member.removed': 'log-out',
  public_comment: 'message-circle',
  'link.suspended': 'flag',
};

/** A date as the rows show it: the formatted text, the full date as machine value and tooltip. */
function When({ when, dateTime, className }: { when?: string; dateTime?: string; className?: string }) {
  return (
    <time className={className} dateTime={dateTime} title={dateTime}>
      {when}
    </time>
  );
}

export interface NotificationItemProps {
  kind: NotificationKind;
  /** The sentence. */
  children?: ReactNode;
  /** The project's title. */
  project?: string;
  when?: string;
  /** The full date. */
  dateTime?: string;
  unread?: boolean;
  /** Without it the row is static. */
  onOpen?: () => void;
}

export function NotificationItem({ kind, children, project, when, dateTime, unread = false, onOpen }: NotificationItemProps) {
  const t = useT();
  // A kind from a newer server still gets a row.
  const icon = Object.hasOwn(KIND_ICONS, kind) ? KIND_ICONS[kind] : 'bell';
  const hasProject = project !== undefined && project !== '';
  const inner = (
    <>
      <span className={cx('om-notif-ico', kind === 'link.suspended' && 'om-notif-ico--warn')}>
        <Icon name={icon} size={16} />
      </span>
      <span className="om-notif-body">
        <span className="om-notif-text">
          {unread && <span className="om-sr">{t('ui.notificationItem.unread')} </span>}
          {children}
        </span>
        <span className="om-notif-meta om-caption om-muted">
          {hasProject && (
            <>
              <span className="om-notif-project">{project}</span>
              {' · '}
            </>
          )}
          <When when={when} dateTime={dateTime} />
        </span>
      </span>
      {unread && <span className="om-notif-dot" aria-hidden="true" />}
    </>
  );
  const classes = cx('om-notif', unread && 'om-notif--unread');
  if (onOpen === undefined) return <div className={classes}>{inner}</div>;
  return (
    <button type="button" className={classes} onClick={() => onOpen?.()}>
      {inner}
    </button>
  );
}

export interface ActivityItemProps {
  /** Null for the system. */
  actor?: Person | null;
  /** The sentence. */
  children?: ReactNode;
  when?: string;
  dateTime?: string;
  /** Shown without an actor. */
  icon?: IconName;
}

export function ActivityItem({ actor, children, when, dateTime, icon = 'activity' }: ActivityItemProps) {
  const t = useT();
  const person = actor ?? undefined;
  return (
    <div className="om-activity">
      {person !== undefined ? (
        <Avatar name={person.name} color={person.color} size={32} decorative />
      ) : (
        <span className="om-activity-ico">
          <Icon name={icon} size={16} />
        </span>
      )}
      <div className="om-activity-text">
        <p>
          <strong>{person !== undefined ? person.name : t('ui.activityItem.system')}</strong> {children}
        </p>
        <When className="om-caption om-muted" when={when} dateTime={dateTime} />
      </div>
    </div>
  );
}

export interface PublicCommentCardProps {
  name: string;
  text: string;
  quote?: string;
  when?: string;
  dateTime?: string;
  resolved?: boolean;
  /** Moderation controls. */
  actions?: ReactNode;
}

/** A reader's comment: every text as typed, line breaks kept, nothing read as markup. */
export function PublicCommentCard({ name, text, quote, when, dateTime, resolved = false, actions }: PublicCommentCardProps) {
  const t = useT();
  return (
    <article className={cx('om-pcomment', resolved && 'om-pcomment--resolved')} aria-label={t('ui.publicComment.label', { name })}>
      <div className="om-pcomment-head">
        <Avatar name={name} size={28} decorative />
        <strong>{name}</strong>
        <When className="om-muted" when={when} dateTime={dateTime} />
        {resolved && <Badge tone="success">{t('ui.publicComment.resolved')}</Badge>}
      </div>
      {quote !== undefined && quote !== '' && <blockquote className="om-pcomment-quote">{quote}</blockquote>}
      <p className="om-pcomment-text">{text}</p>
      {actions !== undefined && actions !== null && <div className="om-pcomment-actions">{actions}</div>}
    </article>
  );
}
