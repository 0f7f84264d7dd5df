// The account server's sign-in routes: registration, sign-in by password or
// magic link with the second factor's challenge and trusted devices,
// sign-out, the forgotten password's reset, the verification mail and the
// current device's storage figure. Each sign-in opens a session on a new
// device record: a device's bearer token, or a browser's HttpOnly cookie.
// The one-time records live in this module's tables; the mails the server
// would send, and the counts that limit how often, stay in memory.
import { randomBytes } from 'node:crypto';
import type { AccountDevice, AccountSession, AccountUser } from './account-routes';
import { body, failure, ok, type RecordedRequest, type ScriptedAnswer, text } from './http';
import {
  CHALLENGE_MS, LOGIN_ATTEMPTS, MAGIC_COOKIE, MAGIC_LINK_GAP_MS, MAGIC_LINK_MS, MINUTE, REMEMBER_S, RESET_MS, SESSION_COOKIE, TRUSTED_COOKIE, TRUSTED_MS, VERIFICATION_GAP_MS,
  clearCookie, cookiesOf, emailRules, newId, newRecoveryCodes, newTotpSecret, oneTimeToken, passwordHash, passwordRules, registrationRules, setCookie, sha256, totpCode, totpValid,
  type FieldRules,
} from './sign-in';
import type { Store } from './store';

/** An account as sign-in sees it: with its password's salt and whether its address is verified. */
export interface SignInUser extends AccountUser {
  salt: string;
  /** A new account's address is unverified until a test marks it verified; accounts kept from before count as verified. */
  emailVerified?: boolean;
}

/** A session as it is stored: under the hash of its bearer token or cookie. */
export interface SignInSession extends AccountSession {
  tokenHash: string;
  /** Carried by the browser's cookie rather than a bearer token. */
  cookie?: boolean;
}

/** A one-time token's record, kept under the token's hash. */
export interface Ticket {
  tokenHash: string;
  userId: string;
  expiresAt: number;
}

export interface Challenge extends Ticket {
  /** The device of the sign-in that asked for a second factor; none for a browser. */
  device: Record<string, unknown> | null;
  remember: boolean;
}

export interface MagicLink extends Ticket {
  device: Record<string, unknown> | null;
  binding: string;
}

/** The last mail sent to an address: its token and the link that carries it. */
export interface Mail {
  kind: 'magic' | 'reset';
  token: string;
  link: string;
}

/** What the account server lends the sign-in routes. Records handed out are copies: a change is kept once saved. */
export interface SignInHost {
  /** A route; `open` lets a visitor in, whose `session` is then null. */
  route(method: string, path: string, handler: (request: RecordedRequest, session: AccountSession) => ScriptedAnswer, open?: boolean): void;
  user(id: string): SignInUser | undefined;
  userByEmail(email: unknown): SignInUser | undefined;
  saveUser(user: SignInUser): void;
  userJson(user: SignInUser): unknown;
  /** False for an account without a password, whatever is given. */
  passwordMatches(user: SignInUser, password: string): boolean;
  /** Sets the password on `user`; saving it is the caller's. */
  setPassword(user: SignInUser, password: string): void;
  device(id: string): AccountDevice | undefined;
  saveDevice(device: AccountDevice): void;
  saveSession(session: SignInSession): void;
  /** Ends the session stored under that token hash, if any. */
  endSession(tokenHash: string): void;
  /** Ends every session of the account. */
  endSessions(userId: string): void;
  now(): number;
  store: Store;
}

export interface SignInSettings {
  /** New accounts start with a verified address: for a server that sends no mail to verify it with. */
  verifyOnRegistration?: boolean;
}

/** The tables only sign-in uses. */
function signInTables(store: Store) {
  return {
    challenges: store.table<Challenge>('two_factor_challenges', { key: 'tokenHash' }),
    trusted: store.table<Ticket>('trusted_devices', { key: 'tokenHash', columns: { userId: 'TEXT' } }),
    magicLinks: store.table<MagicLink>('magic_links', { key: 'tokenHash' }),
    resets: store.table<Ticket>('password_resets', { key: 'tokenHash' }),
  };
}

export type SignInTables = ReturnType<typeof signInTables>;

/** The device a request names in its body (a desktop's sign-in); null for a browser. */
export function deviceOf(request: RecordedRequest): Record<string, unknown> | null {
  const device = body(request).device;
  return typeof device === 'object' && device !== null && !Array.isArray(device) ? (device as Record<string, unknown>) : null;
}

