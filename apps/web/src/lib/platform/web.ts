import { CodedError } from '@ombrail/core';
import { APP_VERSION } from './build';
import { isExternalAllowed } from './external';
import type { Platform } from './types';

/** The platform in a browser: every desktop facility is absent. */
export const webPlatform: Platform = {
  kind: 'web',
  os: 'web',
  appVersion: APP_VERSION,
  async openStorage(userId) {
    const { IndexedDbStorage } = await import('@ombrail/storage/indexeddb');
    return new IndexedDbStorage(`ombrail-${userId}`);
  },
  secrets: null,
  async openExternal(url) {
    // An address read from stored data must not run in the page's origin.
    if (!isExternalAllowed(url)) throw new CodedError('external_refused', 'Adresse externe refusée');
    window.location.assign(url);
  },
  onDeepLink: () => () => undefined,
  updater: null,
  backup: null,
  menu: null,
  notices: null,
  onCloseRequested: null,
  fullScreen: null,
  get publicOrigin() {
    return window.location.origin;
  },
};
