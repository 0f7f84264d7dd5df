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

/**
 * Failures the engine retries on its own (the server out of service, a fault
 * with no code): not a refusal, so no reason is claimed for them.
 */
export function isPassingFailure(code: string): boolean {
  return code === 'unknown' || /^http_5\d\d$/.test(code);
}
