// A stateful account server for sync tests: accounts and sessions, projects
// with members and roles, each project's sequence log with idempotent pushes,
// snapshots that prune the log, versions and conflicts. It answers on
// 127.0.0.1 only, keeps its state in one SQLite database in its folder (see
// store.ts) or in memory, and has knobs for tests: scripted failures,
// dropped connections, gates that hold a request until a test lets it go,
// and an oracle that checks every snapshot holds the updates it prunes.
import { randomBytes, timingSafeEqual } from 'node:crypto';
import { existsSync, readFileSync, renameSync } from 'node:fs';
import { basename, join } from 'node:path';
import type { CollabRole } from '@ombrail/core';
import * as Y from 'yjs';
import { ASSET_MAX_BYTES, OrganisationRoutes } from './organisation-routes';
import { failure, HttpServer, ok, type RecordedRequest, type ScriptedAnswer, text } from './http';
import { CollabRoutes } from './collab-routes';
import { salvageObject } from './legacy-salvage';
import { Store, type Table } from './store';
import { ProjectRoutes, type Project, type ProjectView } from './project-routes';
import { SyncRoutes, type LogEntry, type SyncTables, type Version } from './sync-routes';
import { AccountRoutes, type AuditEntry, type Identity } from './account-routes';
import { OAuthRoutes, type OAuthSettings } from './oauth-routes';
import { SignInRoutes, deviceOf, type Challenge, type Mail, type MagicLink, type SignInTables, type Ticket } from './sign-in-routes';
import { servePages } from './web-pages';
import { MINUTE, SESSION_COOKIE, cookiesOf, newId, passwordHash, sha256 } from './sign-in';

const API = '/api/v1';
/** The desktop program's page origin. */
const DESKTOP_ORIGIN = 'ombrail-app://localhost';
const PROJECT_ID = /^[0-9a-z]{26}$/;
export const COMMENTS_UPDATE_MAX_BYTES = 64 * 1024;
/** The largest body of a route that carries JSON alone. */
export const JSON_BODY_MAX_BYTES = 4 * 1024 * 1024;
/** Routes that carry a file's or a document's bytes read up to the file limit, in base64 or in a form. */
const DATA_BODY_MAX_BYTES = Math.ceil((ASSET_MAX_BYTES * 4) / 3) + 1024 * 1024;
const DATA_ROUTES = new Set(['POST /sync/push', 'POST /sync/snapshot', 'POST /projects/:id/versions', 'PUT /projects/:id/edition', 'POST /projects/:id/assets']);

interface User {
  id: string;
  name: string;
  email: string;
  salt: string;
  passwordHash: string;
  locale?: 'fr' | 'en';
  /** A new account's address is unverified until a test marks it verified; accounts kept from before count as verified. */
  emailVerified?: boolean;
  totpSecret?: string;
  /** Hashes of the recovery codes not used yet. */
  recoveryHashes?: string[];
  conflictStrategy?: 'crdt' | 'lww' | 'manual';
  /** The set-up secret waiting for its first code. */
  pendingTotpSecret?: string;
  /** An IANA zone; "Europe/Paris" when never set. */
  timezone?: string;
  /** Linked sign-in providers. */
  identities?: Identity[];
}

interface Session {
  /** The hash of its bearer token or cookie. */
  tokenHash: string;
  userId: string;
  deviceId: string;
  /** Carried by the browser's cookie rather than a bearer token. */
  cookie?: boolean;
}

interface Device {
  id: string;
  userId: string;
  name: string;
  storageBytes?: number;
  platform?: string;
  appVersion?: string | null;
  createdAt?: string;
  lastSeenAt?: string | null;
}

interface Member {
  projectId: string;
  userId: string;
  role: CollabRole;
}

/** The account server's own tables; the route modules keep theirs. */
function accountTables(store: Store) {
  return {
    users: store.table<User>('users', { key: 'id', columns: { email: 'TEXT' } }),
    sessions: store.table<Session>('sessions', { key: 'tokenHash', columns: { userId: 'TEXT' } }),
    devices: store.table<Device>('devices', { key: 'id', columns: { userId: 'TEXT' } }),
    projects: store.table<Project>('projects', { key: 'id', columns: { ownerId: 'TEXT' } }),
    members: store.table<Member>('members', { key: (m) => `${m.projectId}|${m.userId}`, columns: { projectId: 'TEXT', userId: 'TEXT' } }),
  };
}

