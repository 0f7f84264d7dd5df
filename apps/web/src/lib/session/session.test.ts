// @vitest-environment happy-dom
import { ApiError, type ApiClient, type User } from '@ombrail/api-client';
import { QueryClient, QueryObserver } from '@tanstack/react-query';
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { SecretStore } from '../platform';
import { ME_KEY, currentUserOptions, meQueryOptions, openLastUser } from './account';
import { BINDING_KEY, TRUSTED_KEY, withDeviceAuth } from './device-auth';
import { LAST_USER_KEY, isOfflineUser, readLastUser, rememberLastUser } from './last-user';
import { TOKEN_KEY, createTokenStore } from './token-store';

const DAY = 86_400_000;
const user: User = {
  id: 'u1', name: 'Ada', email: 'ada@example.test', email_verified: true, locale: 'fr', timezone: 'Europe/Paris',
  role: 'user', has_password: true, two_factor_enabled: false, identities: ['google'], created_at: '2026-01-01T00:00:00Z',
};

function memorySecrets(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  const store = {
    values,
    locked: false,
    refuseWrites: false,
    reads: 0,
    get: vi.fn(async (key: string) => {
      store.reads += 1;
      if (store.locked) throw new Error('locked');
      return values.get(key) ?? null;
    }),
    set: vi.fn(async (key: string, value: string) => {
      if (store.refuseWrites) throw new Error('refused');
      values.set(key, value);
    }),
    delete: vi.fn(async (key: string) => void values.delete(key)),
  };
  return store satisfies SecretStore;
}

const unauthenticated = () => new ApiError({ status: 401, code: 'unauthenticated' });

afterEach(() => localStorage.clear());

describe('token store', () => {
  test('a 401 answering a request sent before a new sign-in keeps the new token', async () => {
    const secrets = memorySecrets({ [TOKEN_KEY]: 'old' });
    const tokens = createTokenStore(secrets);
    expect(await tokens.get()).toBe('old');
    const sentWith = tokens.generation;
    await tokens.set('new');
    await tokens.clear(sentWith);
    expect(await tokens.get()).toBe('new');
    expect(secrets.values.get(TOKEN_KEY)).toBe('new');
    await tokens.clear(tokens.generation);
    expect([await tokens.get(), secrets.values.has(TOKEN_KEY)]).toEqual([null, false]);
  });

  test('a locked store answers null, then is read again; concurrent reads share one', async () => {
    const secrets = memorySecrets({ [TOKEN_KEY]: 't' });
    secrets.locked = true;
    const tokens = createTokenStore(secrets);
    expect(await Promise.all([tokens.get(), tokens.get()])).toEqual([null, null]);
    expect(secrets.reads).toBe(1);
    secrets.locked = false;
    expect(await tokens.get()).toBe('t');
    expect(await tokens.get()).toBe('t');
    expect(secrets.reads).toBe(2);
  });

  test('a sign-in during the first read wins over what was read', async () => {
    const secrets = memorySecrets({ [TOKEN_KEY]: 'stored' });
    const tokens = createTokenStore(secrets);
    const read = tokens.get();
    await tokens.set('fresh');
    expect(await read).toBe('fresh');
  });

  test('a refused write keeps the token for this run and says so', async () => {
    const secrets = memorySecrets();
    secrets.refuseWrites = true;
    const failed = vi.fn();
    const tokens = createTokenStore(secrets, failed);
    await tokens.set('t');
    expect([await tokens.get(), failed.mock.calls.length]).toEqual(['t', 1]);
  });
});

describe('device sign-in', () => {
  function setup(initial: Record<string, string> = {}, overrides: Partial<ApiClient> = {}) {
    const secrets = memorySecrets(initial);
    const tokens = createTokenStore(secrets);
    const calls: [string, unknown][] = [];
    const client = {
      login: async (input: unknown) => {
        calls.push(['login', input]);
        return { status: 'authenticated', user, token: 'tok', trusted_device_token: 'trust' };
      },
      consumeMagicLink: async (input: unknown) => {
        calls.push(['consume', input]);
        return { status: 'authenticated', user, token: 'magic-tok' };
      },
      requestMagicLink: async (input: unknown) => void calls.push(['request', input]),
      logout: async () => {
        calls.push(['logout', null]);
        throw new ApiError({ status: 500, code: 'server_error' });
      },
      me: async () => {
        throw unauthenticated();
      },
      ...overrides,
    } as unknown as ApiClient;
    const device = () => ({ platform: 'linux' as const, name: 'Ombrail pour Linux', app_version: '1.0.0' });
    const api = withDeviceAuth(client, { secrets, tokens, device, randomBytes: (n) => new Uint8Array(n).fill(7) });
    return { api, secrets, tokens, calls };
  }

  test('a sign-in sends the device and its trusted token, and the token never reaches the answer', async () => {
    const { api, secrets, tokens, calls } = setup({ [TRUSTED_KEY]: 'earlier' });
    const answer = await api.login({ email: 'a', password: 'b', remember: true });
    expect(answer).toEqual({ status: 'authenticated', user });
    expect(calls[0]![1]).toMatchObject({ device: { platform: 'linux', trusted_token: 'earlier' } });
    expect([await tokens.get(), secrets.values.get(TRUSTED_KEY)]).toEqual(['tok', 'trust']);
  });

  test('a magic link opens only on the device that asked for it', async () => {
    const { api, secrets, calls } = setup();
    // No binding stored: this device never asked; the server is not asked either.
    await expect(api.consumeMagicLink({ token: 'x' })).rejects.toMatchObject({ code: 'auth.magic_link_invalid' });
    expect(calls).toEqual([]);

    await api.requestMagicLink({ email: 'ada@example.test' });
    const binding = secrets.values.get(BINDING_KEY);
    expect(binding).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(calls[0]![1]).toMatchObject({ binding });
    await api.consumeMagicLink({ token: 'x' });
    expect(calls[1]![1]).toMatchObject({ token: 'x', binding });
    expect(secrets.values.has(BINDING_KEY)).toBe(false);
  });

  test('sign-out clears the token whatever the server answered, and passes its error on', async () => {
    const { api, tokens } = setup();
    await tokens.set('t');
    await expect(api.logout()).rejects.toMatchObject({ code: 'server_error' });
    expect(await tokens.get()).toBeNull();
  });

  test('an unauthenticated answer clears the token of its own generation only', async () => {
    let release!: () => void;
    const { api, tokens } = setup({}, {
      me: () => new Promise((_, reject) => (release = () => reject(unauthenticated()))),
    } as Partial<ApiClient>);
    await tokens.set('before');
    const late = api.me();
    await tokens.set('after');
    release();
    await expect(late).rejects.toMatchObject({ code: 'unauthenticated' });
    expect(await tokens.get()).toBe('after');
    const current = api.me();
    release();
    await expect(current).rejects.toMatchObject({ code: 'unauthenticated' });
    expect(await tokens.get()).toBeNull();
  });
});

