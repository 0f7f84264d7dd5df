import { afterEach, describe, expect, it } from 'vitest';
import { AccountServer } from './account-server';
import { codeRules, profileRules } from './account-routes';
import { passwordRules, totpCode } from './sign-in';

const PASSWORD = 'correct horse battery';
const DEVICE = { platform: 'linux', name: 'Bureau', app_version: '1.0.0' };
const CSRF = { 'X-XSRF-TOKEN': 'csrf-token-1' };

const servers: AccountServer[] = [];
afterEach(async () => {
  for (const server of servers.splice(0)) await server.close();
});

interface Answer {
  status: number;
  data: any;
  error: any;
  location: string | null;
  cookies: string[];
  text: string;
}

async function send(url: string, init: RequestInit = {}): Promise<Answer> {
  const answer = await fetch(url, { redirect: 'manual', ...init });
  const text = await answer.text();
  let json: any;
  try {
    json = text ? JSON.parse(text) : undefined;
  } catch {
    json = undefined;
  }
  return { status: answer.status, data: json?.data, error: json?.error, location: answer.headers.get('Location'), cookies: answer.headers.getSetCookie(), text };
}

async function start() {
  const server = await AccountServer.start();
  servers.push(server);
  const api = (token: string | null, method: string, path: string, body?: unknown) =>
    send(`${server.url}/api/v1${path}`, {
      method,
      headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  /** A new account signed in on a device: its bearer token. */
  const register = async (email: string) =>
    (await api(null, 'POST', '/auth/register', { name: 'Ada', email, password: PASSWORD, locale: 'fr', marketing_opt_in: false, device: DEVICE })).data.token as string;
  const login = async (email: string, password = PASSWORD) => (await api(null, 'POST', '/auth/login', { email, password, remember: true, device: DEVICE })).data;
  return { server, api, register, login };
}

describe('field rules', () => {
  it.each([
    [undefined, ['required']],
    ['', ['required']],
    ['onze carac.', ['min:12']],
    ['douze carac.', []],
    ['é'.repeat(36), []],
    ['é'.repeat(37), ['max_bytes:72']],
  ])('password %j breaks %j', (password, rules) => {
    expect(passwordRules(password)).toEqual(rules);
  });

  it.each([
    [undefined, ['required']],
    ['  ', ['required']],
    ['123456', []],
    [' 123 456 ', []],
    ['12345', ['digits:6']],
    ['1234567', ['digits:6']],
    ['12345a', ['digits:6']],
    ['１２３４５６', ['digits:6']],
  ])('authenticator code %j breaks %j', (code, rules) => {
    expect(codeRules(code)).toEqual(rules);
  });

  it.each([
    [{ name: '  ' }, { name: ['required'] }],
    [{ name: 'x'.repeat(256) }, { name: ['max:255'] }],
    [{ locale: 'de' }, { locale: ['in:fr,en'] }],
    [{ timezone: 'Mars/Olympus' }, { timezone: ['timezone'] }],
    [{ name: 'Ada', locale: 'en', timezone: 'Asia/Kolkata' }, {}],
    [{}, {}],
  ])('profile change %j breaks %j', (input, rules) => {
    expect(profileRules(input)).toEqual(rules);
  });
});

describe('account settings', () => {
  it('saves the profile, refuses a bad field and changes nothing then', async () => {
    const { api, register } = await start();
    const token = await register('p@example.test');
    const saved = await api(token, 'PATCH', '/me', { name: ' Ada L. ', locale: 'en', timezone: 'America/New_York' });
    expect([saved.data.name, saved.data.locale, saved.data.timezone]).toEqual(['Ada L.', 'en', 'America/New_York']);
    const refused = await api(token, 'PATCH', '/me', { name: 'Other', timezone: 'Nowhere/Else' });
    expect([refused.status, refused.error.fields]).toEqual([422, { timezone: ['timezone'] }]);
    expect((await api(token, 'GET', '/me')).data.name).toBe('Ada L.');
  });

  it('changes the password: the current one is checked, the other sessions end, this one stays', async () => {
    const { server, api, register, login } = await start();
    const token = await register('pw@example.test');
    const other = (await login('pw@example.test')).token as string;
    const wrong = await api(token, 'PUT', '/me/password', { current_password: 'not the password', password: 'a brand new phrase' });
    expect([wrong.status, wrong.error.code]).toEqual([422, 'auth.invalid_current_password']);
    const short = await api(token, 'PUT', '/me/password', { current_password: PASSWORD, password: 'short' });
    expect(short.error.fields).toEqual({ password: ['min:12'] });
    expect((await api(token, 'PUT', '/me/password', { current_password: PASSWORD, password: 'a brand new phrase' })).status).toBe(204);
    expect([(await api(token, 'GET', '/me')).status, (await api(other, 'GET', '/me')).status]).toEqual([200, 401]);
    expect(server.sessionCount('pw@example.test')).toBe(1);
    expect((await login('pw@example.test', 'a brand new phrase')).status).toBe('authenticated');
    const journal = await api(token, 'GET', '/me/audit-logs');
    expect(journal.data.map((entry: { event: string }) => entry.event)).toEqual(['password.changed']);
  });

  it('turns the second factor on once confirmed, asks for it at the next sign-in, replaces codes and turns off with a proof', async () => {
    const { server, api, register, login } = await start();
    const email = 'tf@example.test';
    const token = await register(email);
    expect((await api(token, 'POST', '/me/two-factor', { password: 'wrong password!' })).error.code).toBe('auth.invalid_current_password');
    const setup = await api(token, 'POST', '/me/two-factor', { password: PASSWORD });
    expect(setup.data.qr_svg).toMatch(/^<svg[\s\S]*<\/svg>\s*$/);
    expect(setup.data.secret).toMatch(/^[A-Z2-7]+=*$/);
    // Not on until a code from the authenticator confirms it.
    expect((await login(email)).status).toBe('authenticated');
    const now = server.now();
    const wrongCode = totpCode(setup.data.secret, now) === '000000' ? '111111' : '000000';
    expect((await api(token, 'POST', '/me/two-factor/confirm', { code: wrongCode })).error.code).toBe('auth.two_factor_invalid');
    const confirmed = await api(token, 'POST', '/me/two-factor/confirm', { code: totpCode(setup.data.secret, now) });
    expect(confirmed.data.recovery_codes).toHaveLength(8);
    expect((await api(token, 'POST', '/me/two-factor/confirm', { code: totpCode(setup.data.secret, now) })).error.code).toBe('auth.two_factor_not_pending');
    expect((await api(token, 'GET', '/me')).data.two_factor_enabled).toBe(true);
    expect((await login(email)).status).toBe('two_factor_required');

    const renewed = await api(token, 'POST', '/me/two-factor/recovery-codes', { password: PASSWORD });
    expect(renewed.data.recovery_codes).not.toEqual(confirmed.data.recovery_codes);
    const { challenge } = await login(email);
    const old = await api(null, 'POST', '/auth/two-factor/challenge', { challenge, recovery_code: confirmed.data.recovery_codes[0], trust_device: false, device: DEVICE });
    expect(old.error.code).toBe('auth.two_factor_invalid');

    expect((await api(token, 'DELETE', '/me/two-factor', {})).error.fields).toEqual({ password: ['required'] });
    expect((await api(token, 'DELETE', '/me/two-factor', { password: PASSWORD })).status).toBe(204);
    expect((await login(email)).status).toBe('authenticated');
  });

  it('lists the open devices with this one marked, and a revoked device is signed out', async () => {
    const { api, register, login } = await start();
    const token = await register('dev@example.test');
    const other = (await login('dev@example.test')).token as string;
    const listed = (await api(token, 'GET', '/me/devices')).data as { id: string; current: boolean; platform: string; last_seen_at: string }[];
    expect(listed.map((device) => [device.current, device.platform])).toEqual([
      [true, 'linux'],
      [false, 'linux'],
    ]);
    expect(Number.isNaN(Date.parse(listed[0]!.last_seen_at))).toBe(false);
    expect((await api(token, 'DELETE', '/me/devices/unknown')).status).toBe(404);
    expect((await api(token, 'DELETE', `/me/devices/${listed[1]!.id}`)).status).toBe(204);
    expect((await api(other, 'GET', '/me')).status).toBe(401);
    expect((await api(token, 'GET', '/me/devices')).data.map((device: { id: string }) => device.id)).toEqual([listed[0]!.id]);
    // Another account's device is not this account's to revoke.
    const stranger = await register('stranger@example.test');
    expect((await api(stranger, 'DELETE', `/me/devices/${listed[0]!.id}`)).status).toBe(404);
  });
});

describe('sign-in with the stand-in provider', () => {
  /** A browser: its cookies per origin are those of the one web application's address. */
  async function browserFlow(server: AccountServer, options: { email: string; decision?: 'allow' | 'deny'; cookie?: string }) {
    const start = await send(`${server.url}/api/v1/auth/oauth/google/redirect`, { headers: options.cookie ? { cookie: options.cookie } : {} });
    expect(start.status).toBe(302);
    const binding = start.cookies.find((c) => c.startsWith('ombrail_oauth='))!.split(';')[0]!;
    const consent = new URL(start.location!);
    const page = await send(consent.href);
    expect(page.text).toContain('<form method="post">');
    const form = new URLSearchParams([...consent.searchParams.entries(), ['email', options.email], ['name', 'Grace'], ['decision', options.decision ?? 'allow']]);
    const back = await send(consent.href, { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: form });
    expect(back.status).toBe(302);
    return { callback: back.location!, binding };
  }

  async function staged() {
    const stage = await start();
    stage.server.oauth.setWebApp(`${stage.server.url}/app/`);
    return stage;
  }

  it('signs a new person in with a cookie, and the same person again into the same account', async () => {
    const { server } = await staged();
    const { callback, binding } = await browserFlow(server, { email: 'grace@example.test' });
    expect(callback.startsWith(`${server.url}/api/v1/auth/oauth/google/callback?`)).toBe(true);
    const landed = await send(callback, { headers: { cookie: binding } });
    expect(landed.location).toBe(`${server.url}/app/`);
    const session = landed.cookies.find((c) => c.startsWith('ombrail_session='))!.split(';')[0]!;
    const me = await send(`${server.url}/api/v1/me`, { headers: { cookie: session } });
    expect([me.data.email, me.data.has_password, me.data.identities]).toEqual(['grace@example.test', false, ['google']]);
    // Without a password and another provider, the provider is the last way in.
    const unlink = await send(`${server.url}/api/v1/me/identities/google`, { method: 'DELETE', headers: { cookie: session, ...CSRF } });
    expect(unlink.error.code).toBe('auth.last_login_method');

    const again = await browserFlow(server, { email: 'grace@example.test' });
    const second = await send(again.callback, { headers: { cookie: again.binding } });
    const token = second.cookies.find((c) => c.startsWith('ombrail_session='))!.split(';')[0]!;
    expect((await send(`${server.url}/api/v1/me`, { headers: { cookie: token } })).data.id).toBe(me.data.id);
  });

  it.each([
    ['another browser (no binding cookie)', { withBinding: false, decision: 'allow' as const }, 'oauth_failed'],
    ['a refusal on the consent page', { withBinding: true, decision: 'deny' as const }, 'oauth_denied'],
  ])('sends %s back to sign-in with its code', async (_name, { withBinding, decision }, code) => {
    const { server } = await staged();
    const { callback, binding } = await browserFlow(server, { email: 'x@example.test', decision });
    const landed = await send(callback, { headers: withBinding ? { cookie: binding } : {} });
    expect([landed.location, landed.cookies.some((c) => c.startsWith('ombrail_session='))]).toEqual([`${server.url}/app/login?oauth_error=${code}`, false]);
    // The state was used up: the right browser cannot come back with it either.
    if (!withBinding) expect((await send(callback, { headers: { cookie: binding } })).location).toBe(`${server.url}/app/login?oauth_error=oauth_failed`);
  });

  it('refuses a return address that is not its own, and starts nothing without a web application', async () => {
    const { server } = await staged();
    const start = await send(`${server.url}/api/v1/auth/oauth/google/redirect`);
    const consent = new URL(start.location!);
    consent.searchParams.set('redirect_uri', 'https://elsewhere.example/cb');
    expect((await send(consent.href)).status).toBe(400);
    const posted = await send(consent.href, { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: new URLSearchParams([...consent.searchParams.entries(), ['email', 'a@b.test'], ['decision', 'allow']]) });
    expect([posted.status, posted.location]).toEqual([400, null]);
    expect((await send(`${server.url}/api/v1/auth/oauth/github/redirect`)).status).toBe(404);
    const bare = await AccountServer.start();
    servers.push(bare);
    expect((await send(`${bare.url}/api/v1/auth/oauth/google/redirect`)).status).toBe(404);
  });

  it('links a provider to the signed-in account, then unlinks it', async () => {
    const { server } = await staged();
    const registered = await send(`${server.url}/api/v1/auth/register`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...CSRF },
      body: JSON.stringify({ name: 'Ada', email: 'ada@example.test', password: PASSWORD, locale: 'fr', marketing_opt_in: false }),
    });
    const session = registered.cookies.find((c) => c.startsWith('ombrail_session='))!.split(';')[0]!;
    const { callback, binding } = await browserFlow(server, { email: 'ada.other@example.test', cookie: session });
    const landed = await send(callback, { headers: { cookie: `${session}; ${binding}` } });
    expect(landed.location).toBe(`${server.url}/app/settings/account`);
    const me = () => send(`${server.url}/api/v1/me`, { headers: { cookie: session } });
    expect((await me()).data.identities).toEqual(['google']);
    expect((await send(`${server.url}/api/v1/me/identities/google`, { method: 'DELETE', headers: { cookie: session, ...CSRF } })).status).toBe(204);
    expect((await me()).data.identities).toEqual([]);
  });

  it('signs a device in with a provider token once, and refuses a token for another provider', async () => {
    const { server, api } = await staged();
    const token = server.oauth.issueIdToken('apple', 'dev@example.test');
    const wrong = await api(null, 'POST', '/auth/oauth/google/token', { id_token: token, device: DEVICE });
    expect(wrong.error.code).toBe('auth.oauth_invalid_token');
    const fresh = server.oauth.issueIdToken('apple', 'dev@example.test');
    const signed = await api(null, 'POST', '/auth/oauth/apple/token', { id_token: fresh, device: DEVICE });
    expect([signed.data.status, signed.data.user.identities, typeof signed.data.token]).toEqual(['authenticated', ['apple'], 'string']);
    expect((await api(null, 'POST', '/auth/oauth/apple/token', { id_token: fresh, device: DEVICE })).error.code).toBe('auth.oauth_invalid_token');
  });
});
