import { afterEach, describe, expect, it } from 'vitest';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { AccountServer } from './account-server';
import { sha256 } from './sign-in';

const PASSWORD = 'correct horse battery';
const DEVICE = { platform: 'linux', name: 'Bureau', app_version: '1.0.0' };
const CSRF = { 'X-XSRF-TOKEN': 'csrf-token-1' };

const servers: AccountServer[] = [];
afterEach(async () => {
  for (const server of servers.splice(0)) await server.close();
});

async function start(options: Parameters<typeof AccountServer.start>[0] = {}) {
  const server = await AccountServer.start(options);
  servers.push(server);
  const call = async (path: string, body?: unknown, headers: Record<string, string> = {}) => {
    const answer = await fetch(`${server.url}/api/v1${path}`, {
      method: body === undefined ? 'GET' : 'POST',
      headers: { 'Content-Type': 'application/json', ...headers },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await answer.text();
    const json = text ? JSON.parse(text) : undefined;
    return { status: answer.status, cookies: answer.headers.getSetCookie(), data: json?.data, error: json?.error, retryAfter: answer.headers.get('Retry-After') };
  };
  const register = (email = 'ada@example.test', device: object | null = DEVICE) =>
    call('/auth/register', { name: 'Ada', email, password: PASSWORD, locale: 'en', marketing_opt_in: false, ...(device ? { device } : {}) }, device ? {} : CSRF);
  return { server, call, register };
}

const cookieValue = (cookies: string[], name: string) => cookies.find((c) => c.startsWith(`${name}=`))?.split(';')[0];

describe('registration and password sign-in', () => {
  it.each([
    ['a blank name', { name: ' ' }, { name: ['required'] }],
    ['an address without a domain', { email: 'ada@' }, { email: ['email'] }],
    ['an address already used', { email: 'taken@example.test' }, { email: ['unique'] }],
    ['11 characters', { password: 'abcdefghijk' }, { password: ['min:12'] }],
    ['73 bytes', { password: 'é'.repeat(37) }, { password: ['max_bytes:72'] }],
    ['the locale de', { locale: 'de' }, { locale: ['in:fr,en'] }],
  ])('refuses a registration with %s', async (_, change, fields) => {
    const { call, register } = await start();
    await register('taken@example.test');
    const answer = await call('/auth/register', { name: 'Ada', email: 'new@example.test', password: PASSWORD, locale: 'fr', device: DEVICE, ...change });
    expect([answer.status, answer.error]).toEqual([422, { code: 'validation_failed', fields }]);
  });

  it('gives a device a bearer token and a browser an HttpOnly cookie lasting only when remembered', async () => {
    const { call, register } = await start();
    const device = await register();
    expect([device.data.token, device.data.user.locale, device.cookies]).toEqual([expect.stringMatching(/^[0-9a-f]{64}$/), 'en', []]);
    expect((await call('/me', undefined, { Authorization: `Bearer ${device.data.token}` })).status).toBe(200);

    const login = (remember: boolean) => call('/auth/login', { email: 'ada@example.test', password: PASSWORD, remember }, CSRF);
    const kept = await login(true);
    const brief = await login(false);
    expect(kept.data).toEqual({ status: 'authenticated', user: expect.objectContaining({ email: 'ada@example.test' }) });
    expect(kept.cookies[0]).toMatch(/^ombrail_session=.+; HttpOnly; .*Max-Age=2592000$/);
    expect(brief.cookies[0]).toMatch(/HttpOnly/);
    expect(brief.cookies[0]).not.toMatch(/Max-Age/);

    const cookie = { Cookie: cookieValue(kept.cookies, 'ombrail_session')! };
    expect((await call('/me', undefined, cookie)).status).toBe(200);
    // Another program on the same host left a cookie that is not percent-encoded.
    expect((await call('/me', undefined, { Cookie: `other=100%; ${cookie.Cookie}` })).status).toBe(200);
    // A change riding on the cookie alone, as a forged form would send it.
    expect((await call('/auth/logout', {}, cookie)).status).toBe(419);
    expect((await call('/auth/logout', {}, { ...cookie, Origin: 'http://evil.example' })).status).toBe(419);
    expect((await call('/auth/login', { email: 'ada@example.test', password: PASSWORD })).status).toBe(419);
    expect((await call('/auth/logout', {}, { ...cookie, ...CSRF })).status).toBe(204);
    expect((await call('/me', undefined, cookie)).status).toBe(401);
  });

  it('refuses a wrong password, then every attempt for a minute after five', async () => {
    const { server, call, register } = await start();
    await register();
    const attempt = (password: string) => call('/auth/login', { email: 'ada@example.test', password, remember: true, device: DEVICE });
    expect((await attempt('')).error).toEqual({ code: 'validation_failed', fields: { password: ['required'] } });
    for (let i = 0; i < 5; i += 1) expect((await attempt('wrong password!')).error.code).toBe('auth.invalid_credentials');
    const refused = await attempt('wrong password!');
    expect([refused.status, refused.retryAfter]).toEqual([429, '60']);
    expect((await attempt(PASSWORD)).status).toBe(429);
    server.advanceClock(61_000);
    expect((await attempt(PASSWORD)).data.status).toBe('authenticated');
  });
});

describe('second factor', () => {
  async function withTwoFactor() {
    const setup = await start();
    await setup.register();
    const { recoveryCodes } = setup.server.enableTwoFactor('ada@example.test');
    const login = (device: object = DEVICE) => setup.call('/auth/login', { email: 'ada@example.test', password: PASSWORD, remember: true, device });
    const answer = (challenge: string, input: object) => setup.call('/auth/two-factor/challenge', { challenge, trust_device: false, ...input }, CSRF);
    return { ...setup, recoveryCodes, login, answer };
  }

  it('answers the sign-in that asked, device included, with a code or a single-use recovery code', async () => {
    const { server, login, answer, recoveryCodes } = await withTwoFactor();
    const first = await login();
    expect(first.data).toEqual({ status: 'two_factor_required', challenge: expect.any(String) });
    const wrong = String((Number(server.twoFactorCode('ada@example.test')) + 500_000) % 1_000_000).padStart(6, '0');
    expect((await answer(first.data.challenge, { code: wrong })).error.code).toBe('auth.two_factor_invalid');
    const passed = await answer(first.data.challenge, { code: server.twoFactorCode('ada@example.test') });
    expect([passed.data.token, passed.cookies]).toEqual([expect.any(String), []]);

    const second = await login();
    expect((await answer(second.data.challenge, { recovery_code: ` ${recoveryCodes[0]!.toUpperCase()} ` })).data.token).toEqual(expect.any(String));
    const third = await login();
    expect((await answer(third.data.challenge, { recovery_code: recoveryCodes[0] })).error.code).toBe('auth.two_factor_invalid');
  });

  it('lets a challenge expire, and a trusted device skip the step for 30 days', async () => {
    const { server, login, answer } = await withTwoFactor();
    const stale = await login();
    server.advanceClock(11 * 60_000);
    expect((await answer(stale.data.challenge, { code: server.twoFactorCode('ada@example.test') })).error.code).toBe('auth.challenge_expired');

    const fresh = await login();
    const trusted = await answer(fresh.data.challenge, { code: server.twoFactorCode('ada@example.test'), trust_device: true });
    const trustedToken = trusted.data.trusted_device_token as string;
    expect((await login({ ...DEVICE, trusted_token: trustedToken })).data.status).toBe('authenticated');
    expect((await login({ ...DEVICE, trusted_token: 'forged' })).data.status).toBe('two_factor_required');
    server.advanceClock(30 * 86_400_000);
    expect((await login({ ...DEVICE, trusted_token: trustedToken })).data.status).toBe('two_factor_required');
  });
});

describe('magic links', () => {
  it('opens once, within 15 minutes, only where it was asked for', async () => {
    const { server, call, register } = await start();
    await register();
    const ask = () => call('/auth/magic-link', { email: 'ada@example.test', device: DEVICE, binding: 'b'.repeat(43) });
    const consume = (token: string, binding: string) => call('/auth/magic-link/consume', { token, device: DEVICE, binding });

    expect((await ask()).status).toBe(204);
    const mail = server.lastMail('ada@example.test')!;
    expect(mail.token).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(mail.link).toBe(`ombrail://auth/magic?token=${mail.token}`);
    // Another device's binding is refused without using the link up.
    expect((await consume(mail.token, 'c'.repeat(43))).error.code).toBe('auth.magic_link_invalid');
    expect((await call('/auth/magic-link/consume', { token: mail.token }, CSRF)).error.code).toBe('auth.magic_link_invalid');
    expect((await consume(mail.token, 'b'.repeat(43))).data.token).toEqual(expect.any(String));
    expect((await consume(mail.token, 'b'.repeat(43))).error.code).toBe('auth.magic_link_invalid');

    const again = await ask();
    expect([again.status, Number(again.retryAfter)]).toEqual([429, 60]);
    server.advanceClock(60_000);
    await ask();
    server.advanceClock(15 * 60_000);
    expect((await consume(server.lastMail('ada@example.test')!.token, 'b'.repeat(43))).error.code).toBe('auth.magic_link_invalid');
  });

  it('binds a browser link to an HttpOnly cookie; unknown addresses get the same answer and no mail', async () => {
    const { server, call, register } = await start();
    await register();
    const asked = await call('/auth/magic-link', { email: 'ada@example.test' }, CSRF);
    expect(asked.cookies[0]).toMatch(/^ombrail_magic=[A-Za-z0-9_-]{43}; Path=\/; HttpOnly/);
    expect((await call('/auth/magic-link', { email: 'nobody@example.test' }, CSRF)).status).toBe(204);
    expect(server.lastMail('nobody@example.test')).toBeUndefined();
    const { token, link } = server.lastMail('ada@example.test')!;
    expect(link).toBe(`/auth/magic?token=${token}`);
    expect((await call('/auth/magic-link/consume', { token }, CSRF)).error.code).toBe('auth.magic_link_invalid');
    const binding = { ...CSRF, Cookie: cookieValue(asked.cookies, 'ombrail_magic')! };
    expect((await call('/auth/magic-link/consume', { token }, binding)).cookies[0]).toMatch(/^ombrail_session=/);
  });
});

describe('address verification', () => {
  it('starts unverified; a resend goes out once a minute, 429 with Retry-After in between; the knob marks the address', async () => {
    const { server, call, register } = await start();
    const auth = { Authorization: `Bearer ${(await register()).data.token}` };
    const me = async () => (await call('/me', undefined, auth)).data.email_verified;
    const resend = () => call('/auth/email/resend', {}, auth);
    expect(await me()).toBe(false);

    expect((await resend()).status).toBe(204);
    server.advanceClock(20_000);
    const refused = await resend();
    expect([refused.status, refused.error, refused.retryAfter]).toEqual([429, { code: 'too_many_requests', retry_after: 40 }, '40']);
    server.advanceClock(40_000);
    expect((await resend()).status).toBe(204);
    expect((await call('/auth/email/resend', {}, CSRF)).status).toBe(401);

    server.setEmailVerified('ada@example.test', true);
    expect(await me()).toBe(true);
    server.setEmailVerified('ada@example.test', false);
    expect(await me()).toBe(false);
  });

  it('verifies new addresses at once when told to, and keeps accounts stored before the flag existed verified', async () => {
    const { register } = await start({ verifyOnRegistration: true });
    expect((await register()).data.user.email_verified).toBe(true);

    const folder = mkdtempSync(join(tmpdir(), 'ombrail-verify-'));
    try {
      const stored = { users: [{ id: 'u1', name: 'Old', email: 'old@example.test', salt: 's', passwordHash: '00' }], sessions: { [sha256('t1')]: { userId: 'u1', deviceId: 'd1' } } };
      writeFileSync(join(folder, 'account-server.json'), JSON.stringify(stored));
      const { call } = await start({ folder });
      expect((await call('/me', undefined, { Authorization: 'Bearer t1' })).data.email_verified).toBe(true);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe('password reset', () => {
  it('sets the new password and closes every session of the account', async () => {
    const { server, call, register } = await start();
    const first = await register();
    await call('/auth/login', { email: 'ada@example.test', password: PASSWORD, remember: true }, CSRF);
    expect(server.sessionCount('ada@example.test')).toBe(2);
    expect((await call('/auth/password/forgot', { email: 'ada@example.test' }, CSRF)).status).toBe(204);
    const { token, link } = server.lastMail('ada@example.test')!;
    expect(link).toBe(`/reset-password?token=${token}&email=ada%40example.test`);

    const reset = (input: object) => call('/auth/password/reset', { token, email: 'ada@example.test', password: 'a brand new phrase', ...input }, CSRF);
    expect((await reset({ password: 'short' })).error.fields).toEqual({ password: ['min:12'] });
    expect((await reset({ token: 'x'.repeat(43) })).error.code).toBe('auth.invalid_reset_token');
    expect((await reset({})).status).toBe(204);
    expect((await reset({})).error.code).toBe('auth.invalid_reset_token');
    expect(server.sessionCount('ada@example.test')).toBe(0);
    expect((await call('/me', undefined, { Authorization: `Bearer ${first.data.token}` })).status).toBe(401);
    const login = (password: string) => call('/auth/login', { email: 'ada@example.test', password, device: DEVICE });
    expect((await login(PASSWORD)).error.code).toBe('auth.invalid_credentials');
    expect((await login('a brand new phrase')).data.status).toBe('authenticated');
  });
});
