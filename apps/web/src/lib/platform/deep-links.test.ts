// @vitest-environment happy-dom
import { afterEach, expect, test } from 'vitest';
import { flush, installFakeBridge, type FakeBridge } from '../../../test/fake-bridge';
import { createDeepLinkChannel, inviteDeepLink, parseDeepLink } from './deep-links';
import type { DeepLink } from './types';

const TOKEN16 = 'abcdefghijklmn_-';

test.each<[string, unknown, DeepLink | null]>([
  ['open with a final slash', 'ombrail://open/abc/', { kind: 'open', projectId: 'abc' }],
  ['open with a node', 'ombrail://open/abc/n1', { kind: 'open', projectId: 'abc', nodeId: 'n1' }],
  ['open with a node and a final slash', 'ombrail://open/abc/n1/', { kind: 'open', projectId: 'abc', nodeId: 'n1' }],
  ['the scheme in capitals', 'OMBRAIL://open/abc', null],
  ['a fragment', 'ombrail://open/abc#x', null],
  ['a percent-encoded blank', 'ombrail://open/a%20b', null],
  ['a third id', 'ombrail://open/a/b/c', null],
  ['a magic token of 16 characters', `ombrail://auth/magic?token=${TOKEN16}`, { kind: 'magic', token: TOKEN16 }],
  ['a magic path with a slash', `ombrail://auth/magic/?token=${TOKEN16}`, { kind: 'magic', token: TOKEN16 }],
  ['a token of 15 characters', `ombrail://auth/magic?token=${TOKEN16.slice(1)}`, null],
  ['an extra parameter', `ombrail://auth/magic?token=${TOKEN16}&x=1`, null],
  ['an invitation', `ombrail://invite?token=${TOKEN16}`, { kind: 'invite', token: TOKEN16 }],
  ['user information', `ombrail://me@invite?token=${TOKEN16}`, null],
  ['a port', 'ombrail://open:80/abc', null],
  ['2,049 characters', `ombrail://open/abc/${'/'.repeat(2049 - 19)}`, null],
  ['not a text', 42, null],
])('%s', (_, raw, link) => {
  expect(parseDeepLink(raw)).toEqual(link);
});

test('tokens of up to 256 characters and ids of up to 64 are read', () => {
  const [token, id] = ['t'.repeat(256), 'i'.repeat(64)];
  expect(parseDeepLink(`ombrail://invite?token=${token}`)).toEqual({ kind: 'invite', token });
  expect(parseDeepLink(`ombrail://invite?token=${token}t`)).toBeNull();
  expect(parseDeepLink(`ombrail://open/${id}/${id}`)).toEqual({ kind: 'open', projectId: id, nodeId: id });
  expect(parseDeepLink(`ombrail://open/${id}i`)).toBeNull();
});

test('an invitation link is built from its token and reads back', () => {
  expect(parseDeepLink(inviteDeepLink(TOKEN16))).toEqual({ kind: 'invite', token: TOKEN16 });
});

let bridge: FakeBridge;
afterEach(() => bridge?.remove());

test('the starting link reaches the first subscriber once; later links reach every subscriber', async () => {
  bridge = installFakeBridge((cmd) =>
    cmd === 'plugin:deep-link|get_current' ? ['ombrail://open/p1', 'https://elsewhere', 'ombrail://open/p2/n'] : null,
  );
  const onDeepLink = createDeepLinkChannel();
  await flush();
  const first: DeepLink[] = [];
  const second: DeepLink[] = [];
  onDeepLink((link) => first.push(link));
  onDeepLink((link) => second.push(link));
  expect(first).toEqual([
    { kind: 'open', projectId: 'p1' },
    { kind: 'open', projectId: 'p2', nodeId: 'n' },
  ]);
  expect(second).toEqual([]);
  bridge.emit('deep-link', 'ombrail://open/p3');
  bridge.emit('deep-link', 'ombrail://open/../etc');
  expect(first.at(-1)).toEqual({ kind: 'open', projectId: 'p3' });
  expect(second).toEqual([{ kind: 'open', projectId: 'p3' }]);
});