export class SignInRoutes {
  /** The tables, for moving an older state file in. */
  readonly tables: SignInTables;
  private readonly db: SignInTables;
  private readonly mails = new Map<string, Mail>();
  private readonly failedLogins = new Map<string, number[]>();
  private readonly magicSentAt = new Map<string, number>();
  private readonly verificationSentAt = new Map<string, number>();

  constructor(
    private readonly host: SignInHost,
    private readonly settings: SignInSettings = {},
  ) {
    this.db = this.tables = signInTables(host.store);
    this.routes();
  }

  /** The last mail the server would have sent to `email`; it sends none. */
  lastMail(email: string): Mail | undefined {
    return this.mails.get(email);
  }

  /** Turns on the second factor of `email`'s account; the codes come from `twoFactorCode`. */
  enableTwoFactor(email: string): { secret: string; recoveryCodes: string[] } {
    const secret = newTotpSecret();
    const recoveryCodes = newRecoveryCodes();
    this.host.saveUser({ ...this.host.userByEmail(email)!, totpSecret: secret, recoveryHashes: recoveryCodes.map(sha256) });
    return { secret, recoveryCodes };
  }

  /** The authenticator's current code for `email`, by the server's clock (a set-up waiting for its code included). */
  twoFactorCode(email: string): string {
    const user = this.host.userByEmail(email)!;
    return totpCode((user.totpSecret ?? user.pendingTotpSecret)!, this.host.now());
  }

  /** Forgets the account's trusted devices. */
  forgetTrusted(userId: string): void {
    this.db.trusted.deleteWhere({ userId });
  }

  /** A signed-in answer: a bearer token for a device, an HttpOnly cookie for a browser. */
  private signIn(user: SignInUser, device: Record<string, unknown> | null, remember: boolean, extra: { trusted?: string } = {}): ScriptedAnswer {
    const { token, cookies } = this.openSession(user, device, remember);
    if (device) {
      return ok({ status: 'authenticated', user: this.host.userJson(user), token, ...(extra.trusted ? { trusted_device_token: extra.trusted } : {}) });
    }
    if (extra.trusted) cookies.push(setCookie(TRUSTED_COOKIE, extra.trusted, TRUSTED_MS / 1000));
    return ok({ status: 'authenticated', user: this.host.userJson(user) }, { headers: { 'Set-Cookie': cookies } });
  }

  /** A new session on a new device record: a device's bearer token, or a browser's cookie. */
  openSession(user: SignInUser, device: Record<string, unknown> | null, remember: boolean): { token: string; cookies: string[] } {
    const token = randomBytes(32).toString('hex');
    const deviceId = newId();
    const now = new Date(this.host.now()).toISOString();
    const platform = text(device?.platform);
    this.host.saveDevice({
      id: deviceId, userId: user.id, name: text(device?.name) || 'Navigateur', platform: device ? platform || 'windows' : 'web',
      appVersion: text(device?.app_version) || null, createdAt: now, lastSeenAt: now,
    });
    this.host.saveSession({ tokenHash: sha256(token), userId: user.id, deviceId, ...(device ? {} : { cookie: true }) });
    return { token, cookies: device ? [] : [setCookie(SESSION_COOKIE, token, remember ? REMEMBER_S : undefined)] };
  }

  /** Signs in at once, or asks for the second factor unless this device is trusted. */
  passFirstFactor(user: SignInUser, request: RecordedRequest, remember: boolean): ScriptedAnswer {
    const device = deviceOf(request);
    const challenge = this.challengeFor(user, device, request, remember);
    if (challenge !== null) return ok({ status: 'two_factor_required', challenge });
    return this.signIn(user, device, remember);
  }

  /** A second-factor challenge for this sign-in, or null when none is due (no second factor, a trusted device). */
  challengeFor(user: SignInUser, device: Record<string, unknown> | null, request: RecordedRequest, remember: boolean): string | null {
    if (user.totpSecret === undefined) return null;
    const trusted = text(device ? device.trusted_token : cookiesOf(request)[TRUSTED_COOKIE]);
    const record = trusted ? this.db.trusted.get(sha256(trusted)) : undefined;
    if (record && record.userId === user.id && record.expiresAt > this.host.now()) return null;
    const challenge = oneTimeToken();
    this.db.challenges.put({ tokenHash: sha256(challenge), userId: user.id, expiresAt: this.host.now() + CHALLENGE_MS, device, remember });
    return challenge;
  }