type AccountTables = ReturnType<typeof accountTables>;

/** The file the server kept its whole state in before it had a database. */
const LEGACY_FILE = 'account-server.json';

export interface AccountServerOptions {
  /** A folder to keep the state in, as an SQLite database; memory only without. */
  folder?: string;
  /** Hint compaction of a document past this many retained updates. */
  compactAfterUpdates?: number;
  /** Account space in bytes of retained updates and snapshots; past it pushes get 507. */
  quotaBytes?: number;
  /** Check that every snapshot holds each update it prunes. */
  oracle?: boolean;
  /** A fixed port; a free one by default. */
  port?: number;
  /** New accounts start with a verified address: for a server that sends no mail to verify it with. */
  verifyOnRegistration?: boolean;
  /** The stand-in sign-in provider's settings; its client secret is drawn at start when not given. */
  oauth?: Partial<OAuthSettings>;
  /** The origin readers open the web pages at (a read link's address); this server's own by default. */
  publicOrigin?: string;
  /** The public reading page's path before a link's token; "/app/read/" (the web build's) by default. */
  readPath?: string;
  /** A web build's folder, served under /app: the pages a read link opens. */
  pages?: string;
}

/** The web build serves its pages under /app, the public reading page at /read/<token>. */
const READ_PATH = '/app/read/';

/** An origin as a read link's address starts: http or https, nothing after the host. */
function publicOriginOf(value: string): string {
  const url = new URL(value);
  if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new Error(`a public origin is http or https: ${value}`);
  return url.origin;
}

/** A page path as a read link's address goes on: absolute, ending with the slash the token follows. */
function readPathOf(value: string): string {
  const segments = value.replace(/\/$/, '').split('/').slice(1);
  if (!value.startsWith('/') || segments.some((segment) => !/^[A-Za-z0-9._~-]+$/.test(segment) || /^\.+$/.test(segment))) {
    throw new Error(`not a page path: ${value}`);
  }
  return value.endsWith('/') ? value : `${value}/`;
}

export interface Gate {
  /** Resolves when a request reached the gate. */
  arrived: Promise<RecordedRequest>;
  release(): void;
}

export class AccountServer {
  readonly http: HttpServer;
  /** The database every route keeps its state in. */
  readonly store: Store;
  private readonly db: AccountTables;
  private readonly options: AccountServerOptions;
  private readonly handlers = new Map<string, (request: RecordedRequest) => ScriptedAnswer>();
  /** Registration, sign-in and its second factor, sign-out, password reset, the verification mail. */
  readonly signIn: SignInRoutes;
  /** The projects list, a project's fields, its deletion. */
  readonly projects: ProjectRoutes;
  /** Push, pull, snapshots, versions and conflicts. */
  readonly sync: SyncRoutes;
  /** Project files, web captures and writing statistics, with their knobs. */
  readonly organisation: OrganisationRoutes;
  /** Members, invitations, read links, reading, activity, notifications and presence. */
  readonly collab: CollabRoutes;
  /** Profile, password, second factor, devices, identities, journal and deletion. */
  readonly account: AccountRoutes;
  /** Sign-in with a provider through the stand-in provider this server also serves. */
  readonly oauth: OAuthRoutes;
  private clockOffsetMs = 0;
  private publicOrigin: string | undefined;

