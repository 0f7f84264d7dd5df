import { ApiError, type ApiClient, type LoginResult, type User } from '@ombrail/api-client';
import { createTranslator } from '@ombrail/i18n';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createMemoryHistory } from '@tanstack/react-router';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { App, createAppContext } from '../../App';
import { createLocaleStore } from '../../lib/locale';
import { browserServices } from '../../lib/services';
import { LAST_USER_KEY, keepLastUser, rememberLastUser } from '../../lib/session';
import { countdownText } from './frame';

const { t } = createTranslator('en');
const user: User = {
  id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true, locale: 'en', timezone: 'Europe/Paris',
  role: 'user', has_password: true, two_factor_enabled: false, identities: [], created_at: '2026-01-01T00:00:00Z',
};
const signedIn: LoginResult = { status: 'authenticated', user };
const nobody = () => Promise.reject(new ApiError({ status: 401, code: 'unauthenticated' }));

const routers: ReturnType<typeof createAppContext>['router'][] = [];

function start(path: string, api: Partial<ApiClient>) {
  const client = { me: nobody, ...api } as ApiClient;
  const history = createMemoryHistory({ initialEntries: [`/app${path}`] });
  const context = createAppContext(client, history);
  routers.push(context.router);
  const locale = createLocaleStore('en');
  render(<App services={browserServices(client, [])} locale={locale} queryClient={context.queryClient} router={context.router} start={context.start} />);
  return { ...context, locale };
}

const heading = (name: string) => screen.findByRole('heading', { name });
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const click = (name: string) => fireEvent.click(screen.getByRole('button', { name }));

afterEach(async () => {
  keepLastUser(true);
  vi.useRealTimers();
  // A navigation still loading when a test ends would offer its pending screen once the document is gone.
  await vi.waitFor(() => expect(routers.map((router) => router.state.status)).not.toContain('pending'));
  routers.length = 0;
  cleanup();
  localStorage.clear();
});

describe('sign-in page', () => {
  test.each([
    ['//x', '/'],
    ['https://x', '/'],
    ['/a\\b', '/'],
    ['/p/p1', '/p/p1'],
  ])('after a sign-in with redirect %s, goes to %s', async (redirect, landing) => {
    const login = vi.fn(async () => signedIn);
    const { router } = start(`/login?redirect=${encodeURIComponent(redirect)}`, { login });
    await heading(t('auth.login.title'));
    type(t('auth.fields.email'), 'ada@example.test');
    type(t('auth.fields.password'), ' secret ');
    click(t('auth.login.submit'));
    await vi.waitFor(() => expect(router.state.location.pathname).toBe(landing));
    expect(login).toHaveBeenCalledWith({ email: 'ada@example.test', password: ' secret ', remember: true });
  });

  test.each([
    [true, true],
    [false, false],
  ])('"stay signed in" %s keeps the account for offline starts: %s', async (remember, kept) => {
    const login = vi.fn(async () => signedIn);
    const { router } = start('/login', { login });
    await heading(t('auth.login.title'));
    rememberLastUser(user);
    if (!remember) fireEvent.click(screen.getByLabelText(t('auth.login.remember')));
    click(t('auth.login.submit'));
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/'));
    expect(login).toHaveBeenCalledWith({ email: '', password: '', remember });
    expect(localStorage.getItem(LAST_USER_KEY) !== null).toBe(kept);
  });

  test.each([
    ['oauth_denied', 'api.oauth_denied'],
    ['auth.oauth_identity_conflict', 'api.auth.oauth_identity_conflict'],
    // Its text waits for a number of seconds: it would not render from the address.
    ['too_many_requests', 'api.oauth_failed'],
    ['validation_failed', 'api.oauth_failed'],
    ['made_up', 'api.oauth_failed'],
  ])('oauth_error %s shows %s', async (code, key) => {
    start(`/login?oauth_error=${encodeURIComponent(code)}`, {});
    await heading(t('auth.login.title'));
    expect(screen.getByRole('alert').textContent).toBe(t(key));
  });

  test('a blank address asks for one without sending; a refused password keeps what was typed', async () => {
    const requestMagicLink = vi.fn(async () => undefined);
    const login = vi.fn(() => Promise.reject(new ApiError({ status: 422, code: 'auth.invalid_credentials' })));
    start('/login', { login, requestMagicLink });
    await heading(t('auth.login.title'));
    type(t('auth.fields.email'), '   ');
    click(t('auth.login.magic'));
    expect(await screen.findByText(t('api.fields.email.required'))).toBeTruthy();
    expect(requestMagicLink).not.toHaveBeenCalled();

    type(t('auth.fields.email'), 'ada@example.test');
    type(t('auth.fields.password'), 'wrong one');
    click(t('auth.login.submit'));
    expect((await screen.findByRole('alert')).textContent).toBe(t('api.auth.invalid_credentials'));
    expect([(screen.getByLabelText(t('auth.fields.email')) as HTMLInputElement).value, (screen.getByLabelText(t('auth.fields.password')) as HTMLInputElement).value])
      .toEqual(['ada@example.test', 'wrong one']);
  });
});

test('registration sends the language chosen on the page, which switches at once', async () => {
  const register = vi.fn(async () => signedIn);
  const { locale } = start('/register', { register });
  await heading(t('auth.register.title'));
  fireEvent.change(screen.getByLabelText(t('auth.fields.language')), { target: { value: 'fr' } });
  const fr = createTranslator('fr').t;
  await heading(fr('auth.register.title'));
  expect(locale.get()).toBe('fr');
  type(fr('auth.fields.name'), 'Ada');
  click(fr('auth.register.submit'));
  await vi.waitFor(() => expect(register).toHaveBeenCalledWith({ name: 'Ada', email: '', password: '', locale: 'fr', marketing_opt_in: false }));
});

