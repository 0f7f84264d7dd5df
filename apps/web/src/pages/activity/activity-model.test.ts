import { describe, expect, it } from 'vitest';
import { activityText, describeActivity, docTitleOf, filterActivities, type ActivityContext } from './activity-model';

const context: ActivityContext = {
  memberName: (id) => (id === 'u1' ? 'Lou' : null),
  docTitle: (name) => docTitleOf(name, (doc) => (doc === 'doc:s1' ? 'La falaise' : doc === 'doc:s2' ? '  ' : null), [{ docId: 'sheet', name: 'Marthe' }], 'Untitled'),
  roleLabel: (role) => (role === '' ? '' : `<${role}>`),
};
// The message with its values visible, so the table reads what a row shows.
const t = (key: string, values?: Record<string, string | number>) => (values ? `${key} ${JSON.stringify(values)}` : key);
const activity = (type: string, subject: Record<string, string | number> = {}, actor: { name: string } | null = { name: 'Ana' }) => ({ type, subject, actor, count: 3 });

describe('describeActivity and its text', () => {
  it.each([
    ['a scene of the binder', activity('doc.edited', { doc_name: 'doc:s1' }), { actor: 'Ana', doc: 'La falaise', count: 3 }],
    ['an untitled scene', activity('version.restored', { doc_name: 'doc:s2' }), { actor: 'Ana', doc: 'Untitled' }],
    ['a sheet of the world', activity('doc.edited', { doc_name: 'doc:sheet' }), { actor: 'Ana', doc: 'Marthe', count: 3 }],
    ['a document no longer here', activity('conflict.resolved', { doc_name: 'doc:gone' }), { actor: 'Ana', doc: 'activity.aScene' }],
    ['no actor: the system', activity('link.suspended', {}, null), { actor: 'activity.system' }],
    ['an actor without a name', activity('link.created', {}, { name: '' }), { actor: 'activity.someone' }],
    ['a member no longer known', activity('member.role_changed', { user_id: 'u9', from: 'viewer', to: 'editor' }), { actor: 'Ana', member: 'activity.aMember', from: '<viewer>', to: '<editor>' }],
    ['a known member', activity('member.removed', { user_id: 'u1' }), { actor: 'Ana', member: 'Lou' }],
    ['a missing role', activity('member.joined'), { actor: 'Ana', role: '' }],
    ['words not a number', activity('edition.published', { words: 'many' }), { actor: 'Ana', words: 0 }],
    ['a version without a label', activity('version.created', { doc_name: 'doc:s1' }), { actor: 'Ana', doc: 'La falaise', label: '' }],
  ])('%s', (_, item, values) => {
    const view = describeActivity(item, context);
    expect(view.key).toBe(`activity.types.${item.type}`);
    const text = activityText(item, view, t);
    expect(text.startsWith(`${view.key} `)).toBe(true);
    expect(JSON.parse(text.slice(view.key.length + 1))).toEqual(values);
  });
});

describe('filterActivities', () => {
  const items = ['member.joined', 'invitation.revoked', 'link.created', 'edition.published', 'doc.edited', 'conflict.created'].map((type) => ({ type }));
  it.each([
    ['all', items.map((item) => item.type)],
    ['members', ['member.joined', 'invitation.revoked']],
    ['links', ['link.created', 'edition.published']],
    ['writing', ['doc.edited', 'conflict.created']],
  ] as const)('%s', (filter, types) => {
    expect(filterActivities(items, filter).map((item) => item.type)).toEqual(types);
  });
});