  private constructor(http: HttpServer, options: AccountServerOptions) {
    this.http = http;
    this.options = options;
    if (options.publicOrigin !== undefined) this.publicOrigin = publicOriginOf(options.publicOrigin);
    if (options.readPath !== undefined) readPathOf(options.readPath);
    this.store = new Store(options.folder);
    this.db = accountTables(this.store);
    this.signIn = new SignInRoutes(
      {
        route: (method, path, handler, open) => this.route(method, path, handler, open),
        user: (id) => this.user(id),
        userByEmail: (email) => this.userByEmail(email),
        saveUser: (user) => void this.db.users.put(user as User),
        userJson: (user) => this.userJson(user as User),
        passwordMatches: (user, password) => this.passwordMatches(user as User, password),
        setPassword: (user, password) => this.setPassword(user as User, password),
        device: (id) => this.db.devices.get(id),
        saveDevice: (device) => void this.db.devices.put(device),
        saveSession: (session) => void this.db.sessions.put(session),
        endSession: (tokenHash) => this.db.sessions.delete(tokenHash),
        endSessions: (userId) => this.db.sessions.deleteWhere({ userId }),
        now: () => this.now(),
        store: this.store,
      },
      { verifyOnRegistration: options.verifyOnRegistration === true },
    );
    this.projects = new ProjectRoutes({
      route: (method, path, handler) => this.route(method, path, handler),
      stored: (id) => this.db.projects.get(id),
      saveProject: (project) => void this.db.projects.put(project),
      project: (id) => this.project(id),
      // In the order the projects were made, as every account sees them.
      projectsOf: (userId) => this.db.projects.select('key IN (SELECT projectId FROM members WHERE userId = ?)', userId),
      roleIn: (projectId, userId) => this.roleIn(projectId, userId),
      setRole: (projectId, userId, role) => this.setRole(projectId, userId, role),
      bindStructure: (projectId) => this.sync.bindStructure(projectId),
      removeProject: (projectId) => {
        this.db.projects.delete(projectId);
        this.db.members.deleteWhere({ projectId });
        this.sync.forgetProject(projectId);
      },
      userName: (userId) => this.user(userId)?.name,
      conflictStrategy: (userId) => this.user(userId)?.conflictStrategy ?? 'crdt',
      unread: (userId) => this.collab.unread(userId),
    });
    this.sync = new SyncRoutes(
      {
        route: (method, path, handler) => this.route(method, path, handler),
        project: (id) => this.db.projects.get(id),
        saveProject: (project) => void this.db.projects.put(project as Project),
        projectsOwnedBy: (userId) => this.db.projects.where({ ownerId: userId }),
        roleIn: (projectId, userId) => this.roleIn(projectId, userId),
        deviceName: (deviceId) => this.db.devices.get(deviceId)?.name ?? null,
        userName: (userId) => this.user(userId)?.name ?? null,
        docEdited: (projectId, userId, docName) => this.collab.docEdited(projectId, userId, docName),
        versionTaken: (projectId, userId, version) => this.collab.versionTaken(projectId, userId, version),
        conflictChanged: (projectId, userId, change, docName) => this.collab.conflictChanged(projectId, userId, change, docName),
        store: this.store,
      },
      { compactAfterUpdates: options.compactAfterUpdates, quotaBytes: options.quotaBytes, oracle: options.oracle },
    );
    this.organisation = new OrganisationRoutes({
      route: (method, path, handler) => this.route(method, path, handler),
      roleIn: (id, userId) => this.roleIn(id, userId),
      store: this.store,
    });
    this.collab = new CollabRoutes({
      route: (...args) => this.route(...args),
      project: (id) => this.project(id),
      setRole: (projectId, userId, role) => this.setRole(projectId, userId, role),
      users: () => this.db.users.all(),
      nodeTitle: (projectId, docName) => this.sync.nodeTitle(projectId, docName),
      now: () => this.now(),
      store: this.store,
      readPages: () => ({ origin: this.publicOrigin ?? this.url, path: readPathOf(this.options.readPath ?? READ_PATH) }),
    });
    this.account = new AccountRoutes({
      route: (method, path, handler) => this.route(method, path, handler),
      user: (id) => this.user(id),
      saveUser: (user) => void this.db.users.put(user as User),
      userJson: (user) => this.userJson(user as User),
      passwordMatches: (user, password) => this.passwordMatches(user as User, password),
      setPassword: (user, password) => this.setPassword(user as User, password),
      device: (id) => this.db.devices.get(id),
      devicesOf: (userId) => this.db.devices.where({ userId }),
      sessionsOf: (userId) => this.db.sessions.where({ userId }),
      endSessions: (userId, drop) => {
        for (const session of this.db.sessions.where({ userId })) if (drop(session)) this.db.sessions.delete(session.tokenHash);
      },
      forgetTrusted: (userId) => this.signIn.forgetTrusted(userId),
      removeUser: (userId) => this.db.users.delete(userId),
      now: () => this.now(),
      store: this.store,
    });
    this.oauth = new OAuthRoutes(
      {
        route: (method, path, handler) => this.route(method, path, handler as (request: RecordedRequest, session: Session) => ScriptedAnswer, true),
        page: (method, path, handler) => void this.http.on(method, path, handler),
        origin: () => this.url,
        user: (id) => this.user(id),
        users: () => this.db.users.all(),
        saveUser: (user) => void this.db.users.put(user as User),
        createUser: ({ name, email, locale }) => {
          const user: User = { id: newId(), name, email, salt: '', passwordHash: '', locale, emailVerified: true };
          return this.db.users.put(user);
        },
        signInAnswer: (user, request) => this.signIn.passFirstFactor(user as User, request, true),
        browserSignIn: (user, request) => {
          const challenge = this.signIn.challengeFor(user as User, null, request, true);
          return challenge === null ? { cookies: this.signIn.openSession(user as User, null, true).cookies } : { challenge };
        },
        record: (userId, event, session, subject) => this.account.record(userId, event, session, subject),
        now: () => this.now(),
      },
      options.oauth,
    );
    if (options.folder) this.migrate(options.folder);
    if (options.pages !== undefined) servePages(http, options.pages);
  }

