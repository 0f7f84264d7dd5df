import { ApiError, errorFromAnswer } from './errors';
import type * as W from './types';

export const API_PREFIX = '/api/v1';
export const CSRF_PATH = '/sanctum/csrf-cookie';
const CSRF_COOKIE = 'XSRF-TOKEN';
const NOT_MODIFIED = 304;

export interface TokenAuth {
  kind: 'token';
  getToken: () => string | null | Promise<string | null>;
}

/** The longest a sync request may take before it is abandoned as a network failure. */
export const SYNC_TIMEOUT_MS = 60_000;

export interface ApiClientOptions {
  baseUrl?: string;
  /** The time limit of sync requests; `SYNC_TIMEOUT_MS` by default. */
  syncTimeoutMs?: number;
  fetch?: typeof globalThis.fetch;
  locale?: string | (() => string);
  cookies?: () => string;
  auth?: TokenAuth;
}

type Query = [key: string, value: string | number | boolean | null | undefined][];

interface ApiRequest {
  method: 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';
  path: string;
  query?: Query;
  /** A JSON body, or a multipart form sent unchanged. */
  body?: unknown;
  headers?: Record<string, string>;
  /** Aborted past this many milliseconds, body included, as a network failure. */
  timeoutMs?: number;
}

/** The value of a cookie, URI-decoded (the raw value when decoding fails). */
export function readCookie(cookieText: string, name: string): string | undefined {
  for (const part of cookieText.split(';')) {
    const separator = part.indexOf('=');
    if (separator < 0) continue;
    if (part.slice(0, separator).trim() !== name) continue;
    const raw = part.slice(separator + 1).trim();
    try {
      return decodeURIComponent(raw);
    } catch {
      // Not percent-encoded: the raw value is the value.
      return raw;
    }
  }
  return undefined;
}

function queryText(query: Query | undefined): string {
  const pairs = (query ?? [])
    .filter(([, value]) => value !== undefined && value !== null)
    .map(([key, value]) => `${encodeURIComponent(key)}=${encodeURIComponent(String(value))}`);
  return pairs.length === 0 ? '' : `?${pairs.join('&')}`;
}

const seg = encodeURIComponent;

function isLoopbackHost(hostname: string): boolean {
  const host = hostname.replace(/^\[|\]$/g, '');
  return host === 'localhost' || host === '::1' || /^127(\.\d{1,3}){3}$/.test(host);
}

/**
 * A bearer token leaves the device only over https, or over plain http to
 * this machine (development and tests), so it can never cross a network in
 * the clear.
 */
export function mayCarryToken(url: string): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url, globalThis.location?.href);
  } catch {
    // Not an address, so not a safe origin.
    return false;
  }
  return parsed.protocol === 'https:' || (parsed.protocol === 'http:' && isLoopbackHost(parsed.hostname));
}

function parseEnvelope(text: string): unknown {
  if (text === '') return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    // Not JSON: the answer has no body to read, and its status says what happened.
    return undefined;
  }
}

/**
 * The answer's body. A connection that breaks while the body arrives is a
 * network failure like one that breaks before the answer.
 */
async function bodyOf<T>(answer: Response, read: (answer: Response) => Promise<T>): Promise<T> {
  try {
    return await read(answer);
  } catch (cause) {
    throw new ApiError({ status: 0, code: 'network_error', cause });
  }
}

/** The error of a failed answer; an unreadable body leaves the status's own code. */
async function failureOf(answer: Response): Promise<ApiError> {
  const text = await answer.text().catch(() => '');
  return errorFromAnswer(answer.status, parseEnvelope(text), answer.headers.get('Retry-After'));
}

function dataOf(envelope: unknown): unknown {
  return typeof envelope === 'object' && envelope !== null && 'data' in envelope
    ? (envelope as { data: unknown }).data
    : undefined;
}

