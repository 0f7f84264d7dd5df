import { TestServer, failure, ok, withEtag } from '@ombrail/test-server';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { type ApiClient, type ApiClientOptions, createApiClient, mayCarryToken } from './client';
import { ApiError, isApiError } from './errors';

let server: TestServer;

beforeAll(async () => {
  server = await TestServer.start();
});
afterAll(async () => {
  await server.close();
});
beforeEach(() => server.reset());

function tokenClient(extra: ApiClientOptions = {}) {
  return createApiClient({ baseUrl: server.url, locale: 'fr', auth: { kind: 'token', getToken: () => 'tok' }, ...extra });
}

/** A browser-like cookie jar over node's fetch, for cookie mode. */
function cookieClient() {
  const jar = new Map<string, string>();
  const fetchWithCookies: typeof fetch = async (input, init) => {
    const headers = new Headers(init?.headers);
    if (jar.size > 0) headers.set('Cookie', [...jar].map(([k, v]) => `${k}=${v}`).join('; '));
    const answer = await fetch(input, { ...init, headers });
    for (const cookie of answer.headers.getSetCookie()) {
      const [pair] = cookie.split(';');
      const [name, value] = pair!.split('=');
      jar.set(name!.trim(), value ?? '');
    }
    return answer;
  };
  const client = createApiClient({
    baseUrl: server.url,
    fetch: fetchWithCookies,
    cookies: () => [...jar].map(([k, v]) => `${k}=${v}`).join('; '),
  });
  return { client, jar };
}

async function failureOf(promise: Promise<unknown>): Promise<ApiError> {
  try {
    await promise;
  } catch (error) {
    if (isApiError(error)) return error;
    throw error;
  }
  throw new Error('expected a failure');
}