  static async start(options: AccountServerOptions = {}): Promise<AccountServer> {
    const http = await HttpServer.start({ port: options.port, maxBodyBytes: JSON_BODY_MAX_BYTES });
    try {
      return new AccountServer(http, options);
    } catch (error) {
      await http.close();
      throw error;
    }
  }

  get url(): string {
    return this.http.url;
  }

  async close(): Promise<void> {
    await this.http.close();
    this.store.close();
  }

  // ---- Knobs ----

  /** The server's clock, which tests move forward. */
  now(): number {
    return Date.now() + this.clockOffsetMs;
  }

  advanceClock(ms: number): void {
    this.clockOffsetMs += ms;
  }

  /** Names where readers open the web pages, for a page server started after this one. */
  setPublicOrigin(origin: string): void {
    this.publicOrigin = publicOriginOf(origin);
  }

  /** The last mail the server would have sent to `email`; it sends none. */
  lastMail(email: string): Mail | undefined {
    return this.signIn.lastMail(email);
  }

  /** Marks `email`'s address verified or not, as its verification link would. */
  setEmailVerified(email: string, verified: boolean): void {
    this.db.users.put({ ...this.userByEmail(email)!, emailVerified: verified });
  }

  /** Turns on the second factor of `email`'s account; the codes come from `twoFactorCode`. */
  enableTwoFactor(email: string): { secret: string; recoveryCodes: string[] } {
    return this.signIn.enableTwoFactor(email);
  }

  /** The authenticator's current code for `email`, by the server's clock (a set-up waiting for its code included). */
  twoFactorCode(email: string): string {
    return this.signIn.twoFactorCode(email);
  }

  /** Open sessions of `email`'s account. */
  sessionCount(email: string): number {
    const user = this.userByEmail(email);
    return user ? this.db.sessions.count({ userId: user.id }) : 0;
  }

  /** Holds the next matching request until `release`, then answers it as usual. */
  gate(method: string, path: string): Gate {
    let arrive!: (request: RecordedRequest) => void;
    let release!: () => void;
    const arrived = new Promise<RecordedRequest>((resolve) => (arrive = resolve));
    const released = new Promise<void>((resolve) => (release = resolve));
    this.http.once(method, `${API}${path}`, async (request) => {
      arrive(request);
      await released;
      return this.answer(method, path, request);
    });
    return { arrived, release };
  }

  /** Carries out the next matching request, then drops the connection without an answer. */
  dropAfterHandling(method: string, path: string): void {
    this.http.once(method, `${API}${path}`, (request) => {
      this.answer(method, path, request);
      return { drop: true };
    });
  }

