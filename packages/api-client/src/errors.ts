import { CodedError, isRecord } from '@ombrail/core';

/** Per-field failures of a validation answer: field name to rule texts ("min:12"). */
export type FieldErrors = Record<string, string[]>;

/** Codes the client or the server may give; any other server code passes through. */
export type ApiErrorCode =
  | 'network_error'
  | 'unauthenticated'
  | 'forbidden'
  | 'not_found'
  | 'csrf_mismatch'
  | 'validation_failed'
  | 'too_many_requests'
  | 'quota_exceeded'
  | 'server_error'
  | 'missing_etag'
  | AuthErrorCode
  | (string & {});

export type AuthErrorCode =
  | 'auth.invalid_credentials'
  | 'auth.account_suspended'
  | 'auth.invalid_reset_token'
  | 'auth.invalid_current_password'
  | 'auth.magic_link_invalid'
  | 'auth.oauth_invalid_token'
  | 'auth.last_login_method'
  | 'auth.two_factor_invalid'
  | 'auth.challenge_expired';

export interface ApiErrorInit {
  status: number;
  code: ApiErrorCode;
  fields?: FieldErrors;
  retryAfter?: number;
  docName?: string;
  cause?: unknown;
}

/** A failed server call, a coded error like every other. Its message is the code, never a human text. */
export class ApiError extends CodedError<ApiErrorCode> {
  readonly status: number;
  readonly fields: FieldErrors;
  readonly retryAfter: number | undefined;
  readonly docName: string | undefined;

  constructor(init: ApiErrorInit) {
    super(init.code, init.code, init.cause === undefined ? undefined : { cause: init.cause });
    this.name = 'ApiError';
    this.status = init.status;
    this.fields = init.fields ?? {};
    this.retryAfter = init.retryAfter;
    this.docName = init.docName;
  }
}

export function isApiError(value: unknown): value is ApiError {
  return value instanceof ApiError;
}

const STATUS_CODES: ReadonlyMap<number, ApiErrorCode> = new Map([
  [0, 'network_error'],
  [401, 'unauthenticated'],
  [403, 'forbidden'],
  [404, 'not_found'],
  [419, 'csrf_mismatch'],
  [422, 'validation_failed'],
  [429, 'too_many_requests'],
  [507, 'quota_exceeded'],
]);

/** The default code of a failure status. */
export function codeForStatus(status: number): ApiErrorCode {
  return STATUS_CODES.get(status) ?? 'server_error';
}

function readFields(value: unknown): FieldErrors {
  const fields: FieldErrors = Object.create(null) as FieldErrors;
  if (!isRecord(value)) return fields;
  for (const [name, rules] of Object.entries(value)) {
    fields[name] = Array.isArray(rules) ? rules.map((rule) => String(rule)) : [String(rules)];
  }
  return fields;
}

function readRetryAfter(bodyValue: unknown, header: string | null): number | undefined {
  // A number in the body decides alone, even when it is unusable.
  const candidate = typeof bodyValue === 'number' ? bodyValue : header === null || header.trim() === '' ? NaN : Number(header);
  return Number.isFinite(candidate) && candidate >= 0 ? candidate : undefined;
}

/** The error of an answer that is neither 2xx nor 304, from its parsed body (if any). */
export function errorFromAnswer(status: number, envelope: unknown, retryAfterHeader: string | null): ApiError {
  const error = isRecord(envelope) && isRecord(envelope.error) ? envelope.error : undefined;
  const code = typeof error?.code === 'string' ? error.code : codeForStatus(status);
  const init: ApiErrorInit = { status, code, fields: readFields(error?.fields) };
  const retryAfter = readRetryAfter(error?.retry_after, retryAfterHeader);
  if (retryAfter !== undefined) init.retryAfter = retryAfter;
  if (typeof error?.name === 'string') init.docName = error.name;
  return new ApiError(init);
}
