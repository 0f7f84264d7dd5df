// A notification in words, and where opening it leads.
import { filledText, isRecord } from '@ombrail/core';
import type { AppNotification } from '../../lib/collab';

export type NotificationTarget =
  | { to: '/' }
  | { to: '/p/$projectId'; params: { projectId: string } }
  | { to: '/p/$projectId/share'; params: { projectId: string } };

export interface NotificationView {
  key: string;
  values: { actor: string | null; project: string | null; node: string | null; role: string | null; link?: string | null };
  /** The internal path opened, or null when the row only marks itself read. */
  to: string | null;
  target: NotificationTarget | null;
}

function actorOf(data: Record<string, unknown>): string | null {
  const actor = data.actor;
  const named = isRecord(actor) ? filledText(actor.name) : null;
  return named ?? filledText(data.actor_name) ?? filledText(data.inviter_name);
}

export function describeNotification(notification: Pick<AppNotification, 'type' | 'project_id' | 'data'>, roleLabel: (role: string) => string): NotificationView {
  const data = notification.data ?? {};
  const role = filledText(data.role);
  const values: NotificationView['values'] = {
    actor: actorOf(data),
    project: filledText(data.project_title),
    node: filledText(data.node_title),
    role: role === null ? null : roleLabel(role),
  };
  const projectId = filledText(notification.project_id);
  const project: NotificationTarget | null = projectId === null ? null : { to: '/p/$projectId', params: { projectId } };
  const share: NotificationTarget | null = projectId === null ? null : { to: '/p/$projectId/share', params: { projectId } };
  const view = (key: string, target: NotificationTarget | null, extra: Partial<NotificationView['values']> = {}): NotificationView => ({
    key: `notifications.types.${key}`,
    values: { ...values, ...extra },
    to: target === null ? null : target.to === '/' ? '/' : target.to.replace('$projectId', encodeURIComponent(target.params.projectId)),
    target,
  });
  switch (notification.type) {
    case 'mention':
      return view(values.node === null ? 'mentionNoNode' : 'mention', project);
    case 'invitation':
      // The invitation itself is accepted through the e-mail's link.
      return view('invitation', { to: '/' });
    case 'member.removed':
      return view('member.removed', null);
    case 'public_comment':
    case 'link.suspended':
      return view(notification.type, share);
    case 'link.reported': {
      const link = filledText(data.link_label);
      return link === null ? view('link.reportedNoLabel', share) : view('link.reported', share, { link });
    }
    default:
      return view(notification.type, project);
  }
}
