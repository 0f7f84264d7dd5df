import { createTranslator } from '@ombrail/i18n';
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
    ['a member no longer known', activity('member.role_changed', { user_id: 'u9', from: 'viewer', to: 'editor' }), { actor: 'Ana', member: 'activity.aMember', memberStart: 'vowel', from: '<viewer>', to: '<editor>' }],
    ['a known member', activity('member.removed', { user_id: 'u1' }), { actor: 'Ana', member: 'Lou', memberStart: 'consonant' }],
    ['a member gone, named as they were then', activity('member.removed', { user_id: 'u9', name: 'Émile' }), { actor: 'Ana', member: 'Émile', memberStart: 'vowel' }],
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

describe('a row of each kind, as the account server tells it, in French and English', () => {
  const DOC = 'doc:s1';
  // Every kind with the subject the server records for it.
  const told = [
    activity('member.joined', { role: 'beta_reader' }),
    activity('member.role_changed', { user_id: 'u9', from: 'beta_reader', to: 'viewer' }),
    activity('member.role_changed', { user_id: 'u1', name: 'Lou', from: 'coauthor', to: 'editor' }),
    activity('member.role_changed', { user_id: 'u8', name: 'Anne', from: 'coauthor', to: 'editor' }),
    activity('member.removed', { user_id: 'u9', name: 'Émile' }),
    activity('member.left'),
    activity('invitation.created', { role: 'editor' }),
    activity('invitation.revoked', { role: 'editor' }),
    activity('version.created', { doc_name: DOC, label: 'Avant la tempête' }),
    activity('version.restored', { doc_name: DOC }),
    activity('conflict.created', { doc_name: DOC }, null),
    activity('conflict.resolved', { doc_name: DOC }),
    activity('link.created'),
    activity('link.revoked'),
    activity('link.suspended', {}, null),
    activity('link.reinstated'),
    activity('edition.published', { words: 1200 }),
    activity('doc.edited', { doc_name: DOC }),
  ];

  it.each(['fr', 'en'] as const)('%s: full sentences, with every name and both roles', (language) => {
    const { t } = createTranslator(language);
    const real: ActivityContext = { ...context, roleLabel: (role) => (role === '' ? '' : t(`share.roles.${role}`)) };
    const rows = told.map((item) => activityText(item, describeActivity(item, real), t));
    for (const [index, row] of rows.entries()) {
      const type = told[index]!.type;
      expect(row, type).not.toMatch(/activity\.|\{|\}|« »|“”|→\s*$|:\s*→|\s{2}|\(\)|\bde (un|une|[AEIOUÉ])/u);
      expect(row, type).not.toBe('');
    }
    if (language === 'fr') {
      expect(rows.slice(1, 5)).toEqual([
        'Ana a changé le rôle d’un membre\u00a0: Bêta-lecteur → Lecture seule',
        'Ana a changé le rôle de Lou\u00a0: Co-auteur → Correcteur',
        'Ana a changé le rôle d’Anne\u00a0: Co-auteur → Correcteur',
        'Ana a retiré Émile du projet',
      ]);
    } else {
      expect(rows.slice(1, 3)).toEqual(['Ana changed the role of a member: Beta reader → Read only', 'Ana changed the role of Lou: Co-author → Proofreader']);
    }
  });
});
