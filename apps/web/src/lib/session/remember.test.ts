import type { ApiClient, LoginResult, User } from '@ombrail/api-client';
import { expect, test, vi } from 'vitest';
import type { SecretStore } from '../platform';
import { withDeviceAuth } from './device-auth';
import { TOKEN_KEY, createTokenStore } from './token-store';

const user = { id: 'u1' } as User;

function setup(secondFactor: boolean) {
  const values = new Map<string, string>([[TOKEN_KEY, 'earlier session']]);
  const secrets: SecretStore = {
    get: async (key) => values.get(key) ?? null,
    set: async (key, value) => void values.set(key, value),
    delete: async (key) => void values.delete(key),
  };
  const tokens = createTokenStore(secrets);
  const signedIn: LoginResult = { status: 'authenticated', user, token: 'issued' } as LoginResult;
  const client = {
    login: vi.fn(async (input: { email: string }) => (secondFactor ? { status: 'two_factor_required', challenge: `c-${input.email}` } : signedIn)),
    twoFactorChallenge: vi.fn(async () => signedIn),
  } as unknown as ApiClient;
  const api = withDeviceAuth(client, { secrets, tokens, device: () => ({ platform: 'linux', name: 'Bureau', app_version: '1' }) });
  return { api, tokens, values };
}

test.each([
  [false, true, 'issued'],
  [false, false, undefined],
  [true, true, 'issued'],
  [true, false, undefined],
])('with a second factor %s and "stay signed in" %s, the keyring holds %s', async (secondFactor, remember, stored) => {
  const { api, tokens, values } = setup(secondFactor);
  const email = `${secondFactor}-${remember}@example.test`;
  const first = await api.login({ email, password: 'p', remember });
  if (first.status === 'two_factor_required') await api.twoFactorChallenge({ challenge: first.challenge, code: '123456', trust_device: false });
  expect(await tokens.get()).toBe('issued');
  // A token kept for this run only also removes the one a previous sign-in stored.
  expect(values.get(TOKEN_KEY)).toBe(stored);
});
