import { afterEach, describe, expect, it } from 'vitest';
import { AccountServer } from './account-server';
import { ASSET_MAX_BYTES } from './organisation-routes';

const PROJECT = '0000000000000000000000000p';
const servers: AccountServer[] = [];
afterEach(async () => {
  for (const server of servers.splice(0)) await server.close();
});

async function signedIn(email = 'a@example.org') {
  const server = servers[0] ?? (await AccountServer.start());
  if (!servers.includes(server)) servers.push(server);
  const device = { name: 'Bureau', platform: 'linux', app_version: 't' };
  const answer = await fetch(`${server.url}/api/v1/auth/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'A', email, password: 'long enough!!', locale: 'fr', device }),
  });
  const token = ((await answer.json()) as { data: { token: string } }).data.token;
  const call = (method: string, path: string, body?: BodyInit, headers: Record<string, string> = {}) =>
    fetch(`${server.url}/api/v1${path}`, { method, body, headers: { Authorization: `Bearer ${token}`, ...headers } });
  return { server, call };
}

function form(id: string, kind: string, bytes: Uint8Array, type: string) {
  const data = new FormData();
  data.append('id', id);
  data.append('kind', kind);
  data.append('file', new Blob([bytes as Uint8Array<ArrayBuffer>], { type }), 'f');
  return data;
}

const code = async (answer: Response) => [answer.status, ((await answer.json()) as { error?: { code: string } }).error?.code];

describe('project files', () => {
  it('keeps bytes and type, and refuses a taken id, an oversized file, a wrong type, a stranger', async () => {
    const { call } = await signedIn();
    await call('PUT', `/projects/${PROJECT}`, JSON.stringify({ title: 'T' }), { 'Content-Type': 'application/json' });
    const png = new Uint8Array([137, 80, 78, 71]);
    expect((await call('POST', `/projects/${PROJECT}/assets`, form('a1', 'image', png, 'image/png'))).status).toBe(200);
    const back = await call('GET', '/assets/a1');
    expect(back.headers.get('content-type')).toBe('image/png');
    expect(new Uint8Array(await back.arrayBuffer())).toEqual(png);

    expect(await code(await call('POST', `/projects/${PROJECT}/assets`, form('a1', 'image', png, 'image/png')))).toEqual([409, 'id_conflict']);
    const big = new Uint8Array(ASSET_MAX_BYTES + 1);
    expect(await code(await call('POST', `/projects/${PROJECT}/assets`, form('a2', 'other', big, 'text/plain')))).toEqual([413, 'payload_too_large']);
    expect(await code(await call('POST', `/projects/${PROJECT}/assets`, form('a3', 'pdf', png, 'image/png')))).toEqual([422, 'unsupported_type']);
    expect(await code(await call('GET', '/assets/none'))).toEqual([404, 'not_found']);

    const stranger = await signedIn('b@example.org');
    expect(await code(await stranger.call('GET', '/assets/a1'))).toEqual([404, 'not_found']);
    expect(await code(await stranger.call('POST', `/projects/${PROJECT}/assets`, form('a4', 'image', png, 'image/png')))).toEqual([404, 'not_found']);
  });
});

describe('web captures', () => {
  it.each([
    ['file:///etc/passwd'],
    ['javascript:alert(1)'],
    ['http://127.0.0.1/'],
    ['http://[::1]/'],
    ['http://10.0.0.2/'],
    ['http://localhost:8080/'],
  ])('refuse %s', async (url) => {
    const { server, call } = await signedIn();
    await call('PUT', `/projects/${PROJECT}`, JSON.stringify({ title: 'T' }), { 'Content-Type': 'application/json' });
    server.organisation.setPages({ [url]: { title: 'never' } });
    const answer = await call('POST', `/projects/${PROJECT}/web-captures`, JSON.stringify({ url, asset_id: 'w1' }), { 'Content-Type': 'application/json' });
    expect(await code(answer)).toEqual([422, 'url_not_allowed']);
    expect(server.organisation.asset('w1')).toBeUndefined();
  });
});

describe('writing statistics', () => {
  it('refuses a malformed day whole', async () => {
    const { call } = await signedIn();
    const put = (days: unknown[]) => call('PUT', '/me/writing-stats', JSON.stringify({ days }), { 'Content-Type': 'application/json' });
    const good = { day: '2026-01-02', project_id: null, words: 3, seconds: 4 };
    expect((await put([good, { ...good, day: 'yesterday' }])).status).toBe(422);
    expect((await put([good, { ...good, words: -1 }])).status).toBe(422);
    const sums = await call('GET', '/me/writing-stats?from=2026-01-01&to=2026-01-31');
    expect(((await sums.json()) as { data: unknown[] }).data).toEqual([]);
  });
});