test('the resend countdown reads the wall clock, and a refusal to wait 90 s reads 1:30', async () => {
  const requestMagicLink = vi
    .fn<ApiClient['requestMagicLink']>()
    .mockResolvedValueOnce(undefined)
    .mockRejectedValueOnce(new ApiError({ status: 429, code: 'too_many_requests', retryAfter: 90 }));
  start('/login', { requestMagicLink });
  await heading(t('auth.login.title'));
  type(t('auth.fields.email'), 'ada@example.test');
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
  click(t('auth.login.magic'));
  await heading(t('auth.magic.title'));
  expect(requestMagicLink).toHaveBeenCalledWith({ email: 'ada@example.test' });
  const resend = () => screen.getByRole('button', { name: /^Resend/ }) as HTMLButtonElement;
  expect([resend().textContent, resend().disabled]).toEqual([t('auth.magic.resendIn', { time: '1:00' }), true]);
  await act(async () => vi.advanceTimersByTime(1000));
  expect(resend().textContent).toBe(t('auth.magic.resendIn', { time: '0:59' }));
  await act(async () => vi.advanceTimersByTime(59_000));
  expect([resend().textContent, resend().disabled]).toEqual([t('auth.magic.resend'), false]);
  fireEvent.click(resend());
  await vi.waitFor(() => expect(resend().textContent).toBe(t('auth.magic.resendIn', { time: '1:30' })));
  expect(screen.getByRole('alert').textContent).toBe(t('api.too_many_requests', { seconds: 90 }));
});

test.each([
  [0, '0:00'],
  [0.2, '0:01'],
  [59, '0:59'],
  [90, '1:30'],
  [600, '10:00'],
])('%s seconds read %s', (seconds, text) => expect(countdownText(seconds)).toBe(text));

describe('magic link consumption', () => {
  test('a page mounted twice for one token calls the server once', async () => {
    const consumeMagicLink = vi.fn(async () => signedIn);
    start('/auth/magic?token=once', { consumeMagicLink });
    await heading(t('auth.magic.consuming'));
    cleanup();
    const { router } = start('/auth/magic?token=once', { consumeMagicLink });
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/'));
    expect(consumeMagicLink).toHaveBeenCalledTimes(1);
  });

  test.each([
    ['', undefined],
    ['?token=used', new ApiError({ status: 422, code: 'auth.magic_link_invalid' })],
  ])('"%s" shows the invalid-link screen', async (search, error) => {
    const consumeMagicLink = vi.fn(() => Promise.reject(error));
    start(`/auth/magic${search}`, { consumeMagicLink });
    await heading(t('auth.magic.invalidTitle'));
    expect(screen.getByRole('alert').textContent).toBe(t('api.auth.magic_link_invalid'));
    expect(consumeMagicLink).toHaveBeenCalledTimes(error ? 1 : 0);
  });
});

describe('two-factor step', () => {
  test('a recovery code is sent trimmed; a wrong one shows under the field', async () => {
    const twoFactorChallenge = vi.fn(() => Promise.reject(new ApiError({ status: 422, code: 'auth.two_factor_invalid' })));
    start('/auth/two-factor?challenge=c1', { twoFactorChallenge });
    await heading(t('auth.twoFactor.title'));
    click(t('auth.twoFactor.useRecovery'));
    type(t('auth.twoFactor.recoveryCode'), ' ab12-cd34 ');
    click(t('auth.twoFactor.submit'));
    await vi.waitFor(() => expect(twoFactorChallenge).toHaveBeenCalledWith({ challenge: 'c1', recovery_code: 'ab12-cd34', trust_device: false }));
    const field = screen.getByLabelText(t('auth.twoFactor.recoveryCode'));
    await vi.waitFor(() => expect(field.getAttribute('aria-invalid')).toBe('true'));
    expect(screen.getByText(t('api.auth.two_factor_invalid'))).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  test('an expired challenge turns the page into the expired screen, keeping the return path', async () => {
    const twoFactorChallenge = vi.fn(() => Promise.reject(new ApiError({ status: 422, code: 'auth.challenge_expired' })));
    start('/auth/two-factor?challenge=c1&redirect=%2Fp%2Fp1', { twoFactorChallenge });
    await heading(t('auth.twoFactor.title'));
    fireEvent.paste(screen.getByLabelText(t('ui.otpInput.digit', { n: 1 })), { clipboardData: { getData: () => ' 123 456 ' } });
    click(t('auth.twoFactor.submit'));
    await screen.findByText(t('api.auth.challenge_expired'));
    expect(twoFactorChallenge).toHaveBeenCalledWith({ challenge: 'c1', code: '123456', trust_device: false });
    const back = screen.getByRole('link', { name: t('auth.twoFactor.backToLogin') }) as HTMLAnchorElement;
    expect(new URL(back.href, 'http://page.test').searchParams.get('redirect')).toBe('/p/p1');
  });
});

test('a new password closes the session here too', async () => {
  const resetPassword = vi.fn(async () => undefined);
  const { queryClient } = start('/reset-password?token=tk&email=ada%40example.test', { resetPassword, me: async () => user });
  await heading(t('auth.reset.title'));
  type(t('auth.reset.password'), 'a brand new phrase');
  click(t('auth.reset.submit'));
  await screen.findByText(t('auth.reset.done'));
  expect(resetPassword).toHaveBeenCalledWith({ token: 'tk', email: 'ada@example.test', password: 'a brand new phrase' });
  expect(queryClient.getQueryData(['me'])).toBeNull();
});