export function createApiClient(options: ApiClientOptions = {}) {
  const baseUrl = (options.baseUrl ?? '').replace(/\/+$/, '');
  const send = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const auth = options.auth;
  const cookieText = options.cookies ?? (() => (typeof document === 'undefined' ? '' : document.cookie));
  let csrfFetch: Promise<void> | null = null;

  function locale(): string {
    return typeof options.locale === 'function' ? options.locale() : (options.locale ?? '');
  }

  async function sendOnce(url: string, init: RequestInit): Promise<Response> {
    try {
      return await send(url, init);
    } catch (cause) {
      throw new ApiError({ status: 0, code: 'network_error', cause });
    }
  }

  async function fetchCsrfCookie(): Promise<void> {
    const answer = await sendOnce(`${baseUrl}${CSRF_PATH}`, {
      method: 'GET',
      headers: { Accept: 'application/json' },
      credentials: 'include',
    });
    if (!answer.ok) throw await failureOf(answer);
  }

  // One fetch at a time, shared by every request that needs the cookie; a
  // failed fetch is forgotten so that the next request tries again.
  function refreshCsrf(): Promise<void> {
    if (csrfFetch === null) {
      csrfFetch = fetchCsrfCookie().catch((error: unknown) => {
        csrfFetch = null;
        throw error;
      });
    }
    return csrfFetch;
  }

  async function ensureCsrf(): Promise<void> {
    if (csrfFetch !== null) return csrfFetch;
    if (readCookie(cookieText(), CSRF_COOKIE) !== undefined) return;
    return refreshCsrf();
  }

  async function answerOf(request: ApiRequest, retried = false): Promise<Response> {
    const cookieMode = auth === undefined;
    if (cookieMode && request.method !== 'GET') await ensureCsrf();

    const url = `${baseUrl}${API_PREFIX}${request.path}${queryText(request.query)}`;
    const headers: Record<string, string> = { Accept: 'application/json', 'X-Requested-With': 'XMLHttpRequest' };
    const language = locale();
    if (language !== '') headers['Accept-Language'] = language;
    const multipart = typeof FormData !== 'undefined' && request.body instanceof FormData;
    if (request.body !== undefined && !multipart) headers['Content-Type'] = 'application/json';
    if (auth !== undefined) {
      const token = await auth.getToken();
      if (token && mayCarryToken(url)) headers.Authorization = `Bearer ${token}`;
    } else if (request.method !== 'GET') {
      const xsrf = readCookie(cookieText(), CSRF_COOKIE);
      if (xsrf !== undefined) headers['X-XSRF-TOKEN'] = xsrf;
    }
    Object.assign(headers, request.headers);

    // The cookie fetch this request went out after: a 419 asks for a newer one.
    const sentAfter = csrfFetch;
    const init: RequestInit = { method: request.method, headers, credentials: cookieMode ? 'include' : 'omit' };
    if (request.timeoutMs !== undefined) init.signal = AbortSignal.timeout(request.timeoutMs);
    if (request.body !== undefined) init.body = multipart ? (request.body as FormData) : JSON.stringify(request.body);
    const answer = await sendOnce(url, init);

    if (cookieMode && answer.status === 419 && !retried) {
      // Several requests refused together share the one new fetch.
      if (csrfFetch === sentAfter) csrfFetch = null;
      await refreshCsrf();
      return answerOf(request, true);
    }
    if (!answer.ok && answer.status !== NOT_MODIFIED) throw await failureOf(answer);
    return answer;
  }

  async function call<T>(request: ApiRequest): Promise<T> {
    const answer = await answerOf(request);
    return dataOf(parseEnvelope(await bodyOf(answer, (a) => a.text()))) as T;
  }

  async function none(request: ApiRequest): Promise<void> {
    await answerOf(request);
  }

  const requester: Requester = { baseUrl, call, none, answerOf, syncTimeoutMs: options.syncTimeoutMs ?? SYNC_TIMEOUT_MS };
  return { ...accountApi(requester), ...syncApi(requester), ...assetsApi(requester), ...collabApi(requester) };
}

interface Requester {
  baseUrl: string;
  syncTimeoutMs: number;
  call<T>(request: ApiRequest): Promise<T>;
  none(request: ApiRequest): Promise<void>;
  answerOf(request: ApiRequest): Promise<Response>;
}

function verbs({ call, none }: Requester) {
  return {
    get: <T>(path: string, query?: Query) => call<T>({ method: 'GET', path, query }),
    post: <T>(path: string, body: unknown = {}) => call<T>({ method: 'POST', path, body }),
    put: <T>(path: string, body: unknown) => call<T>({ method: 'PUT', path, body }),
    patch: <T>(path: string, body: unknown) => call<T>({ method: 'PATCH', path, body }),
    del: (path: string, body?: unknown) => none({ method: 'DELETE', path, body }),
    none,
    call,
  };
}