type Call = (client: ApiClient) => Promise<unknown>;
// [call, method, path, query, body (undefined: none)]
const ENDPOINTS: [Call, string, string, [string, string][], unknown][] = [
  [(c) => c.me(), 'GET', '/api/v1/me', [], undefined],
  [(c) => c.updateMe({ name: 'Zoé' }), 'PATCH', '/api/v1/me', [], { name: 'Zoé' }],
  [(c) => c.changePassword({ password: 'p' }), 'PUT', '/api/v1/me/password', [], { password: 'p' }],
  [(c) => c.logout(), 'POST', '/api/v1/auth/logout', [], {}],
  [(c) => c.forgotPassword('a@b.c'), 'POST', '/api/v1/auth/password/forgot', [], { email: 'a@b.c' }],
  [(c) => c.unlinkIdentity('google'), 'DELETE', '/api/v1/me/identities/google', [], undefined],
  [(c) => c.enableTwoFactor(), 'POST', '/api/v1/me/two-factor', [], {}],
  [(c) => c.disableTwoFactor({ code: '123456' }), 'DELETE', '/api/v1/me/two-factor', [], { code: '123456' }],
  [(c) => c.revokeDevice('d/1'), 'DELETE', '/api/v1/me/devices/d%2F1', [], undefined],
  [(c) => c.updateCurrentDevice(42), 'PATCH', '/api/v1/me/devices/current', [], { storage_bytes: 42 }],
  [(c) => c.deleteProject('p 1'), 'DELETE', '/api/v1/projects/p%201', [], undefined],
  [(c) => c.putProject('p1', { archived: true }), 'PUT', '/api/v1/projects/p1', [], { archived: true }],
  [
    (c) => c.syncPull('p1', 7, { snapAfter: null }),
    'GET',
    '/api/v1/sync/pull',
    [
      ['project', 'p1'],
      ['since', '7'],
    ],
    undefined,
  ],
  [
    (c) => c.syncPull('p1', 7, { limit: 5, snapAfter: 'doc:x' }),
    'GET',
    '/api/v1/sync/pull',
    [
      ['project', 'p1'],
      ['since', '7'],
      ['limit', '5'],
      ['snap_after', 'doc:x'],
    ],
    undefined,
  ],
  [(c) => c.listVersions('p1', 'doc:a'), 'GET', '/api/v1/projects/p1/versions', [['doc', 'doc:a']], undefined],
  [(c) => c.resolveConflict('c1', 'merged'), 'PATCH', '/api/v1/conflicts/c1', [], { status: 'resolved', resolution: 'merged' }],
  [(c) => c.getWritingStats('2026-01-01', '2026-01-31'), 'GET', '/api/v1/me/writing-stats', [['from', '2026-01-01'], ['to', '2026-01-31']], undefined],
  [(c) => c.leaveProject('p1'), 'POST', '/api/v1/projects/p1/leave', [], {}],
  [(c) => c.acceptInvitation('t?k'), 'POST', '/api/v1/invitations/t%3Fk/accept', [], {}],
  [(c) => c.updateMemberRole('p1', 'u1', 'editor'), 'PATCH', '/api/v1/projects/p1/members/u1', [], { role: 'editor' }],
  [(c) => c.notifications(), 'GET', '/api/v1/me/notifications', [], undefined],
  [(c) => c.notifications({ unread: true, before: 'n9' }), 'GET', '/api/v1/me/notifications', [['unread', '1'], ['before', 'n9']], undefined],
  [(c) => c.activity('p1', { limit: 20 }), 'GET', '/api/v1/projects/p1/activity', [['limit', '20']], undefined],
  [
    (c) => c.postPublicComment('tok', { name: 'A', text: 'B', quote: '', scene_id: 's', block_index: 0 }),
    'POST',
    '/api/v1/public/read/tok/comments',
    [],
    { website: '', name: 'A', text: 'B', quote: '', scene_id: 's', block_index: 0 },
  ],
  [(c) => c.reportLink('tok', { reason: 'spam', website: 'x' }), 'POST', '/api/v1/public/read/tok/report', [], { website: 'x', reason: 'spam' }],
  [(c) => c.markNotificationsRead({ all: true }), 'POST', '/api/v1/me/notifications/read', [], { all: true }],
  [(c) => c.register({ name: 'A', email: 'a@b.c', password: 'p', locale: 'fr', marketing_opt_in: false }), 'POST', '/api/v1/auth/register', [], { name: 'A', email: 'a@b.c', password: 'p', locale: 'fr', marketing_opt_in: false }],
  [(c) => c.login({ email: 'a@b.c', password: 'p', remember: true, device: { platform: 'linux', name: 'pc', app_version: '0.1.0' } }), 'POST', '/api/v1/auth/login', [], { email: 'a@b.c', password: 'p', remember: true, device: { platform: 'linux', name: 'pc', app_version: '0.1.0' } }],
  [(c) => c.resendVerification(), 'POST', '/api/v1/auth/email/resend', [], {}],
  [(c) => c.resetPassword({ token: 't', email: 'e', password: 'p' }), 'POST', '/api/v1/auth/password/reset', [], { token: 't', email: 'e', password: 'p' }],
  [(c) => c.requestMagicLink({ email: 'e', binding: 'b' }), 'POST', '/api/v1/auth/magic-link', [], { email: 'e', binding: 'b' }],
  [(c) => c.consumeMagicLink({ token: 't' }), 'POST', '/api/v1/auth/magic-link/consume', [], { token: 't' }],
  [(c) => c.oauthToken('apple', { id_token: 'x' }), 'POST', '/api/v1/auth/oauth/apple/token', [], { id_token: 'x' }],
  [(c) => c.twoFactorChallenge({ challenge: 'ch', code: '1', trust_device: true }), 'POST', '/api/v1/auth/two-factor/challenge', [], { challenge: 'ch', code: '1', trust_device: true }],
  [(c) => c.enableTwoFactor('pw'), 'POST', '/api/v1/me/two-factor', [], { password: 'pw' }],
  [(c) => c.confirmTwoFactor('123456'), 'POST', '/api/v1/me/two-factor/confirm', [], { code: '123456' }],
  [(c) => c.regenerateRecoveryCodes({ password: 'pw' }), 'POST', '/api/v1/me/two-factor/recovery-codes', [], { password: 'pw' }],
  [(c) => c.devices(), 'GET', '/api/v1/me/devices', [], undefined],
  [(c) => c.auditLogs(), 'GET', '/api/v1/me/audit-logs', [], undefined],
  [(c) => c.syncPush({ project_id: 'p', docs: [{ name: 'doc:a', updates: [{ id: 'o1', data: 'AA==', hlc: 'h' }] }] }), 'POST', '/api/v1/sync/push', [], { project_id: 'p', docs: [{ name: 'doc:a', updates: [{ id: 'o1', data: 'AA==', hlc: 'h' }] }] }],
  [(c) => c.syncSnapshot({ project_id: 'p', name: 'doc:a', data: 'AA==', seq: 3, hlc: null }), 'POST', '/api/v1/sync/snapshot', [], { project_id: 'p', name: 'doc:a', data: 'AA==', seq: 3, hlc: null }],
  [(c) => c.createVersion('p1', { id: 'v', doc_name: 'doc:a', kind: 'named', label: 'L', words: 3, snapshot: 'AA==', taken_at: 't' }), 'POST', '/api/v1/projects/p1/versions', [], { id: 'v', doc_name: 'doc:a', kind: 'named', label: 'L', words: 3, snapshot: 'AA==', taken_at: 't' }],
  [(c) => c.getVersion('v1'), 'GET', '/api/v1/versions/v1', [], undefined],
  [(c) => c.deleteVersion('v1'), 'DELETE', '/api/v1/versions/v1', [], undefined],
  [(c) => c.createConflict('p1', { id: 'c', doc_name: 'doc:a', block: 1, local: 'l', remote: 'r', remote_device_name: null }), 'POST', '/api/v1/projects/p1/conflicts', [], { id: 'c', doc_name: 'doc:a', block: 1, local: 'l', remote: 'r', remote_device_name: null }],
  [(c) => c.listConflicts('p1', 'open'), 'GET', '/api/v1/projects/p1/conflicts', [['status', 'open']], undefined],
  [(c) => c.listAssets('p1'), 'GET', '/api/v1/projects/p1/assets', [], undefined],
  [(c) => c.deleteAsset('a1'), 'DELETE', '/api/v1/assets/a1', [], undefined],
  [(c) => c.captureWeb('p1', { url: 'https://x.org', asset_id: 'a' }), 'POST', '/api/v1/projects/p1/web-captures', [], { url: 'https://x.org', asset_id: 'a' }],
  [(c) => c.putWritingStats([{ day: '2026-01-01', project_id: null, words: 5, seconds: 60 }]), 'PUT', '/api/v1/me/writing-stats', [], { days: [{ day: '2026-01-01', project_id: null, words: 5, seconds: 60 }] }],
  [(c) => c.listMembers('p1'), 'GET', '/api/v1/projects/p1/members', [], undefined],
  [(c) => c.removeMember('p1', 'u1'), 'DELETE', '/api/v1/projects/p1/members/u1', [], undefined],
  [(c) => c.createInvitation('p1', { email: 'e', role: 'viewer' }), 'POST', '/api/v1/projects/p1/invitations', [], { email: 'e', role: 'viewer' }],
  [(c) => c.listInvitations('p1'), 'GET', '/api/v1/projects/p1/invitations', [], undefined],
  [(c) => c.revokeInvitation('i1'), 'DELETE', '/api/v1/invitations/i1', [], undefined],
  [(c) => c.resendInvitation('i1'), 'POST', '/api/v1/invitations/i1/resend', [], {}],
  [(c) => c.previewInvitation('tok'), 'GET', '/api/v1/invitations/tok', [], undefined],
  [(c) => c.heartbeat('p1', { doc_name: null, awareness: null, typing: false }), 'POST', '/api/v1/projects/p1/presence', [], { doc_name: null, awareness: null, typing: false }],
  [(c) => c.presence('p1'), 'GET', '/api/v1/projects/p1/presence', [], undefined],
  [(c) => c.createReadLink('p1', { allow_comments: true }), 'POST', '/api/v1/projects/p1/read-links', [], { allow_comments: true }],
  [(c) => c.listReadLinks('p1'), 'GET', '/api/v1/projects/p1/read-links', [], undefined],
  [(c) => c.updateReadLink('r1', { allow_comments: false }), 'PATCH', '/api/v1/read-links/r1', [], { allow_comments: false }],
  [(c) => c.revokeReadLink('r1'), 'DELETE', '/api/v1/read-links/r1', [], undefined],
  [(c) => c.reinstateReadLink('r1'), 'POST', '/api/v1/read-links/r1/reinstate', [], {}],
  [(c) => c.publishEdition('p1', { scenes: [] }), 'PUT', '/api/v1/projects/p1/edition', [], { scenes: [] }],
  [(c) => c.listPublicComments('p1', 'open'), 'GET', '/api/v1/projects/p1/public-comments', [['status', 'open']], undefined],
  [(c) => c.updatePublicComment('m1', 'resolved'), 'PATCH', '/api/v1/public-comments/m1', [], { status: 'resolved' }],
  [(c) => c.deletePublicComment('m1'), 'DELETE', '/api/v1/public-comments/m1', [], undefined],
  [(c) => c.publicRead('tok'), 'GET', '/api/v1/public/read/tok', [], undefined],
  [(c) => c.publicComments('tok'), 'GET', '/api/v1/public/read/tok/comments', [], undefined],
  [(c) => c.notifyMentions('p1', { doc_name: 'comments:a', thread_id: 't', message_id: 'm', user_ids: ['u'], node_title: null }), 'POST', '/api/v1/projects/p1/mentions', [], { doc_name: 'comments:a', thread_id: 't', message_id: 'm', user_ids: ['u'], node_title: null }],
  [(c) => c.notificationPrefs(), 'GET', '/api/v1/me/notification-prefs', [], undefined],
  [(c) => c.updateNotificationPrefs({ mention: false }), 'PATCH', '/api/v1/me/notification-prefs', [], { mention: false }],
];

