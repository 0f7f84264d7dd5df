// The pieces of the account server's sign-in that need no state: field
// rules, cookies, ids, password hashes, one-time tokens and authenticator
// codes.
import { createHash, randomBytes, scryptSync } from 'node:crypto';
import { Secret, TOTP } from 'otpauth';
import type { RecordedRequest } from './http';

export const SESSION_COOKIE = 'ombrail_session';
export const MAGIC_COOKIE = 'ombrail_magic';
export const TRUSTED_COOKIE = 'ombrail_trusted';
export const MINUTE = 60_000;
export const DAY = 86_400_000;
export const MAGIC_LINK_MS = 15 * MINUTE;
export const RESET_MS = 60 * MINUTE;
export const CHALLENGE_MS = 10 * MINUTE;
export const TRUSTED_MS = 30 * DAY;
export const REMEMBER_S = 30 * 86_400;
/** Failed sign-ins of one address within a minute before 429. */
export const LOGIN_ATTEMPTS = 5;
/** One magic link per address and minute. */
export const MAGIC_LINK_GAP_MS = MINUTE;
/** One verification mail per account and minute. */
export const VERIFICATION_GAP_MS = MINUTE;

export const sha256 = (text: string) => createHash('sha256').update(text).digest('hex');
// A light cost: the passwords are hashed, but tests sign in often.
export const passwordHash = (password: string, salt: string) => scryptSync(password, salt, 32, { N: 1024 });
/** An account's or a device's id: 26 characters of a lower-case base 32. */
export const newId = () => {
  const alphabet = '0123456789abcdefghjkmnpqrstvwxyz';
  return [...randomBytes(26)].map((byte) => alphabet[byte % 32]).join('');
};
/** 32 random bytes as 43 base64url characters. */
export const oneTimeToken = () => randomBytes(32).toString('base64url');

export function cookiesOf(request: RecordedRequest): Record<string, string> {
  const cookies: Record<string, string> = {};
  const header = request.headers.cookie;
  for (const part of (typeof header === 'string' ? header : '').split(';')) {
    const at = part.indexOf('=');
    if (at > 0) cookies[part.slice(0, at).trim()] = decodedOrRaw(part.slice(at + 1).trim());
  }
  return cookies;
}

// Cookies on 127.0.0.1 are shared by every port: another program's cookie
// that is not percent-encoded must not make each request here fail.
function decodedOrRaw(value: string): string {
  try {
    return decodeURIComponent(value);
  } catch {
    return value;
  }
}

export function setCookie(name: string, value: string, maxAgeSeconds?: number): string {
  const lasting = maxAgeSeconds === undefined ? '' : `; Max-Age=${maxAgeSeconds}`;
  return `${name}=${encodeURIComponent(value)}; Path=/; HttpOnly; SameSite=Lax${lasting}`;
}

export const clearCookie = (name: string) => `${name}=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0`;

export type FieldRules = Record<string, string[]>;

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** The rules a new password breaks: at least 12 characters, at most 72 bytes. */
export function passwordRules(password: unknown): string[] {
  if (typeof password !== 'string' || password === '') return ['required'];
  if ([...password].length < 12) return ['min:12'];
  if (Buffer.byteLength(password) > 72) return ['max_bytes:72'];
  return [];
}

export function emailRules(email: unknown): string[] {
  if (typeof email !== 'string' || email.trim() === '') return ['required'];
  return EMAIL.test(email) ? [] : ['email'];
}

/** The longest account name, in characters, at registration as in the profile. */
export const NAME_MAX = 255;

export function registrationRules(input: Record<string, unknown>, taken: (email: string) => boolean): FieldRules {
  const rules: FieldRules = {};
  if (typeof input.name !== 'string' || input.name.trim() === '') rules.name = ['required'];
  else if ([...input.name.trim()].length > NAME_MAX) rules.name = [`max:${NAME_MAX}`];
  const email = emailRules(input.email);
  if (email.length === 0 && taken(String(input.email))) email.push('unique');
  if (email.length > 0) rules.email = email;
  const password = passwordRules(input.password);
  if (password.length > 0) rules.password = password;
  if (input.locale !== 'fr' && input.locale !== 'en') rules.locale = ['in:fr,en'];
  return rules;
}

export function newTotpSecret(): string {
  return new Secret({ size: 20 }).base32;
}

function totp(secret: string): TOTP {
  return new TOTP({ issuer: 'Ombrail', label: 'Ombrail', algorithm: 'SHA1', digits: 6, period: 30, secret: Secret.fromBase32(secret) });
}

export const totpCode = (secret: string, now: number) => totp(secret).generate({ timestamp: now });

/** A code of this period or the one either side, to allow for clocks a little apart. */
export const totpValid = (secret: string, code: string, now: number) => totp(secret).validate({ token: code, timestamp: now, window: 1 }) !== null;

/** Eight single-use codes such as "ab12-cd34". */
export const newRecoveryCodes = () => Array.from({ length: 8 }, () => {
  const hex = randomBytes(4).toString('hex');
  return `${hex.slice(0, 4)}-${hex.slice(4)}`;
});