function accountApi(requester: Requester) {
  const { get, post, patch, del, none } = verbs(requester);
  const { baseUrl } = requester;
  return {
    me: () => get<W.User>('/me'),
    updateMe: (input: W.UpdateProfileInput) => patch<W.User>('/me', input),
    changePassword: (input: { password: string; current_password?: string }) =>
      none({ method: 'PUT', path: '/me/password', body: input }),
    register: (input: W.RegisterInput & { device?: W.DeviceInfo }) => post<W.LoginResult>('/auth/register', input),
    login: (input: W.LoginInput & { device?: W.DeviceInfo }) => post<W.LoginResult>('/auth/login', input),
    logout: () => none({ method: 'POST', path: '/auth/logout', body: {} }),
    resendVerification: () => none({ method: 'POST', path: '/auth/email/resend', body: {} }),
    forgotPassword: (email: string) => none({ method: 'POST', path: '/auth/password/forgot', body: { email } }),
    resetPassword: (input: { token: string; email: string; password: string }) =>
      none({ method: 'POST', path: '/auth/password/reset', body: input }),
    requestMagicLink: (input: { email: string; device?: W.DeviceInfo; binding?: string }) =>
      none({ method: 'POST', path: '/auth/magic-link', body: input }),
    consumeMagicLink: (input: { token: string; device?: W.DeviceInfo; binding?: string }) =>
      post<W.LoginResult>('/auth/magic-link/consume', input),
    oauthRedirectUrl: (provider: W.OAuthProvider) => `${baseUrl}${API_PREFIX}/auth/oauth/${seg(provider)}/redirect`,
    oauthToken: (provider: W.OAuthProvider, input: W.OAuthTokenInput & { device?: W.DeviceInfo }) =>
      post<W.LoginResult>(`/auth/oauth/${seg(provider)}/token`, input),
    unlinkIdentity: (provider: W.OAuthProvider) => del(`/me/identities/${seg(provider)}`),
    twoFactorChallenge: (input: W.TwoFactorChallengeInput) => post<W.LoginResult>('/auth/two-factor/challenge', input),
    enableTwoFactor: (password?: string) =>
      post<W.TwoFactorSetup>('/me/two-factor', password === undefined ? {} : { password }),
    confirmTwoFactor: (code: string) => post<W.RecoveryCodes>('/me/two-factor/confirm', { code }),
    disableTwoFactor: (proof: W.TwoFactorProof) => del('/me/two-factor', proof),
    regenerateRecoveryCodes: (proof: W.TwoFactorProof) => post<W.RecoveryCodes>('/me/two-factor/recovery-codes', proof),
    devices: () => get<W.Device[]>('/me/devices'),
    revokeDevice: (id: string) => del(`/me/devices/${seg(id)}`),
    updateCurrentDevice: (storageBytes: number) =>
      none({ method: 'PATCH', path: '/me/devices/current', body: { storage_bytes: storageBytes } }),
    auditLogs: () => get<W.AuditLog[]>('/me/audit-logs'),
  };
}

