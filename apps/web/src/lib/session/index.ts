export { ME_KEY, ME_STALE_MS, meQueryOptions, openLastUser, setUser, useCurrentUser, useUser } from './account';
export { useCompleteLogin, useLogout, type LogoutOptions } from './hooks';
export {
  LAST_USER_KEY,
  LAST_USER_MAX_AGE_MS,
  forgetLastUser,
  keepLastUser,
  isOfflineUser,
  readLastUser,
  rememberLastUser,
} from './last-user';
export { TOKEN_KEY, createTokenStore, type TokenStore } from './token-store';
export { BINDING_BYTES, BINDING_KEY, TRUSTED_KEY, desktopDevice, withDeviceAuth, type DeviceAuthOptions } from './device-auth';
export { choiceFor, rememberChoice } from './remember';