describe('endpoints', () => {
  it.each(ENDPOINTS.map((row, i) => [i, ...row] as const))('#%i %s', async (_i, call, method, path, query, body) => {
    server.on(method, path, ok(null));
    await call(tokenClient());
    const [request] = server.requests;
    expect(request?.method).toBe(method);
    expect(request?.path).toBe(path);
    expect(request?.query).toEqual(query);
    if (body === undefined) expect(request?.rawBody.length).toBe(0);
    else expect(request?.json).toEqual(body);
  });

  it('builds the provider redirect address without a request', () => {
    expect(tokenClient({ baseUrl: 'https://api.example.org/' }).oauthRedirectUrl('google')).toBe(
      'https://api.example.org/api/v1/auth/oauth/google/redirect',
    );
    expect(createApiClient().oauthRedirectUrl('apple')).toBe('/api/v1/auth/oauth/apple/redirect');
  });

  it('sends the token mode headers and no cookies', async () => {
    server.on('GET', '/api/v1/me', ok({ id: 'u1' }));
    expect(await tokenClient().me()).toEqual({ id: 'u1' });
    const headers = server.requests[0]!.headers;
    expect(headers.authorization).toBe('Bearer tok');
    expect(headers['accept-language']).toBe('fr');
    expect(headers['x-requested-with']).toBe('XMLHttpRequest');
    expect(headers.accept).toBe('application/json');
    expect(headers.cookie).toBeUndefined();
    expect(server.requestsTo('GET', '/sanctum/csrf-cookie')).toHaveLength(0);
  });

  it('leaves Authorization out when there is no token, and trims the base URL', async () => {
    server.on('POST', '/api/v1/auth/logout', ok(null));
    await tokenClient({ baseUrl: `${server.url}//`, auth: { kind: 'token', getToken: async () => null } }).logout();
    expect(server.requests[0]!.path).toBe('/api/v1/auth/logout');
    expect(server.requests[0]!.headers.authorization).toBeUndefined();
  });

  it('uploads a multipart form and downloads raw bytes', async () => {
    server.on('POST', '/api/v1/projects/p1/assets', ok({ id: 'a1', name: 'n.pdf', mime: 'application/pdf', size: 3 }));
    server.on('GET', '/api/v1/assets/a1', { status: 200, headers: { 'Content-Type': 'application/pdf' }, body: Buffer.from([1, 2, 3]) });
    const client = tokenClient();
    await client.uploadAsset('p1', { id: 'a1', kind: 'pdf', name: 'n.pdf', file: new Blob([new Uint8Array([9, 8, 7])]) });
    const parts = server.requests[0]!.parts;
    expect(parts.map((p) => p.name)).toEqual(['id', 'kind', 'file']);
    expect(parts[2]!.filename).toBe('n.pdf');
    expect([...parts[2]!.data]).toEqual([9, 8, 7]);
    expect(server.requests[0]!.headers['content-type']).toMatch(/^multipart\/form-data; boundary=/);
    const download = await client.downloadAsset('a1');
    expect([...download.bytes]).toEqual([1, 2, 3]);
    expect(download.contentType).toBe('application/pdf');
  });

  it('answers null for an unpublished edition', async () => {
    server.on('GET', '/api/v1/projects/p1/edition', { status: 200, body: '' });
    expect(await tokenClient().editionInfo('p1')).toBeNull();
  });

  it('keeps the ETag: 304 answers null, a missing ETag fails', async () => {
    server.on('GET', '/api/v1/sync/status', (request) => withEtag(request, '"v1"', { projects: [] }));
    const client = tokenClient();
    const first = await client.syncStatus();
    expect(first).toEqual({ etag: '"v1"', status: { projects: [] } });
    expect(server.requests[0]!.headers['if-none-match']).toBeUndefined();
    expect(await client.syncStatus(first!.etag)).toBeNull();
    expect(server.requests[1]!.headers['if-none-match']).toBe('"v1"');

    server.on('GET', '/api/v1/sync/status', ok({ projects: [] }));
    const error = await failureOf(client.syncStatus());
    expect([error.status, error.code]).toEqual([200, 'missing_etag']);
  });
});