describe('last user of the device', () => {
  const now = Date.UTC(2026, 5, 1);
  const stored = () => localStorage.getItem(LAST_USER_KEY);

  test.each([
    ['saved 29 days ago', { user, savedAt: now - 29 * DAY }, true],
    ['saved 31 days ago', { user, savedAt: now - 31 * DAY }, false],
    ['saved in the future', { user, savedAt: now + DAY }, false],
    ['with the locale de', { user: { ...user, locale: 'de' }, savedAt: now }, false],
    ['without a time', { user }, false],
  ])('a profile %s', (_, value, kept) => {
    localStorage.setItem(LAST_USER_KEY, JSON.stringify(value));
    expect(readLastUser(now)).toEqual(kept ? user : null);
    expect(stored() !== null).toBe(kept);
  });

  test('unreadable text is removed; only the profile fields are kept', () => {
    localStorage.setItem(LAST_USER_KEY, '{');
    expect([readLastUser(now), stored()]).toEqual([null, null]);
    rememberLastUser({ ...user, secret: 'no' }, now);
    expect(JSON.parse(stored()!).user).toEqual(user);
  });

  test('the account query falls back to it without network and forgets it on 401', async () => {
    rememberLastUser(user);
    const offline = meQueryOptions({ me: () => Promise.reject(new ApiError({ status: 0, code: 'network_error' })) });
    const found = await offline.queryFn!({} as never);
    expect([found, isOfflineUser(found)]).toEqual([user, true]);
    const signedOut = meQueryOptions({ me: () => Promise.reject(unauthenticated()) });
    expect(await signedOut.queryFn!({} as never)).toBeNull();
    expect(stored()).toBeNull();
    await expect(offline.queryFn!({} as never)).rejects.toMatchObject({ code: 'network_error' });
  });

  test('a signed-in start opens on it at once; the server then confirms it, signs it out, or leaves it offline', async () => {
    const answers: [string, () => Promise<User>, User | null, boolean][] = [
      ['confirmed', async () => ({ ...user, name: 'Ada L.' }), { ...user, name: 'Ada L.' }, false],
      ['signed out', () => Promise.reject(unauthenticated()), null, false],
      ['unreachable', () => Promise.reject(new ApiError({ status: 0, code: 'network_error' })), user, true],
    ];
    for (const [, me, after, offline] of answers) {
      rememberLastUser(user);
      const queryClient = new QueryClient();
      let answer!: () => void;
      const asked = new Promise<void>((resolve) => (answer = resolve));
      expect(openLastUser(queryClient, { me: () => asked.then(me) })).toBe(true);
      // Before any answer: the frame has its account.
      expect(queryClient.getQueryData(ME_KEY)).toEqual(user);
      answer();
      await vi.waitFor(() => expect(queryClient.isFetching()).toBe(0));
      const data = queryClient.getQueryData(ME_KEY);
      expect([data, isOfflineUser(data)]).toEqual([after, offline]);
    }
    // Nobody remembered: nothing is opened ahead of the server.
    localStorage.clear();
    expect(openLastUser(new QueryClient(), { me: async () => user })).toBe(false);
  });

  test('an account left offline is known as such even when a screen showing it mounted during the look-up', async () => {
    rememberLastUser(user);
    const queryClient = new QueryClient();
    let fail!: () => void;
    const asked = new Promise<never>((_, reject) => (fail = () => reject(new ApiError({ status: 0, code: 'network_error' }))));
    openLastUser(queryClient, { me: () => asked });
    const screen = new QueryObserver(queryClient, currentUserOptions).subscribe(() => undefined);
    fail();
    await vi.waitFor(() => expect(queryClient.isFetching()).toBe(0));
    const data = queryClient.getQueryData(ME_KEY);
    expect([data, isOfflineUser(data)]).toEqual([user, true]);
    screen();
  });
});