  /** Carries out the next matching request and sends what `change` makes of its answer. */
  rewriteNext(method: string, path: string, change: (answer: ScriptedAnswer) => ScriptedAnswer): void {
    this.http.once(method, `${API}${path}`, (request) => change(this.answer(method, path, request)));
  }

  /** Answers the next matching request with a failure, without carrying it out. */
  failNext(method: string, path: string, status: number, code: string, extra: { retryAfter?: number; name?: string } = {}): void {
    const headers = extra.retryAfter === undefined ? {} : { headers: { 'Retry-After': String(extra.retryAfter) } };
    this.http.once(method, `${API}${path}`, failure(status, { code, ...(extra.name ? { name: extra.name } : {}) }, headers));
  }

  /** Makes `email`'s account a member of the project in that role. */
  share(projectId: string, email: string, role: CollabRole): void {
    const user = this.userByEmail(email)!;
    // Shared again, the account joins at the end, as a new member would.
    this.setRole(projectId, user.id, null);
    this.setRole(projectId, user.id, role);
  }

  setStrategy(email: string, strategy: 'crdt' | 'lww' | 'manual'): void {
    this.db.users.put({ ...this.userByEmail(email)!, conflictStrategy: strategy });
  }

  /** A document's whole state on the server: its snapshot and the updates kept after it. */
  docState(docName: string): Uint8Array {
    return Y.encodeStateAsUpdate(this.sync.docOf(docName));
  }

  /** The updates a project keeps, in order. */
  log(projectId: string): readonly LogEntry[] {
    return this.sync.log(projectId);
  }

  hasSnapshot(docName: string): boolean {
    return this.sync.hasSnapshot(docName);
  }

  /** Snapshots found missing updates they pruned. */
  get oracleFailures(): string[] {
    return this.sync.oracleFailures;
  }

  // ---- State ----

  /**
   * Moves a state folder's old JSON file into the database, once: the file
   * is renamed after the database holds everything it had.
   */
  private migrate(folder: string): void {
    const file = join(folder, LEGACY_FILE);
    if (!existsSync(file)) return;
    if (this.store.meta('legacy_json') === undefined) {
      const text = readFileSync(file, 'utf8');
      let legacy: unknown;
      try {
        legacy = JSON.parse(text);
      } catch {
        legacy = undefined;
      }
      const whole = typeof legacy === 'object' && legacy !== null && !Array.isArray(legacy);
      // A file cut short by a power cut still holds whole accounts and projects before the cut.
      const state = (whole ? legacy : salvageObject(text)) as LegacyState;
      this.store.transaction(() => {
        importLegacy({ ...this.db, ...this.sync.tables, ...this.signIn.tables }, this.account.journal, state);
        this.store.setMeta('legacy_json', new Date().toISOString());
      });
      if (!whole) {
        let aside = `${file}.damaged`;
        for (let n = 2; existsSync(aside); n++) aside = `${file}.damaged-${n}`;
        renameSync(file, aside);
        console.warn(
          `account-server: ${LEGACY_FILE} is empty or cut short; kept aside as ${basename(aside)}; ` +
            `moved what could be read: ${state.users?.length ?? 0} accounts, ${state.projects?.length ?? 0} projects`,
        );
        return;
      }
    }
    renameSync(file, `${file}.migrated`);
  }

  private project(id: string): ProjectView | undefined {
    const project = this.db.projects.get(id);
    return project && { ...project, members: this.db.members.where({ projectId: id }).map((m): [string, CollabRole] => [m.userId, m.role]) };
  }

  /** Gives `userId` that role in the project, or takes them out of it with null. */
  private setRole(projectId: string, userId: string, role: CollabRole | null): void {
    if (role === null) this.db.members.delete(`${projectId}|${userId}`);
    else this.db.members.put({ projectId, userId, role });
  }

  private user(id: string): User | undefined {
    return this.db.users.get(id);
  }

  private session(request: RecordedRequest): Session | null {
    const header = request.headers.authorization;
    const bearer = typeof header === 'string' && header.startsWith('Bearer ') ? header.slice(7) : '';
    if (bearer) return this.db.sessions.get(sha256(bearer)) ?? null;
    const cookie = cookiesOf(request)[SESSION_COOKIE];
    const session = cookie ? this.db.sessions.get(sha256(cookie)) : undefined;
    return session?.cookie ? session : null;
  }