describe('failures', () => {
  it.each([
    ['507 without envelope', { status: 507 }, 507, 'quota_exceeded'],
    ['HTML 500', { status: 500, headers: { 'Content-Type': 'text/html' }, body: '<h1>oops</h1>' }, 500, 'server_error'],
    ['401', { status: 401 }, 401, 'unauthenticated'],
    ['server code passes through', failure(401, { code: 'auth.invalid_credentials' }), 401, 'auth.invalid_credentials'],
    ['418 default', { status: 418 }, 418, 'server_error'],
  ])('%s', async (_name, answer, status, code) => {
    server.on('GET', '/api/v1/me', answer);
    const error = await failureOf(tokenClient().me());
    expect(error).toBeInstanceOf(ApiError);
    expect(error.name).toBe('ApiError');
    expect([error.status, error.code, error.message]).toEqual([status, code, code]);
  });

  it('reads fields, retry delays and the document name', async () => {
    const client = tokenClient();
    server.once('GET', '/api/v1/me', failure(422, { code: 'validation_failed', fields: { password: 'min:12', email: ['required', 'email'] } }));
    expect((await failureOf(client.me())).fields).toEqual({ password: ['min:12'], email: ['required', 'email'] });

    server.once('GET', '/api/v1/me', { status: 429, headers: { 'Retry-After': '30' } });
    expect((await failureOf(client.me())).retryAfter).toBe(30);

    server.once('GET', '/api/v1/me', failure(429, { code: 'too_many_requests', retry_after: -5 }, { headers: { 'Retry-After': '30' } }));
    expect((await failureOf(client.me())).retryAfter).toBeUndefined();

    server.once('POST', '/api/v1/sync/push', failure(422, { code: 'update_too_large', name: 'comments:x' }));
    const push = await failureOf(client.syncPush({ project_id: 'p', docs: [] }));
    expect([push.code, push.docName]).toEqual(['update_too_large', 'comments:x']);
  });

  it('turns a dropped connection into status 0', async () => {
    server.on('GET', '/api/v1/me', { drop: true });
    const error = await failureOf(tokenClient().me());
    expect([error.status, error.code]).toEqual([0, 'network_error']);
    expect(error.cause).toBeDefined();
  });

  it('turns a body cut short into status 0, and keeps the status of a failure', async () => {
    const broken = (status: number) => {
      const body = new ReadableStream<Uint8Array>({
        start(controller) {
          controller.enqueue(new TextEncoder().encode('{"da'));
          controller.error(new TypeError('terminated'));
        },
      });
      return new Response(body, { status, headers: { ETag: '"e"' } });
    };
    for (const call of [(c: ApiClient) => c.me(), (c: ApiClient) => c.syncStatus(), (c: ApiClient) => c.downloadAsset('a')]) {
      const error = await failureOf(call(tokenClient({ fetch: async () => broken(200) })));
      expect([error.status, error.code]).toEqual([0, 'network_error']);
    }
    const error = await failureOf(tokenClient({ fetch: async () => broken(503) }).me());
    expect([error.status, error.code]).toEqual([503, 'server_error']);
  });

  it('fails 419 at once in token mode', async () => {
    server.on('POST', '/api/v1/auth/logout', { status: 419 });
    expect((await failureOf(tokenClient().logout())).code).toBe('csrf_mismatch');
    expect(server.requestsTo('GET', '/sanctum/csrf-cookie')).toHaveLength(0);
  });
});