function syncApi(requester: Requester) {
  // A server that holds a sync request would hold every later cycle behind it.
  const timeoutMs = requester.syncTimeoutMs;
  const call = <T>(request: ApiRequest) => requester.call<T>({ ...request, timeoutMs });
  const get = <T>(path: string, query?: Query) => call<T>({ method: 'GET', path, query });
  const post = <T>(path: string, body: unknown = {}) => call<T>({ method: 'POST', path, body });
  const put = <T>(path: string, body: unknown) => call<T>({ method: 'PUT', path, body });
  const patch = <T>(path: string, body: unknown) => call<T>({ method: 'PATCH', path, body });
  const del = (path: string) => requester.none({ method: 'DELETE', path, timeoutMs });
  return {
    async syncStatus(etag?: string | null): Promise<{ etag: string; status: W.WireStatus } | null> {
      const request: ApiRequest = { method: 'GET', path: '/sync/status', timeoutMs };
      if (etag) request.headers = { 'If-None-Match': etag };
      const answer = await requester.answerOf(request);
      if (answer.status === NOT_MODIFIED) return null;
      const tag = answer.headers.get('ETag');
      if (tag === null) throw new ApiError({ status: answer.status, code: 'missing_etag' });
      return { etag: tag, status: dataOf(parseEnvelope(await bodyOf(answer, (a) => a.text()))) as W.WireStatus };
    },
    putProject: (id: string, input: W.WireProjectInput) => put<W.WireProject>(`/projects/${seg(id)}`, input),
    deleteProject: (id: string) => del(`/projects/${seg(id)}`),
    syncPush: (body: W.WirePushBody) => post<W.WirePushResult>('/sync/push', body),
    syncPull: (projectId: string, since: number, options: { limit?: number; snapAfter?: string | null } = {}) =>
      get<W.WirePull>('/sync/pull', [
        ['project', projectId],
        ['since', since],
        ['limit', options.limit],
        ['snap_after', options.snapAfter],
      ]),
    syncSnapshot: (body: W.WireSnapshotBody) =>
      post<{ stored: boolean; snapshot_seq?: number }>('/sync/snapshot', body),
    createVersion: (projectId: string, body: W.WireVersionBody) =>
      post<W.WireVersion>(`/projects/${seg(projectId)}/versions`, body),
    listVersions: (projectId: string, docName: string) =>
      get<W.WireVersion[]>(`/projects/${seg(projectId)}/versions`, [['doc', docName]]),
    getVersion: (id: string) => get<W.WireVersion>(`/versions/${seg(id)}`),
    deleteVersion: (id: string) => del(`/versions/${seg(id)}`),
    createConflict: (projectId: string, body: W.WireConflictBody) =>
      post<W.WireConflict>(`/projects/${seg(projectId)}/conflicts`, body),
    listConflicts: (projectId: string, status: string) =>
      get<W.WireConflict[]>(`/projects/${seg(projectId)}/conflicts`, [['status', status]]),
    resolveConflict: (id: string, resolution: 'local' | 'remote' | 'merged') =>
      patch<W.WireConflict>(`/conflicts/${seg(id)}`, { status: 'resolved', resolution }),
  };
}

function assetsApi(requester: Requester) {
  const { get, post, del, none, call } = verbs(requester);
  const { answerOf } = requester;
  return {
    uploadAsset(projectId: string, input: W.UploadAssetInput) {
      const form = new FormData();
      form.append('id', input.id);
      form.append('kind', input.kind);
      form.append('file', input.file, input.name);
      return call<W.WireAsset>({ method: 'POST', path: `/projects/${seg(projectId)}/assets`, body: form });
    },
    listAssets: (projectId: string) => get<W.WireAsset[]>(`/projects/${seg(projectId)}/assets`),
    async downloadAsset(id: string): Promise<W.DownloadedAsset> {
      const answer = await answerOf({ method: 'GET', path: `/assets/${seg(id)}` });
      return {
        bytes: new Uint8Array(await bodyOf(answer, (a) => a.arrayBuffer())),
        contentType: answer.headers.get('Content-Type') ?? 'application/octet-stream',
      };
    },
    deleteAsset: (id: string) => del(`/assets/${seg(id)}`),
    captureWeb: (projectId: string, input: { url: string; asset_id: string }) =>
      post<W.WireWebCapture>(`/projects/${seg(projectId)}/web-captures`, input),
    putWritingStats: (days: W.WireWritingDay[]) => none({ method: 'PUT', path: '/me/writing-stats', body: { days } }),
    getWritingStats: (from: string, to: string) =>
      get<W.WireWritingDay[]>('/me/writing-stats', [
        ['from', from],
        ['to', to],
      ]),
  };
}

