// The page's one door to its host. The desktop implementation
// (`./desktop`) is not exported here: the start-up loads it on demand, and
// only in the desktop build.
export type * from './types';
export { APP_VERSION, IS_DESKTOP } from './build';
export { IpcError, UNKNOWN_CODE, call, guarded, toIpcError } from './ipc';
export { BLOB_KEY, decodeRow, decodeValue, encodeValue } from './codec';
export { createIpcDriver } from './sql-driver';
export { keychain } from './keychain';
export { createLocalBackup, normalizeConfig } from './backup';
export { createUpdater } from './updater';
export { MENU, SHORTCUTS, acceleratorKeys, nativeMenu } from './menu';
export { CLOSE_TIMEOUT_MS, closeGuard, settleWithin } from './close-guard';
export { createDeepLinkChannel, inviteDeepLink, parseDeepLink } from './deep-links';
export { createNotices } from './notices';
export { isExternalAllowed } from './external';
export { webPlatform } from './web';
export { PlatformProvider, usePlatform } from './context';
