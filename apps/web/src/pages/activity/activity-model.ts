// The journal's words: which family an event belongs to, and the message and
// values that tell it without ever showing an identifier.
import { filledText } from '@ombrail/core';
import type { Activity } from '../../lib/collab';

export type ActivityFilter = 'all' | 'members' | 'writing' | 'links';
export const ACTIVITY_FILTERS: readonly ActivityFilter[] = ['all', 'members', 'writing', 'links'];

export interface ActivityContext {
  memberName(userId: string): string | null;
  docTitle(docName: string): string | null;
  roleLabel(role: string): string;
}

export interface ActivityView {
  key: string;
  values: Record<string, string | number | null>;
}

export function activityFilterOf(type: string): Exclude<ActivityFilter, 'all'> {
  if (type.startsWith('member.') || type.startsWith('invitation.')) return 'members';
  if (type.startsWith('link.') || type.startsWith('edition.')) return 'links';
  return 'writing';
}

export function filterActivities<T extends Pick<Activity, 'type'>>(activities: readonly T[], filter: ActivityFilter): T[] {
  return filter === 'all' ? [...activities] : activities.filter((item) => activityFilterOf(item.type) === filter);
}

export function describeActivity(activity: Pick<Activity, 'type' | 'actor' | 'subject' | 'count'>, context: ActivityContext): ActivityView {
  const subject: Record<string, unknown> = activity.subject ?? {};
  const actorName = activity.actor ? filledText(activity.actor.name) : null;
  const role = (field: string) => context.roleLabel(filledText(subject[field]) ?? '');
  // A member who has since left is told by the name the event kept.
  const member = () => {
    const id = filledText(subject.user_id);
    return (id === null ? null : context.memberName(id)) ?? filledText(subject.name);
  };
  const doc = () => {
    const name = filledText(subject.doc_name);
    return name === null ? null : context.docTitle(name);
  };
  const values: Record<string, string | number | null> = { actor: actorName };
  switch (activity.type) {
    case 'member.joined':
    case 'invitation.created':
      values.role = role('role');
      break;
    case 'member.role_changed':
      Object.assign(values, { member: member(), from: role('from'), to: role('to') });
      break;
    case 'member.removed':
      values.member = member();
      break;
    case 'version.created':
      Object.assign(values, { doc: doc(), label: filledText(subject.label) });
      break;
    case 'version.restored':
    case 'conflict.created':
    case 'conflict.resolved':
      values.doc = doc();
      break;
    case 'doc.edited':
      Object.assign(values, { doc: doc(), count: activity.count });
      break;
    case 'edition.published':
      values.words = typeof subject.words === 'number' && Number.isFinite(subject.words) ? subject.words : 0;
      break;
    default:
      break;
  }
  return { key: `activity.types.${activity.type}`, values };
}

/**
 * How a name or a phrase begins to the ear, for the languages whose words
 * before it change: French writes « d’Anne », « d’un membre » but « de Lou ».
 */
export function soundStart(text: string): 'vowel' | 'consonant' {
  return /^[aeiouyhàâäéèêëîïôöùûüÿæœ]/i.test(text.trim()) ? 'vowel' : 'consonant';
}

/** The row's text: the missing names told in words. */
export function activityText(
  activity: Pick<Activity, 'actor'>,
  view: ActivityView,
  t: (key: string, values?: Record<string, string | number>) => string,
): string {
  const values: Record<string, string | number> = {};
  for (const [name, value] of Object.entries(view.values)) if (value !== null) values[name] = value;
  values.actor = view.values.actor ?? t(activity.actor ? 'activity.someone' : 'activity.system');
  if ('member' in view.values) {
    const member = String(view.values.member ?? t('activity.aMember'));
    Object.assign(values, { member, memberStart: soundStart(member) });
  }
  if ('doc' in view.values) values.doc = view.values.doc ?? t('activity.aScene');
  if ('label' in view.values) values.label = view.values.label ?? '';
  return t(view.key, values);
}

/**
 * The title of the text behind a document name: a binder item's title (its
 * untitled name when blank), else the name of the world sheet whose long text
 * it is, else null.
 */
export function docTitleOf(
  docName: string,
  nodeTitle: (docName: string) => string | null | undefined,
  sheets: readonly { docId: string; name: string }[],
  untitled: string,
): string | null {
  const title = nodeTitle(docName);
  if (typeof title === 'string') return title.trim() || untitled;
  const docId = docName.startsWith('doc:') ? docName.slice('doc:'.length) : docName;
  return sheets.find((sheet) => sheet.docId === docId)?.name.trim() || null;
}
