import { CodedError } from '@ombrail/core';
import { createLocalBackup } from './backup';
import { closeGuard } from './close-guard';
import { createDeepLinkChannel } from './deep-links';
import { isExternalAllowed } from './external';
import { call, listen } from './ipc';
import { keychain } from './keychain';
import { nativeMenu } from './menu';
import { createNotices } from './notices';
import { createIpcDriver } from './sql-driver';
import type { DesktopOs, Platform } from './types';
import { createUpdater } from './updater';

/** The keyring, read by the start beside the platform's own first call. */
export { keychain };

const DESKTOP_OSES: readonly string[] = ['windows', 'macos', 'linux'];

/**
 * The local store's module: not needed for the first frame, so loaded on
 * demand; a start that opens a store at once loads it beside the platform's
 * first call.
 */
export const loadStoreModule = () => import('@ombrail/storage/sqlite');

/**
 * The platform inside the native window. Loaded on demand and only by the
 * desktop build; its first command is `app_info`.
 */
export async function createDesktopPlatform(publicOrigin: string): Promise<Platform> {
  const info = (await call('app_info')) as { os?: unknown; version?: unknown } | null;
  const os = (typeof info?.os === 'string' && DESKTOP_OSES.includes(info.os) ? info.os : 'windows') as DesktopOs;
  const appVersion = typeof info?.version === 'string' ? info.version : '0.0.0';

  let openedDatabase: string | null = null;
  const notices = createNotices();
  // A link the window could not open itself (one of a captured page's, in its
  // reader frame, where the page sees no click): the program says so.
  listen<null>('external-failed', () => notices.emit('external-failed')).catch(() => undefined);

  return {
    kind: 'desktop',
    os,
    appVersion,
    async openStorage(userId) {
      const name = `ombrail-${userId}`;
      const driver = createIpcDriver(name);
      const { SqliteStorage } = await loadStoreModule();
      const store = new SqliteStorage(driver);
      // The database opens while the workspace's code loads, not at its first read.
      store.prepare();
      openedDatabase = name;
      return store;
    },
    secrets: keychain,
    async openExternal(url) {
      if (!isExternalAllowed(url)) throw new CodedError('external_refused', 'Adresse externe refusée');
      try {
        await call('plugin:opener|open_url', { url });
      } catch (error) {
        notices.emit('external-failed');
        throw error;
      }
    },
    onDeepLink: createDeepLinkChannel(),
    updater: createUpdater(),
    backup: createLocalBackup(() => openedDatabase),
    menu: nativeMenu,
    notices,
    onCloseRequested: closeGuard(),
    async fullScreen(on) {
      await call('plugin:window|set_fullscreen', { fullscreen: on });
    },
    publicOrigin,
  };
}