  /**
   * Marks the device of a request's session as seen now; at most once a
   * minute, so that a read stays a read and costs no write to disk.
   */
  private seen(session: Session): void {
    const device = this.db.devices.get(session.deviceId);
    if (!device) return;
    const last = device.lastSeenAt ? Date.parse(device.lastSeenAt) : Number.NaN;
    if (Number.isFinite(last) && this.now() - last < MINUTE && this.now() >= last) return;
    this.db.devices.put({ ...device, lastSeenAt: new Date(this.now()).toISOString() });
  }

  /**
   * A browser's change rides on its cookies: it must carry the CSRF token.
   * The desktop's calls carry a bearer token or name their device, or come
   * from the program's own page, which no other site can send from.
   */
  private csrfRefused(request: RecordedRequest, fromDevice: boolean): boolean {
    if (request.method === 'GET' || fromDevice || request.headers.origin === DESKTOP_ORIGIN) return false;
    const header = request.headers.authorization;
    if (typeof header === 'string' && header.startsWith('Bearer ')) return false;
    return request.headers['x-xsrf-token'] !== this.http.csrfToken;
  }

  private roleIn(projectId: string, userId: string): CollabRole | null {
    return this.roleOf(projectId, userId);
  }

  private roleOf(project: Project | string, userId: string): CollabRole | null {
    const projectId = typeof project === 'string' ? project : project.id;
    return this.db.members.get(`${projectId}|${userId}`)?.role ?? null;
  }

  // ---- Wire forms ----

  private userJson(user: User) {
    return {
      id: user.id, name: user.name, email: user.email, email_verified: user.emailVerified !== false, locale: user.locale ?? 'fr', timezone: user.timezone ?? 'Europe/Paris', role: 'user',
      has_password: user.passwordHash !== '', two_factor_enabled: user.totpSecret !== undefined,
      identities: [...new Set((user.identities ?? []).map((identity) => identity.provider))], created_at: new Date(0).toISOString(),
    };
  }

  // ---- Routes ----

  private answer(method: string, path: string, request: RecordedRequest): ScriptedAnswer {
    return this.handlers.get(`${method} ${path}`)!(request);
  }

  private route(method: string, path: string, handler: (request: RecordedRequest, session: Session) => ScriptedAnswer, open = false): void {
    const run = (request: RecordedRequest): ScriptedAnswer => {
      if (malformed(request)) return failure(400, { code: 'bad_request' });
      try {
        // One transaction per request: its writes land together, and on disk before the answer leaves.
        return this.store.transaction(() => {
          if (this.csrfRefused(request, open && deviceOf(request) !== null)) return failure(419, { code: 'csrf_mismatch' });
          const session = this.session(request);
          if (!session && !open) return failure(401, { code: 'unauthenticated' });
          if (session) this.seen(session);
          return handler(request, session!);
        });
      } catch {
        // Nothing of it was kept; the caller hears of it rather than waiting on a dropped request.
        return failure(400, { code: 'bad_request' });
      }
    };
    this.handlers.set(`${method} ${path}`, run);
    this.http.on(method, `${API}${path}`, run, { maxBodyBytes: DATA_ROUTES.has(`${method} ${path}`) ? DATA_BODY_MAX_BYTES : undefined });
  }

  private userByEmail(email: unknown): User | undefined {
    return typeof email === 'string' ? this.db.users.first({ email }) : undefined;
  }

  /** False for an account without a password, whatever is given. */
  private passwordMatches(user: User, password: string): boolean {
    if (user.passwordHash === '') return false;
    return timingSafeEqual(passwordHash(password, user.salt), Buffer.from(user.passwordHash, 'hex'));
  }

  private setPassword(user: User, password: string): void {
    user.salt = randomBytes(16).toString('hex');
    user.passwordHash = passwordHash(password, user.salt).toString('hex');
  }

}

