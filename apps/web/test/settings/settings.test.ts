import type { BrowserContext, Page } from 'playwright-core';
import { beforeAll, expect, test } from 'vitest';
import { PASSWORD, WINDOW_SIZES, en, expectFits, fr, inLibrary, open, register, signIn, signOut, useStage } from '../sign-in/harness';

const s = useStage(180_000);
beforeAll(() => {
  // The provider sends browsers back to the web application the test serves.
  s.server.oauth.setWebApp(`${s.origin}/app`);
});

/** The stand-in provider's consent page: who the person is there, and the choice. */
async function consent(page: Page, email: string, decision: 'Allow' | 'Deny' = 'Allow') {
  await page.getByRole('heading', { name: 'Stand-in google' }).waitFor();
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Name').fill('Grace Hopper');
  await page.getByRole('button', { name: decision }).click();
}

async function registered(email: string): Promise<{ context: BrowserContext; page: Page }> {
  const context = await s.context();
  const page = await open(context, s.origin, '/register');
  await register(page, 'Ada Lovelace', email);
  return { context, page };
}

const dialog = (page: Page) => page.getByRole('dialog');
const bodies = (path: string) => s.server.http.requestsTo(path.startsWith('PUT') ? 'PUT' : 'POST', `/api/v1${path.split(' ')[1]}`).map((r) => r.json);

test('a provider account: «Set» a first password alone, turn on the second factor, whose codes close only by their button, then asked at the next sign-in', async () => {
  const email = 'grace@example.test';
  const context = await s.context();
  const page = await open(context, s.origin, '/login');
  await page.getByRole('button', { name: fr('auth.social.google') }).click();
  await consent(page, email);
  await inLibrary(page);

  await page.goto(`${s.origin}/app/settings/security`);
  await page.getByRole('heading', { level: 1, name: fr('ui.settingsLayout.sections.security') }).waitFor();
  await page.getByText(fr('settings.security.passwordNone')).waitFor();

  // Second factor without a password: the code is asked for at opening, once.
  await page.getByRole('button', { name: fr('settings.security.enable') }).click();
  await dialog(page).getByAltText(fr('settings.security.setup.qr')).waitFor();
  expect(bodies('POST /me/two-factor')).toEqual([{}]);
  await dialog(page).getByLabel(fr('ui.otpInput.digit', { n: 1 })).focus();
  await page.keyboard.type(s.server.twoFactorCode(email));
  await dialog(page).getByRole('button', { name: fr('settings.security.setup.confirm') }).click();
  await dialog(page).getByRole('heading', { name: fr('settings.security.setup.codesTitle') }).waitFor();
  expect(await dialog(page).getByRole('region', { name: fr('settings.security.setup.codesLabel') }).getByRole('listitem').count()).toBe(8);
  await page.keyboard.press('Escape');
  await page.mouse.click(5, 5);
  expect([await dialog(page).count(), await dialog(page).getByRole('button', { name: fr('common.close') }).count()]).toEqual([1, 0]);
  await dialog(page).getByRole('button', { name: fr('settings.security.setup.done') }).click();
  await dialog(page).waitFor({ state: 'detached' });
  await page.getByText(fr('settings.security.twoFactorOn')).waitFor();

  // No current password to give: the dialog sends the new one alone.
  await page.getByRole('button', { name: fr('settings.security.define'), exact: true }).click();
  expect(await dialog(page).getByLabel(fr('settings.security.passwordModal.current')).count()).toBe(0);
  await dialog(page).getByLabel(fr('settings.security.passwordModal.new'), { exact: true }).fill(PASSWORD);
  await dialog(page).getByRole('button', { name: fr('settings.security.passwordModal.submit') }).click();
  await page.getByText(fr('settings.security.passwordModal.done')).waitFor();
  expect(bodies('PUT /me/password')).toEqual([{ password: PASSWORD }]);
  await page.getByRole('button', { name: fr('settings.security.edit'), exact: true }).waitFor();

  // The next sign-in, by password now, asks for the code.
  await page.goto(`${s.origin}/app/`);
  await signOut(page);
  await signIn(page, email);
  await page.getByRole('heading', { name: fr('auth.twoFactor.title') }).waitFor();
}, 120_000);

test('a wrong current password shows under its field and the dialog keeps what was typed', async () => {
  const { page } = await registered('wrong@example.test');
  await page.goto(`${s.origin}/app/settings/security`);
  await page.getByRole('button', { name: fr('settings.security.edit'), exact: true }).click();
  await dialog(page).getByLabel(fr('settings.security.passwordModal.current'), { exact: true }).fill('not my password');
  await dialog(page).getByLabel(fr('settings.security.passwordModal.new'), { exact: true }).fill('a brand new phrase');
  await dialog(page).getByRole('button', { name: fr('settings.security.passwordModal.submit') }).click();
  const field = dialog(page).getByLabel(fr('settings.security.passwordModal.current'), { exact: true });
  await page.getByText(fr('api.auth.invalid_current_password')).waitFor();
  expect(await field.getAttribute('aria-invalid')).toBe('true');
  expect(await dialog(page).getByRole('alert').count()).toBe(0);
  expect(await field.inputValue()).toBe('not my password');
}, 60_000);