describe('cookie mode', () => {
  it('fetches the CSRF cookie once for concurrent writes, never for reads', async () => {
    server.on('POST', '/api/v1/auth/logout', ok(null));
    server.on('GET', '/api/v1/me', ok({ id: 'u' }));
    const { client } = cookieClient();
    await client.me();
    expect(server.requestsTo('GET', '/sanctum/csrf-cookie')).toHaveLength(0);
    await Promise.all([client.logout(), client.logout()]);
    expect(server.requestsTo('GET', '/sanctum/csrf-cookie')).toHaveLength(1);
    const posts = server.requestsTo('POST', '/api/v1/auth/logout');
    expect(posts.map((r) => r.headers['x-xsrf-token'])).toEqual(['csrf-token-1', 'csrf-token-1']);
    expect(posts[0]!.headers.authorization).toBeUndefined();
  });

  it('answers 419 with one new cookie and one resend', async () => {
    const { client, jar } = cookieClient();
    jar.set('XSRF-TOKEN', 'stale');
    server.once('POST', '/api/v1/auth/logout', { status: 419 });
    server.on('POST', '/api/v1/auth/logout', ok(null));
    server.csrfToken = 'fresh token';
    await client.logout();
    const posts = server.requestsTo('POST', '/api/v1/auth/logout');
    expect(posts.map((r) => r.headers['x-xsrf-token'])).toEqual(['stale', 'fresh token']);
    expect(server.requestsTo('GET', '/sanctum/csrf-cookie')).toHaveLength(1);

    server.reset();
    server.on('POST', '/api/v1/auth/logout', { status: 419 });
    expect((await failureOf(client.logout())).code).toBe('csrf_mismatch');
    expect(server.requestsTo('POST', '/api/v1/auth/logout')).toHaveLength(2);
  });

  it('shares one new cookie between writes refused together', async () => {
    const { client, jar } = cookieClient();
    jar.set('XSRF-TOKEN', 'stale');
    server.once('POST', '/api/v1/auth/logout', { status: 419 });
    server.once('POST', '/api/v1/auth/logout', { status: 419 });
    server.on('POST', '/api/v1/auth/logout', ok(null));
    server.csrfToken = 'fresh';
    await Promise.all([client.logout(), client.logout()]);
    expect(server.requestsTo('GET', '/sanctum/csrf-cookie')).toHaveLength(1);
    const tokens = server.requestsTo('POST', '/api/v1/auth/logout').map((r) => String(r.headers['x-xsrf-token']));
    expect(tokens.sort()).toEqual(['fresh', 'fresh', 'stale', 'stale']);
  });

  it('forgets a failed cookie fetch so the next write tries again', async () => {
    const { client } = cookieClient();
    server.once('GET', '/sanctum/csrf-cookie', { status: 503 });
    server.on('POST', '/api/v1/auth/logout', ok(null));
    expect((await failureOf(client.logout())).status).toBe(503);
    await client.logout();
    expect(server.requestsTo('GET', '/sanctum/csrf-cookie')).toHaveLength(2);
  });
});

describe('mayCarryToken', () => {
  it.each([
    ['https://api.example.org/api/v1/me', true],
    ['http://127.0.0.1:8080/api/v1/me', true],
    ['http://localhost/api', true],
    ['http://[::1]:9/api', true],
    ['http://api.example.org/api/v1/me', false],
    ['http://127.0.0.1.example.org/', false],
    ['ftp://127.0.0.1/', false],
  ])('%s', (url, expected) => {
    expect(mayCarryToken(url)).toBe(expected);
  });

  it('keeps the token off a plain-http remote server', async () => {
    const seen: Headers[] = [];
    const client = createApiClient({
      baseUrl: 'http://api.example.org',
      auth: { kind: 'token', getToken: () => 'secret' },
      fetch: async (_url, init) => {
        seen.push(new Headers(init?.headers));
        return new Response('{"data":1}', { status: 200 });
      },
    });
    expect(await client.me()).toBe(1);
    expect(seen[0]!.get('Authorization')).toBeNull();
  });
});