function collabApi(requester: Requester) {
  const { get, post, put, patch, del, none } = verbs(requester);
  return {
    listMembers: (projectId: string) => get<W.WireMember[]>(`/projects/${seg(projectId)}/members`),
    updateMemberRole: (projectId: string, userId: string, role: W.WireInvitableRole) =>
      patch<W.WireMember>(`/projects/${seg(projectId)}/members/${seg(userId)}`, { role }),
    removeMember: (projectId: string, userId: string) => del(`/projects/${seg(projectId)}/members/${seg(userId)}`),
    leaveProject: (projectId: string) => none({ method: 'POST', path: `/projects/${seg(projectId)}/leave`, body: {} }),
    createInvitation: (projectId: string, input: { email: string; role: W.WireInvitableRole }) =>
      post<W.WireInvitation>(`/projects/${seg(projectId)}/invitations`, input),
    listInvitations: (projectId: string) => get<W.WireInvitation[]>(`/projects/${seg(projectId)}/invitations`),
    revokeInvitation: (id: string) => del(`/invitations/${seg(id)}`),
    resendInvitation: (id: string) => post<W.WireInvitation>(`/invitations/${seg(id)}/resend`),
    previewInvitation: (token: string) => get<W.WireInvitationPreview>(`/invitations/${seg(token)}`),
    acceptInvitation: (token: string) => post<W.WireAcceptedInvitation>(`/invitations/${seg(token)}/accept`),
    heartbeat: (projectId: string, input: W.WirePresenceInput) =>
      post<W.WirePresenceEntry[]>(`/projects/${seg(projectId)}/presence`, input),
    presence: (projectId: string) => get<W.WirePresenceEntry[]>(`/projects/${seg(projectId)}/presence`),
    createReadLink: (projectId: string, input: W.WireReadLinkInput) =>
      post<W.WireReadLink>(`/projects/${seg(projectId)}/read-links`, input),
    listReadLinks: (projectId: string) => get<W.WireReadLink[]>(`/projects/${seg(projectId)}/read-links`),
    updateReadLink: (id: string, input: W.WireReadLinkInput) => patch<W.WireReadLink>(`/read-links/${seg(id)}`, input),
    revokeReadLink: (id: string) => del(`/read-links/${seg(id)}`),
    reinstateReadLink: (id: string) => post<W.WireReadLink>(`/read-links/${seg(id)}/reinstate`),
    publishEdition: (projectId: string, edition: unknown) =>
      put<W.WireEditionInfo>(`/projects/${seg(projectId)}/edition`, edition),
    async editionInfo(projectId: string): Promise<W.WireEditionInfo | null> {
      return (await get<W.WireEditionInfo | undefined>(`/projects/${seg(projectId)}/edition`)) ?? null;
    },
    listPublicComments: (projectId: string, status: string) =>
      get<W.WirePublicComment[]>(`/projects/${seg(projectId)}/public-comments`, [['status', status]]),
    updatePublicComment: (id: string, status: 'open' | 'resolved') =>
      patch<W.WirePublicComment>(`/public-comments/${seg(id)}`, { status }),
    deletePublicComment: (id: string) => del(`/public-comments/${seg(id)}`),
    publicRead: (token: string) => get<W.WirePublicRead>(`/public/read/${seg(token)}`),
    publicComments: (token: string) => get<W.WirePublicComment[]>(`/public/read/${seg(token)}/comments`),
    // `website` is a field people leave empty and automated senders fill; it
    // comes first so that a caller's own value replaces it.
    postPublicComment: (token: string, input: W.PublicCommentInput) =>
      post<W.WirePublicComment>(`/public/read/${seg(token)}/comments`, { website: '', ...input }),
    reportLink: (token: string, input: W.ReportLinkInput) =>
      none({ method: 'POST', path: `/public/read/${seg(token)}/report`, body: { website: '', ...input } }),
    activity: (projectId: string, options: { before?: string | null; limit?: number } = {}) =>
      get<W.WireActivityPage>(`/projects/${seg(projectId)}/activity`, [
        ['before', options.before],
        ['limit', options.limit],
      ]),
    notifyMentions: (projectId: string, input: W.MentionInput) =>
      post<{ notified: string[] }>(`/projects/${seg(projectId)}/mentions`, input),
    notifications: (options: { unread?: boolean; before?: string | null } = {}) =>
      get<W.WireNotificationPage>('/me/notifications', [
        ['unread', options.unread ? 1 : undefined],
        ['before', options.before],
      ]),
    markNotificationsRead: (input: { ids: string[] } | { all: true }) =>
      post<{ unread: number }>('/me/notifications/read', input),
    notificationPrefs: () => get<W.WireNotificationPrefs>('/me/notification-prefs'),
    updateNotificationPrefs: (input: W.WireNotificationPrefs) =>
      patch<W.WireNotificationPrefs>('/me/notification-prefs', input),
  };
}

export type ApiClient = ReturnType<typeof createApiClient>;
export type SyncApi = ReturnType<typeof syncApi>;
export type AssetsApi = ReturnType<typeof assetsApi>;
export type CollabApi = ReturnType<typeof collabApi>;