  /** Remembers a sign-in failure of `email`; true once the address had too many this minute. */
  private tooManyLogins(email: string, failed: boolean): boolean {
    const recent = (this.failedLogins.get(email) ?? []).filter((at) => at > this.host.now() - MINUTE);
    if (failed) recent.push(this.host.now());
    this.failedLogins.set(email, recent);
    return recent.length > LOGIN_ATTEMPTS;
  }

  private routes(): void {
    const invalid = (fields: FieldRules) => failure(422, { code: 'validation_failed', fields });
    const tooMany = (seconds: number) => failure(429, { code: 'too_many_requests', retry_after: seconds }, { headers: { 'Retry-After': String(seconds) } });

    this.host.route(
      'POST',
      '/auth/register',
      (request) => {
        const input = body(request);
        const rules = registrationRules(input, (email) => this.host.userByEmail(email) !== undefined);
        if (Object.keys(rules).length > 0) return invalid(rules);
        const user: SignInUser = {
          id: newId(), name: text(input.name).trim(), email: text(input.email), salt: '', passwordHash: '', locale: input.locale as 'fr' | 'en',
          emailVerified: this.settings.verifyOnRegistration === true,
        };
        this.host.setPassword(user, text(input.password));
        this.host.saveUser(user);
        return this.signIn(user, deviceOf(request), true);
      },
      true,
    );
    this.host.route(
      'POST',
      '/auth/login',
      (request) => {
        const { email, password, remember } = body(request);
        const rules: FieldRules = {};
        if (emailRules(email).includes('required')) rules.email = ['required'];
        if (!text(password)) rules.password = ['required'];
        if (Object.keys(rules).length > 0) return invalid(rules);
        if (this.tooManyLogins(text(email), false)) return tooMany(60);
        const user = this.host.userByEmail(email);
        // A missing account costs the same hashing as a wrong password.
        if (!user) passwordHash(text(password), 'none');
        if (!user || !this.host.passwordMatches(user, text(password))) {
          return this.tooManyLogins(text(email), true) ? tooMany(60) : failure(422, { code: 'auth.invalid_credentials' });
        }
        return this.passFirstFactor(user, request, remember === true);
      },
      true,
    );
    this.host.route('POST', '/auth/logout', (request) => {
      const header = request.headers.authorization;
      const token = typeof header === 'string' && header.startsWith('Bearer ') ? header.slice(7) : cookiesOf(request)[SESSION_COOKIE] ?? '';
      this.host.endSession(sha256(token));
      return { status: 204, headers: { 'Set-Cookie': clearCookie(SESSION_COOKIE) } };
    });
    this.host.route(
      'POST',
      '/auth/two-factor/challenge',
      (request) => {
        const input = body(request);
        const key = sha256(text(input.challenge));
        const challenge = this.db.challenges.get(key);
        if (!challenge || challenge.expiresAt <= this.host.now()) {
          this.db.challenges.delete(key);
          return failure(422, { code: 'auth.challenge_expired' });
        }
        const user = this.host.user(challenge.userId)!;
        const code = text(input.code).replace(/\s/g, '');
        const recovery = text(input.recovery_code).trim().toLowerCase();
        if (!code && !recovery) return invalid({ code: ['required'] });
        let passed = false;
        if (recovery) {
          const index = (user.recoveryHashes ?? []).indexOf(sha256(recovery));
          if (index >= 0) {
            user.recoveryHashes!.splice(index, 1);
            this.host.saveUser(user);
          }
          passed = index >= 0;
        } else {
          passed = user.totpSecret !== undefined && totpValid(user.totpSecret, code, this.host.now());
        }
        if (!passed) return failure(422, { code: 'auth.two_factor_invalid' });
        this.db.challenges.delete(key);
        let trusted: string | undefined;
        if (input.trust_device === true) {
          trusted = oneTimeToken();
          this.db.trusted.put({ tokenHash: sha256(trusted), userId: user.id, expiresAt: this.host.now() + TRUSTED_MS });
        }
        // The challenge answers for the sign-in that asked for it, device and all.
        return this.signIn(user, challenge.device, challenge.remember, { trusted });
      },
      true,
    );
    this.host.route(
      'POST',
      '/auth/magic-link',
      (request) => {
        const { email } = body(request);
        const rules = emailRules(email);
        if (rules.length > 0) return invalid({ email: rules });
        const last = this.magicSentAt.get(text(email));
        if (last !== undefined && this.host.now() - last < MAGIC_LINK_GAP_MS) return tooMany(Math.ceil((last + MAGIC_LINK_GAP_MS - this.host.now()) / 1000));
        this.magicSentAt.set(text(email), this.host.now());
        const user = this.host.userByEmail(email);
        const device = deviceOf(request);
        // A browser's link is bound to a cookie script cannot read; a device's to the binding it keeps.
        const binding = device ? text(body(request).binding) : oneTimeToken();
        const headers: Record<string, string> = device ? {} : { 'Set-Cookie': setCookie(MAGIC_COOKIE, binding, MAGIC_LINK_MS / 1000) };
        if (user && binding) {
          const token = oneTimeToken();
          this.db.magicLinks.put({ tokenHash: sha256(token), userId: user.id, expiresAt: this.host.now() + MAGIC_LINK_MS, device, binding });
          const link = device ? `ombrail://auth/magic?token=${token}` : `/auth/magic?token=${token}`;
          this.mails.set(user.email, { kind: 'magic', token, link });
        }
        return { status: 204, headers };
      },
      true,
    );
    this.host.route(
      'POST',
      '/auth/magic-link/consume',
      (request) => {
        const key = sha256(text(body(request).token));
        const link = this.db.magicLinks.get(key);
        if (!link || link.expiresAt <= this.host.now()) {
          this.db.magicLinks.delete(key);
          return failure(422, { code: 'auth.magic_link_invalid' });
        }
        const device = deviceOf(request);
        const binding = device ? text(body(request).binding) : (cookiesOf(request)[MAGIC_COOKIE] ?? '');
        // Opened elsewhere than where it was asked for: refused, yet still good where it belongs.
        if (!binding || binding !== link.binding || (device === null) !== (link.device === null)) {
          return failure(422, { code: 'auth.magic_link_invalid' });
        }
        this.db.magicLinks.delete(key);
        const user = this.host.user(link.userId)!;
        return this.passFirstFactor(user, request, true);
      },
      true,
    );
    this.host.route(
      'POST',
      '/auth/password/forgot',
      (request) => {
        const { email } = body(request);
        const rules = emailRules(email);
        if (rules.length > 0) return invalid({ email: rules });
        const user = this.host.userByEmail(email);
        if (user) {
          const token = oneTimeToken();
          this.db.resets.put({ tokenHash: sha256(token), userId: user.id, expiresAt: this.host.now() + RESET_MS });
          const query = new URLSearchParams({ token, email: user.email });
          this.mails.set(user.email, { kind: 'reset', token, link: `/reset-password?${query}` });
        }
        return { status: 204 };
      },
      true,
    );
    this.host.route(
      'POST',
      '/auth/password/reset',
      (request) => {
        const { token, email, password } = body(request);
        const rules = passwordRules(password);
        if (rules.length > 0) return invalid({ password: rules });
        const key = sha256(text(token));
        const reset = this.db.resets.get(key);
        const user = this.host.userByEmail(email);
        if (!reset || !user || reset.userId !== user.id || reset.expiresAt <= this.host.now()) return failure(422, { code: 'auth.invalid_reset_token' });
        this.db.resets.delete(key);
        this.host.setPassword(user, text(password));
        this.host.saveUser(user);
        this.host.endSessions(user.id);
        return { status: 204 };
      },
      true,
    );
    this.host.route('POST', '/auth/email/resend', (_request, session) => {
      const user = this.host.user(session.userId)!;
      const last = this.verificationSentAt.get(user.id);
      if (last !== undefined && this.host.now() - last < VERIFICATION_GAP_MS) return tooMany(Math.ceil((last + VERIFICATION_GAP_MS - this.host.now()) / 1000));
      this.verificationSentAt.set(user.id, this.host.now());
      return { status: 204 };
    });
    this.host.route('PATCH', '/me/devices/current', (request, session) => {
      const device = this.host.device(session.deviceId)!;
      const bytes = body(request).storage_bytes;
      if (typeof bytes === 'number' && Number.isFinite(bytes) && bytes >= 0) this.host.saveDevice({ ...device, storageBytes: bytes });
      return { status: 204 };
    });
  }
}
