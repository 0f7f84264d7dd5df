import type { OAuthProvider, User } from '@ombrail/api-client';
import { localStore } from '../browser';
import { forgetFrame } from '../last-frame';

export const LAST_USER_KEY = 'ombrail.lastUser';
/** 30 days, counted from the server's last confirmation. */
export const LAST_USER_MAX_AGE_MS = 2_592_000_000;

const TEXTS = ['id', 'name', 'email', 'locale', 'timezone', 'role', 'created_at'] as const;
const FLAGS = ['email_verified', 'has_password', 'two_factor_enabled'] as const;
const PROVIDERS: readonly OAuthProvider[] = ['google', 'apple'];

const offlineUsers = new WeakSet<User>();

/** The profile's own fields when it has the expected form; nothing else is kept. */
export function profileOf(value: unknown): User | null {
  if (typeof value !== 'object' || value === null) return null;
  const record = value as Record<string, unknown>;
  if (!TEXTS.every((key) => typeof record[key] === 'string')) return null;
  if (!FLAGS.every((key) => typeof record[key] === 'boolean')) return null;
  if (record['locale'] !== 'fr' && record['locale'] !== 'en') return null;
  const identities = record['identities'];
  if (!Array.isArray(identities) || !identities.every((entry) => PROVIDERS.includes(entry as OAuthProvider))) return null;
  const profile: Record<string, unknown> = { identities: [...(identities as OAuthProvider[])] };
  for (const key of [...TEXTS, ...FLAGS]) profile[key] = record[key];
  return profile as unknown as User;
}

let kept = true;

/**
 * Whether this sign-in may open the account offline later: not after a
 * sign-in that asked not to stay signed in, as on a shared computer.
 */
export function keepLastUser(keep: boolean): void {
  kept = keep;
  if (!keep) forgetLastUser();
}

export function rememberLastUser(user: unknown, now: number = Date.now()): void {
  if (!kept) return;
  const profile = profileOf(user);
  if (!profile) return;
  try {
    localStore()?.setItem(LAST_USER_KEY, JSON.stringify({ user: profile, savedAt: now }));
  } catch {
    // Offline opening is a convenience: a full storage only loses it.
  }
}

export function forgetLastUser(): void {
  // The kept frame shows this account's name and notices: it goes with it.
  forgetFrame();
  try {
    localStore()?.removeItem(LAST_USER_KEY);
  } catch {
    // Nothing to forget where nothing could be stored.
  }
}

/** The device's last confirmed account, saved less than 30 days ago; anything else is removed. */
export function readLastUser(now: number = Date.now()): User | null {
  let text: string | null;
  try {
    text = localStore()?.getItem(LAST_USER_KEY) ?? null;
  } catch {
    // Storage out of reach: nobody is remembered.
    return null;
  }
  if (text === null) return null;
  try {
    const stored = JSON.parse(text) as { user?: unknown; savedAt?: unknown } | null;
    const savedAt = stored?.savedAt;
    const profile = profileOf(stored?.user);
    if (profile && typeof savedAt === 'number' && Number.isFinite(savedAt) && savedAt <= now && now - savedAt < LAST_USER_MAX_AGE_MS) {
      return profile;
    }
  } catch {
    // Unreadable: removed below.
  }
  forgetLastUser();
  return null;
}

export function markOffline(user: User): User {
  offlineUsers.add(user);
  return user;
}

/** True for an account opened from this device's memory while the server was unreachable. */
export function isOfflineUser(user: unknown): boolean {
  return typeof user === 'object' && user !== null && offlineUsers.has(user as User);
}
