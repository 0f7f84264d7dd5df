// The account's own settings on the test account server: profile, password,
// second factor with its recovery codes, devices, linked sign-in providers,
// the security journal and deletion. The records are the account server's;
// the journal is this module's own table in the server's store.
import { randomBytes } from 'node:crypto';
import encodeQR from 'qr';
import { TOTP, Secret } from 'otpauth';
import { body, failure, ok, type RecordedRequest, type ScriptedAnswer, segment, text } from './http';
import type { Store, Table } from './store';
import { NAME_MAX, newRecoveryCodes, newTotpSecret, passwordRules, sha256, totpValid, type FieldRules } from './sign-in';

export type Provider = 'google' | 'apple';
export const PROVIDERS: readonly Provider[] = ['google', 'apple'];

/** A provider's account linked to ours: the provider's stable subject for that person. */
export interface Identity {
  provider: Provider;
  subject: string;
}

export interface AccountUser {
  id: string;
  name: string;
  email: string;
  /** Empty for an account that signs in without a password (a provider, a magic link). */
  passwordHash: string;
  locale?: 'fr' | 'en';
  timezone?: string;
  totpSecret?: string;
  recoveryHashes?: string[];
  /** The secret shown at set-up, waiting for its first code. */
  pendingTotpSecret?: string;
  identities?: Identity[];
  conflictStrategy?: 'crdt' | 'lww' | 'manual';
}

export interface AccountSession {
  userId: string;
  deviceId: string;
}

export interface AccountDevice {
  id: string;
  userId: string;
  name: string;
  platform?: string;
  appVersion?: string | null;
  storageBytes?: number;
  createdAt?: string;
  lastSeenAt?: string | null;
}

/** One line of the security journal. */
export interface AuditEntry {
  id: string;
  userId: string;
  event: string;
  at: string;
  deviceName: string | null;
  /** A provider or device name the event concerns. */
  subject?: string;
}

type Handler = (request: RecordedRequest, session: AccountSession) => ScriptedAnswer;

/** What the account server lends these routes. Records handed out are copies: a change is kept once saved. */
export interface AccountHost {
  route(method: string, path: string, handler: Handler): void;
  user(id: string): AccountUser | undefined;
  saveUser(user: AccountUser): void;
  userJson(user: AccountUser): unknown;
  passwordMatches(user: AccountUser, password: string): boolean;
  /** Sets the password on `user`; saving it is the caller's. */
  setPassword(user: AccountUser, password: string): void;
  device(id: string): AccountDevice | undefined;
  devicesOf(userId: string): AccountDevice[];
  sessionsOf(userId: string): AccountSession[];
  /** Ends each of the account's sessions for which `drop` is true. */
  endSessions(userId: string, drop: (session: AccountSession) => boolean): void;
  /** Forgets the account's trusted devices. */
  forgetTrusted(userId: string): void;
  removeUser(userId: string): void;
  now(): number;
  store: Store;
}

const invalid = (fields: FieldRules) => failure(422, { code: 'validation_failed', fields });
const refused = (code: string) => failure(422, { code });

/** The rules an authenticator code breaks: six digits, spaces aside. */
export function codeRules(code: unknown): string[] {
  if (typeof code !== 'string' || code.trim() === '') return ['required'];
  return /^\d{6}$/.test(code.replace(/\s/g, '')) ? [] : ['digits:6'];
}