test('a signed-out device leaves the list before the list is read again, and is signed out at its next request', async () => {
  const email = 'devices@example.test';
  const { page } = await registered(email);
  const other = await open(await s.context(), s.origin, '/login');
  await signIn(other, email);
  await inLibrary(other);

  await page.goto(`${s.origin}/app/settings/security`);
  const signOutOther = page.getByRole('button', { name: fr('settings.security.signOutDevice', { name: 'Navigateur' }) });
  await signOutOther.waitFor();
  expect(await page.getByText(fr('settings.security.current'), { exact: true }).count()).toBe(1);
  const reread = s.server.gate('GET', '/me/devices');
  await signOutOther.click();
  await reread.arrived;
  await signOutOther.waitFor({ state: 'detached' });
  reread.release();

  // Its next request finds no session: to sign-in, and back here after.
  await other.goto(`${s.origin}/app/settings/security`);
  await other.getByRole('heading', { name: fr('auth.login.title') }).waitFor();
  expect(new URL(other.url()).searchParams.get('redirect')).toBe('/settings/security');
}, 90_000);

test('linking and unlinking the stand-in provider from the account page', async () => {
  const { page } = await registered('linker@example.test');
  await page.goto(`${s.origin}/app/settings/account`);
  const google = fr('common.providers.google');
  await page.getByRole('button', { name: fr('settings.account.linkProvider', { provider: google }) }).click();
  await consent(page, 'linker.elsewhere@example.test');
  await page.getByRole('button', { name: fr('settings.account.unlinkProvider', { provider: google }) }).click();
  await page.getByText(fr('settings.account.unlinked', { provider: google })).waitFor();
  await page.getByRole('button', { name: fr('settings.account.linkProvider', { provider: google }) }).waitFor();
  expect(s.server.http.requestsTo('DELETE', '/api/v1/me/identities/google')).toHaveLength(1);
}, 60_000);

test('a change of language re-renders the page in the other language once the server answered', async () => {
  const { page } = await registered('lang@example.test');
  await page.goto(`${s.origin}/app/settings/account`);
  await page.getByRole('heading', { level: 1, name: fr('ui.settingsLayout.sections.account') }).waitFor();
  // The English texts arrive on demand: until they do, the page stays in French, never showing a key.
  await page.evaluate(() => {
    const shown: string[] = [];
    Object.assign(window, { keysShown: shown });
    const isKey = (text: string) => /^[a-z]+(\.[a-zA-Z0-9]+){2,}$/.test(text.trim());
    new MutationObserver((changes) => {
      for (const change of changes) {
        const nodes = change.type === 'characterData' ? [change.target] : [...change.addedNodes];
        for (const node of nodes) {
          const texts = node instanceof Element ? [...node.querySelectorAll('*')].map((e) => e.textContent ?? '').concat(node.textContent ?? '') : [node.textContent ?? ''];
          shown.push(...texts.filter(isKey));
        }
      }
    }).observe(document.body, { childList: true, characterData: true, subtree: true });
  });
  await page.getByLabel(fr('settings.account.language')).selectOption('en');
  await page.getByRole('button', { name: fr('settings.account.save') }).click();
  await page.getByRole('heading', { level: 1, name: en('ui.settingsLayout.sections.account') }).waitFor();
  await page.getByText(en('settings.account.saved')).waitFor();
  expect(await page.evaluate(() => (window as unknown as { keysShown: string[] }).keysShown)).toEqual([]);
  expect(await page.title()).toBe(`${en('ui.settingsLayout.sections.account')} — Ombrail`);
  expect(await page.getByRole('navigation', { name: en('ui.settingsLayout.label') }).getByRole('link').allTextContents()).toEqual(
    ['account', 'prefs', 'sync', 'security'].map((id) => en(`ui.settingsLayout.sections.${id}`)),
  );
}, 60_000);

test('the settings pages never scroll as a whole and pass nothing beyond the right edge, at 1,440×900 and 1,024×700', async () => {
  const { context, page } = await registered('layout@example.test');
  for (const { width, height } of WINDOW_SIZES) {
    await page.setViewportSize({ width, height });
    for (const [path, title] of [
      ['/settings/account', 'account'],
      ['/settings/security', 'security'],
    ] as const) {
      await page.goto(`${s.origin}/app${path}`);
      await page.getByRole('heading', { level: 1, name: fr(`ui.settingsLayout.sections.${title}`) }).waitFor();
      await page.getByRole('navigation', { name: fr('ui.settingsLayout.label') }).waitFor();
      if (title === 'security') await page.getByText(fr('settings.security.thisSession')).waitFor();
      await expectFits(page, `${path} at ${width}×${height}`);
      // The rail leads out of the settings: no dead end.
      expect(await page.getByRole('navigation', { name: fr('ui.rail.label') }).getByRole('link', { name: fr('ui.rail.library'), exact: true }).count()).toBe(1);
      if (process.env['OMBRAIL_SCREENSHOTS']) await page.screenshot({ path: `${process.env['OMBRAIL_SCREENSHOTS']}/settings-${title}-${width}.png` });
    }
  }
  await context.close();
}, 90_000);
