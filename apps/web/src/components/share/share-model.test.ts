import { ApiError } from '@ombrail/api-client';
import { describe, expect, it } from 'vitest';
import { typingNames } from '../../lib/collab';
import { activeLink, expiryDate, isEmail, isVaultRefusal, linkExpired, memberStatus } from './share-model';

const entry = (id: string, name: string, typing: boolean, docName: string | null) => ({ user: { id, name }, typing, docName });

describe('typingNames', () => {
  const entries = [
    entry('a', 'Anne', true, 'doc:d1'),
    entry('b', 'Bruno', false, 'doc:d2'),
    entry('c', 'Chloé', true, 'doc:d2'),
    entry('a', 'Anne M.', true, 'doc:d2'),
  ];

  it.each([
    [undefined, ['Anne M.', 'Chloé']],
    ['doc:d2', ['Chloé', 'Anne M.']],
    ['doc:d1', ['Anne']],
    ['doc:d3', []],
  ])('on %s', (docName, names) => {
    expect(typingNames(entries, docName)).toEqual(names);
  });
});

describe('memberStatus', () => {
  const seen = '2026-03-01T10:00:00.000Z';
  it.each([
    ['typing on one of two devices', [entry('m', 'M', false, null), entry('m', 'M', true, 'doc:d1')], seen, { kind: 'typing' }],
    ['present, not typing', [entry('m', 'M', false, null)], seen, { kind: 'online' }],
    ['absent, seen before', [entry('x', 'X', true, null)], seen, { kind: 'seen', at: Date.parse(seen) }],
    ['absent, never seen', [], null, { kind: 'never' }],
    ['absent, a date that does not parse', [], 'yesterday', { kind: 'never' }],
  ])('%s', (_label, entries, lastSeen, status) => {
    expect(memberStatus({ user_id: 'm', last_seen_at: lastSeen }, entries)).toEqual(status);
  });
});

describe('expiryDate', () => {
  it.each([
    ['never', Date.UTC(2026, 2, 1, 12), null],
    ['7', Date.UTC(2026, 2, 1, 12), '2026-03-08T12:00:00.000Z'],
    // Europe changes its clocks on 29 March 2026: the expiry stays at the same UTC time.
    ['7', Date.UTC(2026, 2, 25, 12), '2026-04-01T12:00:00.000Z'],
    ['30', Date.UTC(2026, 2, 15, 23, 30), '2026-04-14T23:30:00.000Z'],
  ] as const)('%s days from %d', (choice, now, expected) => {
    expect(expiryDate(choice, now)).toBe(expected);
  });
});

describe('isEmail', () => {
  it.each([
    ['camille@example.com', true],
    ['  camille@example.com  ', true],
    ['c.d+e@mail.example.org', true],
    ['camille@example', false],
    ['camille example@x.org', false],
    ['@example.com', false],
    ['camille@@example.com', false],
    ['camille@example.', false],
    ['', false],
  ])('%j → %s', (value, expected) => {
    expect(isEmail(value)).toBe(expected);
  });
});

describe('activeLink', () => {
  const link = (id: string, revoked: boolean, extra: object = {}) => ({ id, revoked_at: revoked ? '2026-01-01T00:00:00Z' : null, ...extra });
  it.each([
    ['loading', undefined, undefined],
    ['none', [], undefined],
    ['every link revoked', [link('a', true), link('b', true)], undefined],
    ['the newest not revoked', [link('a', true), link('b', false), link('c', false)], 'b'],
    // A suspended or expired link is still the one offered: its owner reinstates or revokes it.
    ['suspended', [link('s', false, { suspended_at: '2026-01-02T00:00:00Z' })], 's'],
    ['expired', [link('e', false, { expires_at: '2020-01-01T00:00:00Z' })], 'e'],
  ])('%s', (_label, links, expected) => {
    expect(activeLink(links)?.id).toBe(expected);
  });
});

describe('linkExpired', () => {
  const now = Date.parse('2026-01-01T12:00:00Z');
  it.each([
    ['no expiry', null, false],
    ['later the same day', '2026-01-01T12:00:01Z', false],
    ['at this very time', '2026-01-01T12:00:00Z', true],
    ['a day ago', '2025-12-31T12:00:00Z', true],
    ['an unreadable date', 'bientôt', false],
  ])('%s', (_label, expiresAt, expected) => {
    expect(linkExpired({ expires_at: expiresAt }, now)).toBe(expected);
  });
});

describe('isVaultRefusal', () => {
  it.each([
    [new ApiError({ status: 409, code: 'project_encrypted' }), true],
    [new ApiError({ status: 403, code: 'forbidden' }), false],
    [{ code: 'project_encrypted' }, false],
    [new Error('project_encrypted'), false],
    [undefined, false],
  ])('%o → %s', (error, expected) => {
    expect(isVaultRefusal(error)).toBe(expected);
  });
});
