import { describe, expect, it } from 'vitest';
import { COLLAB_ROLES, ROLE_MATRIX, can, canEditStructure, canPushDoc, roleFromUi, roleToUi, textModeFor, type CollabAction } from './roles';

// One row per action, one column per role: owner, coauthor, editor, beta_reader, viewer.
const TABLE: [CollabAction, string][] = [
  ['read', 'yyyyy'],
  ['push.project', 'yyy..'],
  ['push.doc', 'yyy..'],
  ['push.comments', 'yyyy.'],
  ['comments.moderate', 'yy...'],
  ['changes.review', 'yy...'],
  ['edit.direct', 'yy...'],
  ['manage', 'yy...'],
  ['members.manage', 'y....'],
  ['links.manage', 'y....'],
  ['activity.read', 'yyy..'],
  ['presence', 'yyyyy'],
  ['leave', '.yyyy'],
  ['delete', 'y....'],
];

describe('rights', () => {
  it('covers the fourteen actions', () => {
    expect(Object.keys(ROLE_MATRIX).sort()).toEqual(TABLE.map(([action]) => action).sort());
  });

  it.each(TABLE)('%s is %s', (action, row) => {
    expect(COLLAB_ROLES.map((role) => (can(role, action) ? 'y' : '.')).join('')).toBe(row);
    expect(can(null, action)).toBe(false);
    expect(can(undefined, action)).toBe(false);
  });

  it('refuses an unknown action and an unknown role', () => {
    expect(can('owner', 'toString' as CollabAction)).toBe(false);
    expect(can('admin' as never, 'read')).toBe(false);
  });

  const id = '0123456789abcdefghjkmnpqrs';
  it.each([
    ['beta_reader', `comments:${id}`, true],
    ['beta_reader', `doc:${id}`, false],
    ['editor', `project:${id}`, true],
    ['owner', `doc:${id.toUpperCase()}`, false],
    ['owner', `doc:${id.slice(1)}`, false],
    ['owner', `assets:${id}`, false],
    [null, `comments:${id}`, false],
  ] as const)('canPushDoc(%s, %s) is %s', (role, name, allowed) => {
    expect(canPushDoc(role, name)).toBe(allowed);
  });

  it('derives the text mode and the design-system names', () => {
    expect([...COLLAB_ROLES, null].map(textModeFor)).toEqual(['direct', 'direct', 'tracked', 'comment', 'read', 'read']);
    expect([...COLLAB_ROLES, null].map(canEditStructure)).toEqual([true, true, false, false, false, false]);
    expect(COLLAB_ROLES.map(roleToUi)).toEqual([null, 'coauthor', 'proofreader', 'beta', 'readonly']);
    expect(['proofreader', 'owner', 'constructor', 'beta'].map(roleFromUi)).toEqual(['editor', null, null, 'beta_reader']);
  });
});
