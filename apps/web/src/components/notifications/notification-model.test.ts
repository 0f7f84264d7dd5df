import { describe, expect, it } from 'vitest';
import { describeNotification } from './notification-model';

const role = (name: string) => `<${name}>`;
const note = (type: string, data: Record<string, unknown> = {}, project_id: string | null = 'p 1') => ({ type, project_id, data: { project_title: 'Roman', ...data } });

describe('describeNotification', () => {
  it.each([
    ['a reported link with its label', note('link.reported', { link_label: 'Bêta' }), 'notifications.types.link.reported', '/p/p%201/share', { link: 'Bêta' }],
    ['a reported link without label', note('link.reported'), 'notifications.types.link.reportedNoLabel', '/p/p%201/share', {}],
    ['removed: no destination', note('member.removed'), 'notifications.types.member.removed', null, {}],
    ['a project needed but unknown', note('public_comment', {}, null), 'notifications.types.public_comment', null, {}],
    ['an invitation leads home', note('invitation', { inviter_name: 'Ana' }, null), 'notifications.types.invitation', '/', { actor: 'Ana' }],
    ['a mention in a scene', note('mention', { node_title: 'La falaise', actor: { name: 'Lou' }, actor_name: 'X' }), 'notifications.types.mention', '/p/p%201', { actor: 'Lou', node: 'La falaise' }],
    ['a mention without scene', note('mention', { actor: 'not an object', actor_name: 'Lou' }), 'notifications.types.mentionNoNode', '/p/p%201', { actor: 'Lou', node: null }],
    ['a new role', note('member.role_changed', { role: 'editor' }), 'notifications.types.member.role_changed', '/p/p%201', { role: '<editor>' }],
  ])('%s', (_, notification, key, to, values) => {
    const view = describeNotification(notification, role);
    expect([view.key, view.to]).toEqual([key, to]);
    expect(view.values).toMatchObject({ project: 'Roman', ...values });
  });
});
