// When an invitation cannot be shown, and why.
import { isApiError } from '@ombrail/api-client';

export type InviteFailure = 'invalid' | 'expired' | 'unknown';

/** Why the invitation cannot be shown, or null when it can. */
export function inviteFailure(token: string | undefined, previewError: unknown, acceptError: unknown): InviteFailure | null {
  if (!token) return 'invalid';
  const status = (error: unknown) => (isApiError(error) ? error.status : undefined);
  if (previewError) return status(previewError) === 410 ? 'expired' : status(previewError) === 404 ? 'invalid' : 'unknown';
  // The invitation changed between the preview and the click.
  if (status(acceptError) === 410) return 'expired';
  if (status(acceptError) === 404) return 'invalid';
  return null;
}
