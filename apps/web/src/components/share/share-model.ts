// The rules of the share dialog that need no screen: a member's status from
// presence, the reading link offered, a link's expiry, an address's shape.
import { isApiError } from '@ombrail/api-client';

export type MemberStatus = { kind: 'typing' } | { kind: 'online' } | { kind: 'seen'; at: number } | { kind: 'never' };

/** Typing on any device, else present, else last seen, else never. */
export function memberStatus(
  member: { user_id: string; last_seen_at?: string | null },
  entries: readonly { user: { id: string }; typing: boolean }[],
): MemberStatus {
  const own = entries.filter((entry) => entry.user.id === member.user_id);
  if (own.some((entry) => entry.typing)) return { kind: 'typing' };
  if (own.length > 0) return { kind: 'online' };
  const at = typeof member.last_seen_at === 'string' ? Date.parse(member.last_seen_at) : Number.NaN;
  return Number.isFinite(at) ? { kind: 'seen', at } : { kind: 'never' };
}

export type ExpiryChoice = 'never' | '7' | '30';
export const EXPIRY_CHOICES: readonly ExpiryChoice[] = Object.freeze(['never', '7', '30']);
export const DAY_MS = 86_400_000;

/** The expiry sent with a new link: whole days of 24 hours from `now`, in UTC. */
export function expiryDate(choice: ExpiryChoice, now: number): string | null {
  return choice === 'never' ? null : new Date(now + Number(choice) * DAY_MS).toISOString();
}

/** The shape only (something@something.something); the server checks the address again. */
export function isEmail(value: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(value.trim());
}

/** The link the dialog offers: the newest one not revoked (the server lists the newest first). */
export function activeLink<T extends { revoked_at: string | null }>(links: readonly T[] | undefined): T | undefined {
  return links?.find((link) => link.revoked_at === null);
}

/** A link past its expiry date at `now`: readers get nothing, its owner makes a new one. */
export function linkExpired(link: { expires_at?: string | null }, now: number): boolean {
  const at = typeof link.expires_at === 'string' ? Date.parse(link.expires_at) : Number.NaN;
  return Number.isFinite(at) && at <= now;
}

/** The server's refusal to share a project kept in an encrypted vault. */
export function isVaultRefusal(error: unknown): boolean {
  return isApiError(error) && error.code === 'project_encrypted';
}