/**
 * A request's path as a log shows it: the token of an invitation or of a
 * read link opens a project to whoever holds it, so it is left out.
 */
export function loggedPath(path: string): string {
  return path.replace(/^(\/api\/v1\/(?:invitations|public\/read)\/)[^/]+/, '$1[token]');
}

/** A JSON body that does not parse, or is not an object: the request is refused before any route sees it. */
function malformed(request: RecordedRequest): boolean {
  if (!String(request.headers['content-type'] ?? '').includes('application/json') || request.rawBody.byteLength === 0) return false;
  return typeof request.json !== 'object' || request.json === null || Array.isArray(request.json);
}

/** The state file of the server before it had a database, as it was written. */
interface LegacyState {
  users?: (Omit<User, 'conflictStrategy'>)[];
  sessions?: Record<string, Omit<Session, 'tokenHash'>>;
  devices?: Device[];
  projects?: {
    id: string;
    fields: Record<string, unknown>;
    ownerId: string;
    members: [string, CollabRole][];
    seq: number;
    log: (Omit<LogEntry, 'projectId' | 'data'> & { data: string })[];
    pushed: Record<string, number>;
    snapshots: Record<string, { data: string; seq: number; hlc: string | null }>;
    createdAt: string;
    updatedAt: string;
  }[];
  docProject?: Record<string, string>;
  versions?: (Omit<Version, 'snapshot'> & { snapshot: string })[];
  conflicts?: Record<string, unknown>[];
  strategies?: Record<string, string>;
  challenges?: Record<string, Omit<Challenge, 'tokenHash'>>;
  trusted?: Record<string, Omit<Ticket, 'tokenHash'>>;
  magicLinks?: Record<string, Omit<MagicLink, 'tokenHash'>>;
  resets?: Record<string, Omit<Ticket, 'tokenHash'>>;
  audit?: AuditEntry[];
}

function importLegacy(db: AccountTables & SyncTables & SignInTables, journal: Table<AuditEntry>, legacy: LegacyState): void {
  const base64 = (data: string) => Buffer.from(data, 'base64');
  for (const user of legacy.users ?? []) {
    const strategy = legacy.strategies?.[user.id];
    db.users.put({ ...user, ...(strategy === 'crdt' || strategy === 'lww' || strategy === 'manual' ? { conflictStrategy: strategy } : {}) });
  }
  for (const [tokenHash, session] of Object.entries(legacy.sessions ?? {})) db.sessions.put({ ...session, tokenHash });
  for (const device of legacy.devices ?? []) db.devices.put(device);
  for (const { members, log, pushed, snapshots, ...project } of legacy.projects ?? []) {
    db.projects.put(project);
    for (const [userId, role] of members) db.members.put({ projectId: project.id, userId, role });
    for (const entry of log) db.log.put({ ...entry, projectId: project.id, data: base64(entry.data) });
    for (const [key, seq] of Object.entries(pushed)) db.pushed.put({ projectId: project.id, key, seq });
    for (const [docName, snapshot] of Object.entries(snapshots)) db.snapshots.put({ ...snapshot, docName, projectId: project.id, data: base64(snapshot.data) });
  }
  for (const [docName, projectId] of Object.entries(legacy.docProject ?? {})) db.docs.put({ docName, projectId });
  for (const version of legacy.versions ?? []) db.versions.put({ ...version, snapshot: base64(version.snapshot) });
  for (const conflict of legacy.conflicts ?? []) db.conflicts.put({ ...conflict, id: text(conflict.id), project_id: text(conflict.project_id) });
  for (const [tokenHash, ticket] of Object.entries(legacy.challenges ?? {})) db.challenges.put({ ...ticket, tokenHash });
  for (const [tokenHash, ticket] of Object.entries(legacy.trusted ?? {})) db.trusted.put({ ...ticket, tokenHash });
  for (const [tokenHash, ticket] of Object.entries(legacy.magicLinks ?? {})) db.magicLinks.put({ ...ticket, tokenHash });
  for (const [tokenHash, ticket] of Object.entries(legacy.resets ?? {})) db.resets.put({ ...ticket, tokenHash });
  for (const entry of legacy.audit ?? []) journal.put(entry);
}
