export { API_PREFIX, CSRF_PATH, SYNC_TIMEOUT_MS, createApiClient, mayCarryToken, readCookie } from './client';
export type { ApiClient, ApiClientOptions, AssetsApi, CollabApi, SyncApi, TokenAuth } from './client';
export { ApiError, codeForStatus, isApiError } from './errors';
export type { ApiErrorCode, AuthErrorCode, FieldErrors } from './errors';
export type * from './types';
