// The writer's words for why sync held something back, shared by the toasts
// and the sync indicator so that both name a refusal the same way.

const REASONS = {
  quota_exceeded: 'errorQuota',
  version_limit: 'errorVersionLimit',
  invalid_update: 'errorInvalidUpdate',
  member_daily_limit: 'errorDailyLimit',
  update_too_large: 'errorTooLarge',
} as const;

export type SyncReason = (typeof REASONS)[keyof typeof REASONS] | 'errorRejected';

/** The message key under `session.toasts` for an engine error code; any other refusal reads as a refused document. */
export function syncReason(code: string): SyncReason {
  return Object.hasOwn(REASONS, code) ? REASONS[code as keyof typeof REASONS] : 'errorRejected';
}

// What the engine retries or asks the writer to sign in again for, by the
// server's code or the bare status: never a refusal of the writer's work.
const PASSING = new Set(['unknown', 'unauthenticated', 'too_many_requests', 'http_401', 'http_408', 'http_429']);

/** A failure that is no refusal (the server out of service, a session ended, a fault with no code): no reason is claimed for it. */
export function isPassingFailure(code: string): boolean {
  // 507 is the server's storage full: a refusal the engine sets aside, not a passing fault.
  return PASSING.has(code) || (/^http_5\d\d$/.test(code) && code !== 'http_507');
}