/** True for a zone name the runtime knows ("Europe/Paris", "UTC"). */
export function knownTimeZone(zone: unknown): boolean {
  if (typeof zone !== 'string' || zone === '' || zone.length > 64) return false;
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

/** The rules a profile change breaks; a field left out is not changed. */
export function profileRules(input: Record<string, unknown>): FieldRules {
  const rules: FieldRules = {};
  if ('name' in input) {
    if (typeof input.name !== 'string' || input.name.trim() === '') rules.name = ['required'];
    else if ([...input.name.trim()].length > NAME_MAX) rules.name = [`max:${NAME_MAX}`];
  }
  if ('locale' in input && input.locale !== 'fr' && input.locale !== 'en') rules.locale = ['in:fr,en'];
  if ('timezone' in input && !knownTimeZone(input.timezone)) rules.timezone = ['timezone'];
  if ('conflict_strategy' in input && !['crdt', 'lww', 'manual'].includes(text(input.conflict_strategy))) rules.conflict_strategy = ['in:crdt,lww,manual'];
  return rules;
}

/** The authenticator's set-up address, and its QR code as an SVG document. */
function setupOf(user: AccountUser, secret: string) {
  const uri = new TOTP({ issuer: 'Ombrail', label: user.email, algorithm: 'SHA1', digits: 6, period: 30, secret: Secret.fromBase32(secret) }).toString();
  return { qr_svg: encodeQR(uri, 'svg'), secret };
}

export class AccountRoutes {
  /** The accounts' security journal, oldest first. */
  readonly journal: Table<AuditEntry>;

  constructor(private readonly host: AccountHost) {
    this.journal = host.store.table<AuditEntry>('audit_log', { key: 'id', columns: { userId: 'TEXT' } });
    this.routes();
  }

  /** Adds a line to the account's journal. */
  record(userId: string, event: string, session: AccountSession | null, subject?: string): void {
    const device = session ? this.host.device(session.deviceId) : undefined;
    this.journal.put({
      id: randomBytes(8).toString('hex'),
      userId,
      event,
      at: new Date(this.host.now()).toISOString(),
      deviceName: device?.name ?? null,
      ...(subject === undefined ? {} : { subject }),
    });
  }

  /**
   * The account's proof for a change of its second factor or its deletion:
   * its password, or without one a current authenticator code.
   */
  private proofRefusal(user: AccountUser, input: Record<string, unknown>): ScriptedAnswer | null {
    if (user.passwordHash !== '') {
      if (!text(input.password)) return invalid({ password: ['required'] });
      return this.host.passwordMatches(user, text(input.password)) ? null : refused('auth.invalid_current_password');
    }
    if (user.totpSecret === undefined) return null;
    const rules = codeRules(input.code);
    if (rules.length > 0) return invalid({ code: rules });
    return totpValid(user.totpSecret, text(input.code).replace(/\s/g, ''), this.host.now()) ? null : refused('auth.two_factor_invalid');
  }

  private routes(): void {
    const { host } = this;
    const me = (session: AccountSession) => host.user(session.userId)!;

    host.route('GET', '/me', (_request, session) => ok(host.userJson(me(session))));
    host.route('PATCH', '/me', (request, session) => {
      const user = me(session);
      const input = body(request);
      const rules = profileRules(input);
      if (Object.keys(rules).length > 0) return invalid(rules);
      if ('name' in input) user.name = text(input.name).trim();
      if ('locale' in input) user.locale = input.locale as 'fr' | 'en';
      if ('timezone' in input) user.timezone = text(input.timezone);
      if ('conflict_strategy' in input) user.conflictStrategy = input.conflict_strategy as AccountUser['conflictStrategy'];
      host.saveUser(user);
      return ok(host.userJson(user));
    });

    host.route('PUT', '/me/password', (request, session) => {
      const user = me(session);
      const input = body(request);
      const rules = passwordRules(input.password);
      if (user.passwordHash !== '') {
        if (!text(input.current_password)) return invalid({ current_password: ['required'], ...(rules.length > 0 ? { password: rules } : {}) });
        if (!host.passwordMatches(user, text(input.current_password))) return refused('auth.invalid_current_password');
      }
      if (rules.length > 0) return invalid({ password: rules });
      const first = user.passwordHash === '';
      host.setPassword(user, text(input.password));
      host.saveUser(user);
      // Whoever knew the former password is signed out everywhere but here.
      host.endSessions(user.id, (other) => other.deviceId !== session.deviceId);
      this.record(user.id, first ? 'password.set' : 'password.changed', session);
      return { status: 204 };
    });

    host.route('POST', '/me/two-factor', (request, session) => {
      const user = me(session);
      if (user.totpSecret !== undefined) return refused('auth.two_factor_already_enabled');
      const input = body(request);
      if (user.passwordHash !== '') {
        if (!text(input.password)) return invalid({ password: ['required'] });
        if (!host.passwordMatches(user, text(input.password))) return refused('auth.invalid_current_password');
      }
      user.pendingTotpSecret = newTotpSecret();
      host.saveUser(user);
      return ok(setupOf(user, user.pendingTotpSecret));
    });
    host.route('POST', '/me/two-factor/confirm', (request, session) => {
      const user = me(session);
      const { code } = body(request);
      const rules = codeRules(code);
      if (rules.length > 0) return invalid({ code: rules });
      if (user.pendingTotpSecret === undefined) return refused('auth.two_factor_not_pending');
      if (!totpValid(user.pendingTotpSecret, text(code).replace(/\s/g, ''), host.now())) return refused('auth.two_factor_invalid');
      user.totpSecret = user.pendingTotpSecret;
      delete user.pendingTotpSecret;
      const codes = newRecoveryCodes();
      user.recoveryHashes = codes.map(sha256);
      host.saveUser(user);
      this.record(user.id, 'two_factor.enabled', session);
      return ok({ recovery_codes: codes });
    });
    host.route('DELETE', '/me/two-factor', (request, session) => {
      const user = me(session);
      if (user.totpSecret === undefined) return refused('auth.two_factor_not_enabled');
      const refusal = this.proofRefusal(user, body(request));
      if (refusal) return refusal;
      delete user.totpSecret;
      delete user.recoveryHashes;
      host.saveUser(user);
      host.forgetTrusted(user.id);
      this.record(user.id, 'two_factor.disabled', session);
      return { status: 204 };
    });
    host.route('POST', '/me/two-factor/recovery-codes', (request, session) => {
      const user = me(session);
      if (user.totpSecret === undefined) return refused('auth.two_factor_not_enabled');
      const refusal = this.proofRefusal(user, body(request));
      if (refusal) return refusal;
      const codes = newRecoveryCodes();
      user.recoveryHashes = codes.map(sha256);
      host.saveUser(user);
      this.record(user.id, 'two_factor.recovery_codes', session);
      return ok({ recovery_codes: codes });
    });

    // A device is listed while one of its sessions is open.
    host.route('GET', '/me/devices', (_request, session) => {
      const open = new Set(host.sessionsOf(session.userId).map((entry) => entry.deviceId));
      const epoch = new Date(0).toISOString();
      return ok(
        host
          .devicesOf(session.userId)
          .filter((device) => open.has(device.id))
          .map((device) => ({
            id: device.id,
            name: device.name,
            platform: device.platform ?? 'web',
            app_version: device.appVersion ?? null,
            current: device.id === session.deviceId,
            last_seen_at: device.lastSeenAt ?? null,
            last_sync_at: null,
            storage_bytes: device.storageBytes ?? null,
            created_at: device.createdAt ?? epoch,
          })),
      );
    });
    host.route('DELETE', '/me/devices/:id', (request, session) => {
      const id = segment(request, 5);
      const device = host.device(id);
      if (!device || device.userId !== session.userId) return failure(404, { code: 'not_found' });
      host.endSessions(session.userId, (entry) => entry.deviceId === device.id);
      this.record(session.userId, 'device.revoked', session, device.name);
      return { status: 204 };
    });

    host.route('GET', '/me/audit-logs', (_request, session) =>
      ok(
        this.journal
          .where({ userId: session.userId })
          .reverse()
          .map((entry) => ({ id: entry.id, event: entry.event, subject: entry.subject ?? null, device_name: entry.deviceName, created_at: entry.at })),
      ),
    );

    host.route('DELETE', '/me/identities/:provider', (request, session) => {
      const user = me(session);
      const provider = segment(request, 5) as Provider;
      const identities = user.identities ?? [];
      if (!PROVIDERS.includes(provider) || !identities.some((identity) => identity.provider === provider)) return failure(404, { code: 'not_found' });
      // Without a password and another provider, this is the only way back in.
      if (user.passwordHash === '' && identities.length === 1) return refused('auth.last_login_method');
      user.identities = identities.filter((identity) => identity.provider !== provider);
      host.saveUser(user);
      this.record(user.id, 'identity.unlinked', session, provider);
      return { status: 204 };
    });

    host.route('DELETE', '/me', (request, session) => {
      const user = me(session);
      const refusal = this.proofRefusal(user, body(request));
      if (refusal) return refusal;
      host.endSessions(user.id, () => true);
      host.forgetTrusted(user.id);
      host.removeUser(user.id);
      return { status: 204 };
    });
  }
}
