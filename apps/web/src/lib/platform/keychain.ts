import { call } from './ipc';
import type { SecretStore } from './types';

/** The desktop's secret store: the system keyring, through the native commands. */
export const keychain: SecretStore = {
  async get(key) {
    const value = await call('secret_get', { key });
    return typeof value === 'string' ? value : null;
  },
  async set(key, value) {
    await call('secret_set', { key, value });
  },
  async delete(key) {
    await call('secret_delete', { key });
  },
};
