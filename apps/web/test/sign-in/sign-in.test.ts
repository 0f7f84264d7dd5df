import { expect, test } from 'vitest';
import { PASSWORD, en, fr, inLibrary, open, pasteCode, register, signIn, signOut, useStage } from './harness';

const s = useStage(120_000);

async function registerAccount(email: string) {
  const page = await open(await s.context(), s.origin, '/register');
  await register(page, 'Ada Lovelace', email);
  return page;
}

test('registration follows the language chosen on the page and sends it', async () => {
  const page = await open(await s.context(), s.origin, '/register');
  await page.getByRole('heading', { name: fr('auth.register.title') }).waitFor();
  await page.getByLabel(fr('auth.fields.language')).selectOption('en');
  await page.getByRole('heading', { name: en('auth.register.title') }).waitFor();
  expect(await page.title()).toBe(`${en('auth.register.docTitle')} — Ombrail`);
  await register(page, 'Ada', 'lang@example.test', en);
  const sent = s.server.http.requestsTo('POST', '/api/v1/auth/register').at(-1)!.json as Record<string, unknown>;
  expect([sent['locale'], sent['marketing_opt_in']]).toEqual(['en', false]);
});

test('sign-out, then a wrong password keeps what was typed, then the right one opens the library', async () => {
  const page = await registerAccount('out@example.test');
  await signOut(page);
  await page.getByRole('heading', { name: fr('auth.login.title') }).waitFor();
  await signIn(page, 'out@example.test', 'not the password');
  await page.getByText(fr('api.auth.invalid_credentials')).waitFor();
  expect([await page.getByLabel(fr('auth.fields.email')).inputValue(), await page.getByLabel(fr('auth.fields.password'), { exact: true }).inputValue()])
    .toEqual(['out@example.test', 'not the password']);
  await page.getByLabel(fr('auth.fields.password'), { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: fr('auth.login.submit'), exact: true }).click();
  await inLibrary(page);
});

test('a magic link signs in once, and only in the browser that asked for it', async () => {
  await registerAccount('magic@example.test');
  const context = await s.context();
  const page = await open(context, s.origin, '/login');
  await page.getByLabel(fr('auth.fields.email')).fill('magic@example.test');
  await page.getByRole('button', { name: fr('auth.login.magic') }).click();
  await page.getByRole('heading', { name: fr('auth.magic.title') }).waitFor();
  expect(await page.getByText('magic@example.test').count()).toBe(1);
  const { link } = s.server.lastMail('magic@example.test')!;

  // Another browser: refused, and the link stays good for the one that asked.
  const elsewhere = await open(await s.context(), s.origin, link);
  await elsewhere.getByRole('heading', { name: fr('auth.magic.invalidTitle') }).waitFor();
  await page.goto(`${s.origin}/app${link}`);
  await inLibrary(page);
  const again = await open(context, s.origin, link);
  await again.getByRole('heading', { name: fr('auth.magic.invalidTitle') }).waitFor();
  expect(await again.getByRole('alert').textContent()).toBe(fr('api.auth.magic_link_invalid'));
});

test('two-factor: a wrong pasted code under the boxes, the right one, a recovery code, an expired challenge, a trusted browser', async () => {
  const email = 'second@example.test';
  await registerAccount(email);
  const { recoveryCodes } = s.server.enableTwoFactor(email);
  if (s.server.twoFactorCode(email) === '123456') s.server.advanceClock(90_000);
  const context = await s.context();
  const page = await open(context, s.origin, '/login');
  await signIn(page, email);
  await page.getByRole('heading', { name: fr('auth.twoFactor.title') }).waitFor();
  await pasteCode(page, ' 123 456 ');
  await page.getByRole('button', { name: fr('auth.twoFactor.submit') }).click();
  const under = page.locator('.om-otp + .om-error-msg');
  await under.waitFor();
  expect(await under.textContent()).toBe(fr('api.auth.two_factor_invalid'));
  expect(await page.getByRole('alert').count()).toBe(0);
  await pasteCode(page, ` ${s.server.twoFactorCode(email).replace(/(\d{3})/, '$1 ')} `);
  await page.getByLabel(fr('auth.twoFactor.trust')).check();
  await page.getByRole('button', { name: fr('auth.twoFactor.submit') }).click();
  await inLibrary(page);

  // The trusted browser skips the step after signing out.
  await signOut(page);
  await signIn(page, email);
  await inLibrary(page);

  const other = await open(await s.context(), s.origin, '/login');
  await signIn(other, email);
  await other.getByRole('button', { name: fr('auth.twoFactor.useRecovery') }).click();
  await other.getByLabel(fr('auth.twoFactor.recoveryCode')).fill(` ${recoveryCodes[0]} `);
  await other.getByRole('button', { name: fr('auth.twoFactor.submit') }).click();
  await inLibrary(other);

  const late = await open(await s.context(), s.origin, '/login');
  await signIn(late, email);
  await late.getByRole('heading', { name: fr('auth.twoFactor.title') }).waitFor();
  s.server.advanceClock(11 * 60_000);
  await pasteCode(late, s.server.twoFactorCode(email));
  await late.getByRole('button', { name: fr('auth.twoFactor.submit') }).click();
  await late.getByText(fr('api.auth.challenge_expired')).waitFor();
  await late.getByRole('link', { name: fr('auth.twoFactor.backToLogin') }).waitFor();
});

test('after a reset, the old password fails and the other browser is signed out', async () => {
  const email = 'reset@example.test';
  const other = await registerAccount(email);
  const page = await open(await s.context(), s.origin, '/forgot-password');
  await page.getByLabel(fr('auth.fields.email')).fill(email);
  await page.getByRole('button', { name: fr('auth.forgot.submit') }).click();
  await page.getByText(fr('auth.forgot.sent', { email })).waitFor();
  await page.goto(`${s.origin}/app${s.server.lastMail(email)!.link}`);
  await page.getByLabel(fr('auth.reset.password'), { exact: true }).fill('a brand new phrase');
  await page.getByRole('button', { name: fr('auth.reset.submit') }).click();
  await page.getByText(fr('auth.reset.done')).waitFor();
  await page.getByRole('link', { name: fr('auth.reset.login') }).click();
  await signIn(page, email);
  await page.getByText(fr('api.auth.invalid_credentials')).waitFor();

  await other.reload();
  await other.getByRole('heading', { name: fr('auth.login.title') }).waitFor();
  expect(new URL(other.url()).pathname).toBe('/app/login');
});
