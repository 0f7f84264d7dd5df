import { ApiError, isApiError, type ApiClient, type DeviceInfo, type LoginResult } from '@ombrail/api-client';
import { APP_NAME, createTranslator, type Locale } from '@ombrail/i18n';
import { bytesToBase64Url } from '@ombrail/core';
import type { DesktopOs, SecretStore } from '../platform';
import { choiceFor, rememberChoice } from './remember';
import type { TokenStore } from './token-store';

export const BINDING_KEY = 'magic-binding';
export const TRUSTED_KEY = 'trusted-device';
export const BINDING_BYTES = 32;

export interface DeviceAuthOptions {
  secrets: SecretStore;
  tokens: TokenStore;
  /** This device, without its trusted token. */
  device: () => DeviceInfo;
  randomBytes?: (length: number) => Uint8Array;
  onPersistFailure?: (error: unknown) => void;
}

/** How this program names itself to the account server. */
export function desktopDevice(os: DesktopOs, version: string, locale: Locale): DeviceInfo {
  const { t } = createTranslator(locale);
  return { platform: os, name: t('desktop.device.name', { app: APP_NAME, os: t(`desktop.os.${os}`) }), app_version: version };
}

const cryptoBytes = (length: number) => crypto.getRandomValues(new Uint8Array(length));
const isUnauthenticated = (error: unknown) => isApiError(error) && error.status === 401 && error.code === 'unauthenticated';

/**
 * The server client of a desktop device: sign-ins carry the device and keep
 * their token in the credential store, never in the query cache; a magic
 * link opens only on the device that asked for it.
 */
export function withDeviceAuth(client: ApiClient, options: DeviceAuthOptions): ApiClient {
  const { secrets, tokens } = options;
  const randomBytes = options.randomBytes ?? cryptoBytes;

  async function device(): Promise<DeviceInfo> {
    const trusted = await secrets.get(TRUSTED_KEY).catch(() => null);
    return trusted ? { ...options.device(), trusted_token: trusted } : options.device();
  }

  async function binding(): Promise<string> {
    const stored = await secrets.get(BINDING_KEY);
    if (stored) return stored;
    const fresh = bytesToBase64Url(randomBytes(BINDING_BYTES));
    await secrets.set(BINDING_KEY, fresh);
    return fresh;
  }

  /** Keeps the session's token: in the credential store only when the sign-in asked to stay signed in. */
  async function finish(result: LoginResult, remember = true): Promise<LoginResult> {
    if (result.status !== 'authenticated') {
      rememberChoice(result.challenge, remember);
      return result;
    }
    const { token, trusted_device_token: trusted, ...rest } = result;
    if (trusted) await secrets.set(TRUSTED_KEY, trusted).catch((error: unknown) => options.onPersistFailure?.(error));
    if (token) await tokens.set(token, remember);
    return rest;
  }

  const replaced: Partial<ApiClient> = {
    login: async (input) => finish(await client.login({ ...input, device: await device() }), input.remember),
    register: async (input) => finish(await client.register({ ...input, device: await device() })),
    oauthToken: async (provider, input) => finish(await client.oauthToken(provider, { ...input, device: await device() })),
    twoFactorChallenge: async (input) => finish(await client.twoFactorChallenge(input), choiceFor(input.challenge)),
    requestMagicLink: async (input) => client.requestMagicLink({ ...input, device: await device(), binding: await binding() }),
    async consumeMagicLink(input) {
      // A link this device never asked for (no binding) would sign it into
      // whoever sent it: refused without asking the server.
      const stored = await secrets.get(BINDING_KEY).catch(() => null);
      if (!stored) throw new ApiError({ status: 422, code: 'auth.magic_link_invalid' });
      const result = await client.consumeMagicLink({ ...input, device: await device(), binding: stored });
      // A binding left behind binds nothing: the next request for a link replaces it.
      await secrets.delete(BINDING_KEY).catch(() => undefined);
      return finish(result);
    },
    async logout() {
      try {
        await client.logout();
      } finally {
        // Signed out either way: a token left in the keyring is refused by the server and replaced at the next sign-in.
        await tokens.clear().catch(() => undefined);
      }
    },
  };

  const wrapped: Record<string, unknown> = {};
  for (const [name, fn] of Object.entries({ ...client, ...replaced })) {
    if (typeof fn !== 'function') {
      wrapped[name] = fn;
      continue;
    }
    wrapped[name] = (...args: unknown[]) => {
      const generation = tokens.generation;
      const answer: unknown = (fn as (...a: unknown[]) => unknown)(...args);
      if (!(answer instanceof Promise)) return answer;
      return answer.catch((error: unknown) => {
        // The same: a refused token left behind is refused again.
        if (isUnauthenticated(error)) void tokens.clear(generation).catch(() => undefined);
        throw error;
      });
    };
  }
  return wrapped as ApiClient;
}
