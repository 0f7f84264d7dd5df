// Collaboration on the test account server: members, invitations, read links
// and the published edition, public reading with its comments and reports,
// activity, notifications and their preferences, and presence. Kept in the
// account server's store, on the server's clock; presence, which lives
// seconds, in memory only. A project a test puts in the vault cannot be
// shared: invitations, read links and editions are refused with
// `project_encrypted`.
import { randomBytes } from 'node:crypto';
import { can, INVITABLE_ROLES, presenceColorFor, PRESENCE_TTL_MS, type CollabRole } from '@ombrail/core';
import { body, failure, ok, type RecordedRequest, type ScriptedAnswer, segment, text } from './http';
import type { Store, Table } from './store';

interface HostProject {
  id: string;
  ownerId: string;
  fields: Record<string, unknown>;
  members: [string, CollabRole][];
}

interface HostUser {
  id: string;
  name: string;
  email: string;
}

interface HostSession {
  userId: string;
  deviceId: string;
}

type Handler = (request: RecordedRequest, session: HostSession) => ScriptedAnswer;

/** What the account server lends the collaboration routes. */
export interface CollabHost {
  route(method: string, path: string, handler: Handler, open?: boolean): void;
  project(id: string): HostProject | undefined;
  /** Gives the account that role in the project, or takes it out with null; a new member joins last. */
  setRole(projectId: string, userId: string, role: CollabRole | null): void;
  users(): readonly HostUser[];
  /** The title of the project's item whose text or comments a document holds, as the project's structure says; null when none. */
  nodeTitle(projectId: string, docName: string): string | null;
  /** The server's clock, which tests move forward. */
  now(): number;
  store: Store;
  /** Where readers open the public page: its origin and the path the token follows ("/app/read/"). */
  readPages(): { origin: string; path: string };
}

interface Invitation {
  id: string;
  token: string;
  projectId: string;
  inviterId: string;
  email: string;
  role: CollabRole;
  status: 'pending' | 'accepted' | 'revoked';
  expiresAt: number;
}

interface ReadLink {
  id: string;
  token: string;
  projectId: string;
  allowComments: boolean;
  expiresAt: string | null;
  views: number;
  revokedAt: string | null;
  suspendedAt: string | null;
  reports: number;
}

interface PublicComment {
  id: string;
  projectId: string;
  name: string;
  text: string;
  quote: string;
  sceneId: string;
  blockIndex: number;
  status: 'open' | 'resolved';
  createdAt: string;
}

interface Activity {
  id: string;
  projectId: string;
  type: string;
  actorId: string | null;
  subject: Record<string, string | number>;
  /** ISO time of the last event it tells; rows written before it was kept read as the epoch. */
  at?: string;
  /** Events told by this one row: the edits of one writing session. */
  count?: number;
  /** For writing: the member and the text whose edits gather in this row. */
  editOf?: string;
}

/** When a member was last on a project, kept across restarts. */
interface LastSeen {
  projectId: string;
  userId: string;
  at: number;
}

interface Edition {
  projectId: string;
  edition: unknown;
  publishedAt: string;
  words: number;
}

interface Prefs {
  userId: string;
  prefs: Record<string, unknown>;
}

interface Notification {
  id: string;
  userId: string;
  type: string;
  projectId: string | null;
  data: Record<string, unknown>;
  readAt: string | null;
  createdAt: string;
}

interface PresenceState {
  projectId: string;
  userId: string;
  deviceId: string;
  docName: string | null;
  awareness: string | null;
  typing: boolean;
  seenAt: number;
}

const INVITATION_DAYS = 7;
const REPORTS_TO_SUSPEND = 3;
const ACTIVITY_PAGE = 20;
/** Edits of one member on one text gather in one row until they pause this long. */
export const EDIT_SESSION_MS = 30 * 60_000;
/** A member's last presence is written at most this often: a beat every few seconds costs no write. */
const LAST_SEEN_EVERY_MS = 60_000;
const DEFAULT_PREFS = { mentions: true, invitations: true, public_comments: true, digest: 'daily' };

const id = () => randomBytes(13).toString('hex');
const token = () => randomBytes(24).toString('base64url');
const notFound = () => failure(404, { code: 'not_found' });
const forbidden = () => failure(403, { code: 'forbidden' });
const encrypted = () => failure(409, { code: 'project_encrypted' });

export class CollabRoutes {
  private readonly invitations: Table<Invitation>;
  private readonly links: Table<ReadLink>;
  private readonly editions: Table<Edition>;
  private readonly comments: Table<PublicComment>;
  private readonly activities: Table<Activity>;
  private readonly notifications: Table<Notification>;
  private readonly prefs: Table<Prefs>;
  private readonly presence = new Map<string, PresenceState>();
  /** Projects kept in an end-to-end encrypted vault. */
  private readonly vaults: Table<{ projectId: string }>;
  /** The last presence beat of each member, by `project|user`. */
  private readonly lastSeen: Table<LastSeen>;

  constructor(private readonly host: CollabHost) {
    const { store } = host;
    this.invitations = store.table<Invitation>('invitations', { key: 'id', columns: { projectId: 'TEXT', token: 'TEXT', email: 'TEXT', status: 'TEXT' } });
    this.links = store.table<ReadLink>('read_links', { key: 'id', columns: { projectId: 'TEXT', token: 'TEXT' } });
    this.editions = store.table<Edition>('editions', { key: 'projectId' });
    this.comments = store.table<PublicComment>('public_comments', { key: 'id', columns: { projectId: 'TEXT', status: 'TEXT' } });
    this.activities = store.table<Activity>('activity', { key: 'id', columns: { projectId: 'TEXT', editOf: 'TEXT' } });
    this.lastSeen = store.table<LastSeen>('last_seen', { key: (row) => `${row.projectId}|${row.userId}` });
    this.notifications = store.table<Notification>('notifications', { key: 'id', columns: { userId: 'TEXT', readAt: 'TEXT' } });
    this.prefs = store.table<Prefs>('notification_prefs', { key: 'userId' });
    this.vaults = store.table<{ projectId: string }>('vaults', { key: 'projectId' });
    this.members();
    this.invites();
    this.reading();
    this.feeds();
    this.heartbeats();
  }

  /** The account's unread notifications, for the sync status. */
  unread(userId: string): number {
    return this.notifications.count({ userId, readAt: null });
  }

  /** The secret token of an invitation: the e-mail that would carry it is not sent here. */
  invitationToken(email: string): string | undefined {
    return this.invitations.where({ email: email.toLowerCase() }).at(-1)?.token;
  }

  /** Puts a project in the vault, or takes it out. */
  setVault(projectId: string, vault = true): void {
    if (vault) this.vaults.put({ projectId });
    else this.vaults.delete(projectId);
  }

  // ---- Shared checks ----

  private roleOf(project: HostProject, userId: string): CollabRole | null {
    return project.members.find(([member]) => member === userId)?.[1] ?? null;
  }

  /** The project and the caller's role; 404 for an unknown project or a stranger. */
  private memberProject(request: RecordedRequest, session: HostSession): { project: HostProject; role: CollabRole } | ScriptedAnswer {
    const project = this.host.project(segment(request, 4));
    const role = project ? this.roleOf(project, session.userId) : null;
    if (!project || !role) return notFound();
    return { project, role };
  }

  private userName(userId: string | null): string {
    return this.host.users().find((user) => user.id === userId)?.name ?? '';
  }

  private record(projectId: string, type: string, actorId: string | null, subject: Record<string, string | number> = {}): void {
    this.activities.put({ id: id(), projectId, type, actorId, subject, at: new Date(this.host.now()).toISOString(), count: 1 });
  }

  // ---- The journal of what the account server itself sees happen ----

  /**
   * A member's pushed changes to a text: one row per member and text while
   * they keep writing, counting the pushes, moved to the top at each.
   */
  docEdited(projectId: string, userId: string, docName: string): void {
    const editOf = `${userId}|${docName}`;
    const now = this.host.now();
    const last = this.activities.where({ projectId, editOf }).at(-1);
    const lastAt = last?.at === undefined ? Number.NaN : Date.parse(last.at);
    if (!last || !(now - lastAt < EDIT_SESSION_MS && now >= lastAt)) {
      this.activities.put({ id: id(), projectId, type: 'doc.edited', actorId: userId, subject: { doc_name: docName }, at: new Date(now).toISOString(), count: 1, editOf });
      return;
    }
    // Taken out and put back: the row moves to the newest place, keeping its id.
    this.activities.delete(last.id);
    this.activities.put({ ...last, at: new Date(now).toISOString(), count: (last.count ?? 1) + 1 });
  }

  /** A version kept on the server: a named one, or the one a restore takes first. */
  versionTaken(projectId: string, userId: string, version: { docName: string; kind: string; label: string | null }): void {
    if (version.kind === 'named') this.record(projectId, 'version.created', userId, { doc_name: version.docName, label: version.label ?? '' });
    else if (version.kind === 'before_restore') this.record(projectId, 'version.restored', userId, { doc_name: version.docName });
  }

  /** A conflict a device found (told by the system) or one a member resolved. */
  conflictChanged(projectId: string, userId: string | null, change: 'created' | 'resolved', docName: string): void {
    this.record(projectId, `conflict.${change}`, change === 'created' ? null : userId, { doc_name: docName });
  }

  private notify(userId: string, type: string, projectId: string | null, data: Record<string, unknown>): void {
    this.notifications.put({ id: id(), userId, type, projectId, data, readAt: null, createdAt: new Date(this.host.now()).toISOString() });
  }

  private memberJson(project: HostProject, [userId, role]: [string, CollabRole], rank: number) {
    const user = this.host.users().find((candidate) => candidate.id === userId);
    const seen = this.lastSeen.get(`${project.id}|${userId}`)?.at;
    return { user_id: userId, name: user?.name ?? '', email: user?.email ?? null, role, color: presenceColorFor(rank), last_seen_at: seen === undefined ? null : new Date(seen).toISOString() };
  }

  // ---- Members ----

  private members(): void {
    const { route } = this.host;
    route('GET', '/projects/:id/members', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      return ok(found.project.members.map((member, rank) => this.memberJson(found.project, member, rank)));
    });
    route('PATCH', '/projects/:id/members/:user', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      if (!can(found.role, 'members.manage')) return forbidden();
      const role = body(request).role as CollabRole;
      if (!INVITABLE_ROLES.includes(role)) return failure(422, { code: 'validation_failed', fields: { role: ['invalid'] } });
      const userId = segment(request, 6);
      const rank = found.project.members.findIndex(([member]) => member === userId);
      if (rank < 0) return notFound();
      if (userId === found.project.ownerId) return forbidden();
      const from = found.project.members[rank]![1];
      found.project.members[rank] = [userId, role];
      this.host.setRole(found.project.id, userId, role);
      // The name as it was then: a member who later leaves is still told by name.
      if (from !== role) this.record(found.project.id, 'member.role_changed', session.userId, { user_id: userId, name: this.userName(userId), from, to: role });
      this.notify(userId, 'member.role_changed', found.project.id, { project_title: text(found.project.fields.title), role });
      return ok(this.memberJson(found.project, found.project.members[rank]!, rank));
    });
    route('DELETE', '/projects/:id/members/:user', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      if (!can(found.role, 'members.manage')) return forbidden();
      const userId = segment(request, 6);
      if (userId === found.project.ownerId) return forbidden();
      if (!this.roleOf(found.project, userId)) return notFound();
      this.leaveProject(found.project, userId);
      this.record(found.project.id, 'member.removed', session.userId, { user_id: userId, name: this.userName(userId) });
      this.notify(userId, 'member.removed', found.project.id, { project_title: text(found.project.fields.title) });
      return { status: 204 };
    });
    route('POST', '/projects/:id/leave', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      if (!can(found.role, 'leave')) return forbidden();
      this.leaveProject(found.project, session.userId);
      this.record(found.project.id, 'member.left', session.userId);
      return { status: 204 };
    });
  }

  private leaveProject(project: HostProject, userId: string): void {
    this.host.setRole(project.id, userId, null);
    for (const [key, state] of this.presence) if (state.projectId === project.id && state.userId === userId) this.presence.delete(key);
  }

  // ---- Invitations ----

  private invitationJson(invitation: Invitation) {
    const expired = invitation.status === 'pending' && invitation.expiresAt <= this.host.now();
    return { id: invitation.id, email: invitation.email, role: invitation.role, status: expired ? 'expired' : invitation.status, expires_at: new Date(invitation.expiresAt).toISOString() };
  }

  /**
   * The invitation behind a token: 404 when unknown, already used or
   * revoked (the invitee asks for a new one), 410 when only its time ran out
   * (the inviter can resend it).
   */
  private usable(request: RecordedRequest): Invitation | ScriptedAnswer {
    const invitation = this.invitations.first({ token: segment(request, 4) });
    if (!invitation) return notFound();
    if (invitation.status === 'accepted') return failure(404, { code: 'invitation_used' });
    if (invitation.status === 'revoked') return failure(404, { code: 'invitation_revoked' });
    if (invitation.expiresAt <= this.host.now()) return failure(410, { code: 'invitation_expired' });
    return invitation;
  }

  private invites(): void {
    const { route } = this.host;
    route('POST', '/projects/:id/invitations', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      if (!can(found.role, 'members.manage')) return forbidden();
      if (this.vaults.has(found.project.id)) return encrypted();
      const email = text(body(request).email).trim().toLowerCase();
      const role = body(request).role as CollabRole;
      if (!/^[^@\s]+@[^@\s]+$/.test(email)) return failure(422, { code: 'validation_failed', fields: { email: ['invalid'] } });
      if (!INVITABLE_ROLES.includes(role)) return failure(422, { code: 'validation_failed', fields: { role: ['invalid'] } });
      const invitation: Invitation = {
        id: id(),
        token: token(),
        projectId: found.project.id,
        inviterId: session.userId,
        email,
        role,
        status: 'pending',
        expiresAt: this.host.now() + INVITATION_DAYS * 86_400_000,
      };
      this.invitations.put(invitation);
      this.record(found.project.id, 'invitation.created', session.userId, { role });
      const invitee = this.host.users().find((user) => user.email.toLowerCase() === email);
      if (invitee) this.notify(invitee.id, 'invitation', found.project.id, { project_title: text(found.project.fields.title), actor_name: this.userName(session.userId) });
      return ok(this.invitationJson(invitation));
    });
    route('GET', '/projects/:id/invitations', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      if (!can(found.role, 'members.manage')) return forbidden();
      return ok(this.invitations.where({ projectId: found.project.id, status: 'pending' }).map((item) => this.invitationJson(item)));
    });
    // Only an invitation still in the list (pending, expired or not) can be resent or revoked.
    const managed = (request: RecordedRequest, session: HostSession): Invitation | ScriptedAnswer => {
      const invitation = this.invitations.get(segment(request, 4));
      if (invitation?.status !== 'pending') return notFound();
      const project = invitation && this.host.project(invitation.projectId);
      if (!invitation || !project || !this.roleOf(project, session.userId)) return notFound();
      return can(this.roleOf(project, session.userId), 'members.manage') ? invitation : forbidden();
    };
    route('DELETE', '/invitations/:id', (request, session) => {
      const invitation = managed(request, session);
      if (!('token' in invitation)) return invitation;
      this.invitations.put({ ...invitation, status: 'revoked' });
      this.record(invitation.projectId, 'invitation.revoked', session.userId, { role: invitation.role });
      return { status: 204 };
    });
    route('POST', '/invitations/:id/resend', (request, session) => {
      const invitation = managed(request, session);
      if (!('token' in invitation)) return invitation;
      invitation.expiresAt = this.host.now() + INVITATION_DAYS * 86_400_000;
      return ok(this.invitationJson(this.invitations.put(invitation)));
    });
    route(
      'GET',
      '/invitations/:token',
      (request) => {
        const invitation = this.usable(request);
        if (!('token' in invitation)) return invitation;
        const project = this.host.project(invitation.projectId);
        const [name, domain] = invitation.email.split('@');
        return ok({
          project_title: project ? text(project.fields.title) : null,
          inviter_name: this.userName(invitation.inviterId),
          role: invitation.role,
          email_hint: `${name!.slice(0, 1)}…@${domain}`,
          expires_at: new Date(invitation.expiresAt).toISOString(),
          account_exists: this.host.users().some((user) => user.email.toLowerCase() === invitation.email),
        });
      },
      true,
    );
    route('POST', '/invitations/:token/accept', (request, session) => {
      const invitation = this.usable(request);
      if (!('token' in invitation)) return invitation;
      const project = this.host.project(invitation.projectId);
      if (!project) return notFound();
      const user = this.host.users().find((candidate) => candidate.id === session.userId);
      if (user?.email.toLowerCase() !== invitation.email) return failure(403, { code: 'invitation_email_mismatch' });
      this.invitations.put({ ...invitation, status: 'accepted' });
      if (!this.roleOf(project, session.userId)) this.host.setRole(project.id, session.userId, invitation.role);
      this.record(project.id, 'member.joined', session.userId, { role: invitation.role });
      return ok({ project_id: project.id });
    });
  }

  // ---- Read links, the edition and public reading ----

  private linkJson(link: ReadLink, withUrl = false) {
    return {
      id: link.id,
      ...(withUrl ? { url: this.readAddress(link.token) } : {}),
      allow_comments: link.allowComments,
      expires_at: link.expiresAt,
      views: link.views,
      revoked_at: link.revokedAt,
      suspended_at: link.suspendedAt,
    };
  }

  /** The address a reader opens: the public page's origin and path, then the token (URL-safe base64). */
  private readAddress(linkToken: string): string {
    const { origin, path } = this.host.readPages();
    return `${origin}${path}${linkToken}`;
  }

  /** A link the caller may manage. */
  private managedLink(request: RecordedRequest, session: HostSession): ReadLink | ScriptedAnswer {
    const link = this.links.get(segment(request, 4));
    const project = link && this.host.project(link.projectId);
    if (!link || !project || !this.roleOf(project, session.userId)) return notFound();
    return can(this.roleOf(project, session.userId), 'links.manage') ? link : forbidden();
  }

  /** The open link behind a public token, with its edition. */
  private readable(request: RecordedRequest) {
    const link = this.links.first({ token: segment(request, 5) });
    const edition = link && this.editions.get(link.projectId);
    const expired = link?.expiresAt !== null && link?.expiresAt !== undefined && Date.parse(link.expiresAt) <= this.host.now();
    if (!link || !edition || link.revokedAt !== null || link.suspendedAt !== null || expired) return null;
    return { link, edition };
  }

  private reading(): void {
    const { route } = this.host;
    route('POST', '/projects/:id/read-links', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      if (!can(found.role, 'links.manage')) return forbidden();
      if (this.vaults.has(found.project.id)) return encrypted();
      const input = body(request);
      const link: ReadLink = {
        id: id(),
        token: token(),
        projectId: found.project.id,
        allowComments: input.allow_comments === true,
        expiresAt: typeof input.expires_at === 'string' ? input.expires_at : null,
        views: 0,
        revokedAt: null,
        suspendedAt: null,
        reports: 0,
      };
      this.links.put(link);
      this.record(found.project.id, 'link.created', session.userId);
      return ok(this.linkJson(link, true));
    });
    route('GET', '/projects/:id/read-links', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      if (!can(found.role, 'links.manage')) return forbidden();
      // Newest first.
      return ok(this.links.where({ projectId: found.project.id }).reverse().map((link) => this.linkJson(link)));
    });
    route('PATCH', '/read-links/:id', (request, session) => {
      const link = this.managedLink(request, session);
      if (!('token' in link)) return link;
      const input = body(request);
      if (typeof input.allow_comments === 'boolean') link.allowComments = input.allow_comments;
      if (input.expires_at === null || typeof input.expires_at === 'string') link.expiresAt = input.expires_at;
      return ok(this.linkJson(this.links.put(link)));
    });
    route('DELETE', '/read-links/:id', (request, session) => {
      const link = this.managedLink(request, session);
      if (!('token' in link)) return link;
      if (link.revokedAt === null) {
        link.revokedAt = new Date(this.host.now()).toISOString();
        this.links.put(link);
        this.record(link.projectId, 'link.revoked', session.userId);
      }
      return { status: 204 };
    });
    route('POST', '/read-links/:id/reinstate', (request, session) => {
      const link = this.managedLink(request, session);
      if (!('token' in link)) return link;
      const suspended = link.suspendedAt !== null;
      link.suspendedAt = null;
      link.reports = 0;
      if (suspended) this.record(link.projectId, 'link.reinstated', session.userId);
      return ok(this.linkJson(this.links.put(link)));
    });

    route('PUT', '/projects/:id/edition', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      if (!can(found.role, 'links.manage')) return forbidden();
      if (this.vaults.has(found.project.id)) return encrypted();
      const edition = body(request);
      if (edition.format !== 1 || !Array.isArray(edition.chapters)) return failure(422, { code: 'validation_failed' });
      const published = { projectId: found.project.id, edition, publishedAt: new Date(this.host.now()).toISOString(), words: Number(edition.words) || 0 };
      this.editions.put(published);
      this.record(found.project.id, 'edition.published', session.userId, { words: published.words });
      return ok({ published_at: published.publishedAt, words: published.words });
    });
    route('GET', '/projects/:id/edition', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      const published = this.editions.get(found.project.id);
      return ok(published ? { published_at: published.publishedAt, words: published.words } : null);
    });

    route(
      'GET',
      '/public/read/:token',
      (request) => {
        const open = this.readable(request);
        if (!open) return notFound();
        open.link.views += 1;
        this.links.put(open.link);
        return ok({ edition: open.edition.edition, link: { allow_comments: open.link.allowComments }, published_at: open.edition.publishedAt });
      },
      true,
    );
    route(
      'GET',
      '/public/read/:token/comments',
      (request) => {
        const open = this.readable(request);
        if (!open || !open.link.allowComments) return notFound();
        return ok(this.comments.where({ projectId: open.link.projectId }).map((item) => this.commentJson(item)));
      },
      true,
    );
    route(
      'POST',
      '/public/read/:token/comments',
      (request) => {
        const open = this.readable(request);
        if (!open) return notFound();
        if (!open.link.allowComments) return forbidden();
        const input = body(request);
        // Only automated senders fill the field people leave empty.
        if (text(input.website) !== '') return failure(422, { code: 'validation_failed' });
        const name = text(input.name).trim();
        const message = text(input.text).trim();
        if (name === '' || message === '' || message.length > 2000) return failure(422, { code: 'validation_failed' });
        // A passage of an edition since replaced: the reader is told to reload.
        const stale = staleAnchor(open.edition.edition, text(input.scene_id), input.block_index);
        if (stale) return failure(422, { code: 'validation_failed', fields: { [stale]: ['stale'] } });
        const comment: PublicComment = {
          id: id(),
          projectId: open.link.projectId,
          name: name.slice(0, 80),
          text: message,
          quote: text(input.quote).slice(0, 500),
          sceneId: text(input.scene_id),
          blockIndex: Number.isInteger(input.block_index) ? (input.block_index as number) : 0,
          status: 'open',
          createdAt: new Date(this.host.now()).toISOString(),
        };
        this.comments.put(comment);
        const project = this.host.project(open.link.projectId);
        if (project) this.notify(project.ownerId, 'public_comment', project.id, { project_title: text(project.fields.title) });
        return ok(this.commentJson(comment));
      },
      true,
    );
    route(
      'POST',
      '/public/read/:token/report',
      (request) => {
        const open = this.readable(request);
        if (!open) return notFound();
        const input = body(request);
        if (text(input.website) !== '') return failure(422, { code: 'validation_failed' });
        if (!['spam', 'illegal', 'harassment', 'copyright', 'other'].includes(text(input.reason))) return failure(422, { code: 'validation_failed' });
        open.link.reports += 1;
        const project = this.host.project(open.link.projectId);
        if (open.link.reports >= REPORTS_TO_SUSPEND) {
          open.link.suspendedAt = new Date(this.host.now()).toISOString();
          // The system's act, not a reader's: reporters stay unknown.
          this.record(open.link.projectId, 'link.suspended', null);
        }
        this.links.put(open.link);
        if (project) {
          const type = open.link.suspendedAt ? 'link.suspended' : 'link.reported';
          this.notify(project.ownerId, type, project.id, { project_title: text(project.fields.title) });
        }
        return { status: 204 };
      },
      true,
    );

    route('GET', '/projects/:id/public-comments', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      const status = new Map(request.query).get('status');
      const listed = this.comments.where({ projectId: found.project.id, ...(status === 'open' || status === 'resolved' ? { status } : {}) });
      return ok(listed.map((item) => this.commentJson(item)));
    });
    const moderated = (request: RecordedRequest, session: HostSession): PublicComment | ScriptedAnswer => {
      const comment = this.comments.get(segment(request, 4));
      const project = comment && this.host.project(comment.projectId);
      if (!comment || !project || !this.roleOf(project, session.userId)) return notFound();
      return can(this.roleOf(project, session.userId), 'comments.moderate') ? comment : forbidden();
    };
    route('PATCH', '/public-comments/:id', (request, session) => {
      const comment = moderated(request, session);
      if (!('quote' in comment)) return comment;
      const status = body(request).status;
      if (status !== 'open' && status !== 'resolved') return failure(422, { code: 'validation_failed' });
      comment.status = status;
      return ok(this.commentJson(this.comments.put(comment)));
    });
    route('DELETE', '/public-comments/:id', (request, session) => {
      const comment = moderated(request, session);
      if (!('quote' in comment)) return comment;
      this.comments.delete(comment.id);
      return { status: 204 };
    });
  }

  private commentJson(comment: PublicComment) {
    return {
      id: comment.id,
      name: comment.name,
      text: comment.text,
      quote: comment.quote,
      scene_id: comment.sceneId,
      block_index: comment.blockIndex,
      status: comment.status,
      created_at: comment.createdAt,
    };
  }

  // ---- Activity, mentions, notifications ----

  private feeds(): void {
    const { route } = this.host;
    route('GET', '/projects/:id/activity', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      if (!can(found.role, 'activity.read')) return forbidden();
      const query = new Map(request.query);
      const limit = Math.min(100, Math.max(1, Number(query.get('limit')) || ACTIVITY_PAGE));
      // Newest first; `before` is the id of the last item of the previous page.
      const all = this.activities.where({ projectId: found.project.id }).reverse();
      const before = query.get('before');
      const start = before ? all.findIndex((item) => item.id === before) + 1 : 0;
      if (before && start === 0) return failure(422, { code: 'validation_failed' });
      const page = all.slice(start, start + limit);
      const next = start + limit < all.length ? page.at(-1)!.id : null;
      return ok({
        items: page.map((item) => ({
          id: item.id,
          type: item.type,
          actor: item.actorId ? { name: this.userName(item.actorId) } : null,
          subject: subjectOf(item),
          count: item.count ?? 1,
          updated_at: item.at ?? new Date(0).toISOString(),
        })),
        next,
      });
    });
    route('POST', '/projects/:id/mentions', (request, session) => {
      const found = this.memberProject(request, session);
      if (!('project' in found)) return found;
      if (!can(found.role, 'push.comments')) return forbidden();
      const input = body(request);
      const wanted = Array.isArray(input.user_ids) ? input.user_ids.filter((user): user is string => typeof user === 'string') : [];
      // Only members other than the author hear of it.
      const notified = [...new Set(wanted)].filter((user) => user !== session.userId && this.roleOf(found.project, user) !== null);
      // The title is the project's own, never the sender's words.
      const nodeTitle = notified.length > 0 ? this.host.nodeTitle(found.project.id, text(input.doc_name)) : null;
      for (const user of notified) {
        this.notify(user, 'mention', found.project.id, {
          actor_name: this.userName(session.userId),
          project_title: text(found.project.fields.title),
          node_title: nodeTitle,
          doc_name: text(input.doc_name),
          thread_id: text(input.thread_id),
          message_id: text(input.message_id),
        });
      }
      return ok({ notified });
    });
    route('GET', '/me/notifications', (request, session) => {
      const query = new Map(request.query);
      const mine = this.notifications.where({ userId: session.userId, ...(query.get('unread') ? { readAt: null } : {}) }).reverse();
      return ok({
        items: mine.map((item) => ({ id: item.id, type: item.type, project_id: item.projectId, data: item.data, read_at: item.readAt, created_at: item.createdAt })),
        unread: this.unread(session.userId),
      });
    });
    route('POST', '/me/notifications/read', (request, session) => {
      const input = body(request);
      const ids = new Set(Array.isArray(input.ids) ? input.ids : []);
      const now = new Date(this.host.now()).toISOString();
      for (const item of this.notifications.where({ userId: session.userId, readAt: null })) {
        if (input.all === true || ids.has(item.id)) this.notifications.put({ ...item, readAt: now });
      }
      return ok({ unread: this.unread(session.userId) });
    });
    route('GET', '/me/notification-prefs', (_request, session) => ok(this.prefs.get(session.userId)?.prefs ?? DEFAULT_PREFS));
    route('PATCH', '/me/notification-prefs', (request, session) => {
      const current = { ...(this.prefs.get(session.userId)?.prefs ?? DEFAULT_PREFS) };
      for (const [key, value] of Object.entries(body(request))) {
        if (key in DEFAULT_PREFS && typeof value === typeof DEFAULT_PREFS[key as keyof typeof DEFAULT_PREFS]) (current as Record<string, unknown>)[key] = value;
      }
      this.prefs.put({ userId: session.userId, prefs: current });
      return ok(current);
    });
  }

  // ---- Presence ----

  /** 404 for an unknown project, 403 for a stranger. */
  private presenceProject(request: RecordedRequest, session: HostSession): HostProject | ScriptedAnswer {
    const project = this.host.project(segment(request, 4));
    if (!project) return notFound();
    return this.roleOf(project, session.userId) ? project : forbidden();
  }

  /** The live states of the project but the caller's own device. */
  private presenceList(project: HostProject, session: HostSession) {
    const now = this.host.now();
    const out = [];
    for (const [key, state] of this.presence) {
      if (state.projectId !== project.id) continue;
      const rank = project.members.findIndex(([member]) => member === state.userId);
      if (now - state.seenAt > PRESENCE_TTL_MS || rank < 0) {
        this.presence.delete(key);
        continue;
      }
      if (state.deviceId === session.deviceId) continue;
      out.push({
        user: { id: state.userId, name: this.userName(state.userId), role: project.members[rank]![1], color: presenceColorFor(rank) },
        device_id: state.deviceId,
        doc_name: state.docName,
        awareness: state.awareness,
        typing: state.typing,
        last_seen_at: new Date(state.seenAt).toISOString(),
      });
    }
    return out;
  }

  /** Keeps the member's last beat, rewritten once it is a minute old (or from a clock set back). */
  private markSeen(projectId: string, userId: string): void {
    const now = this.host.now();
    const last = this.lastSeen.get(`${projectId}|${userId}`)?.at;
    if (last !== undefined && now - last < LAST_SEEN_EVERY_MS && now >= last) return;
    this.lastSeen.put({ projectId, userId, at: now });
  }

  private heartbeats(): void {
    const { route } = this.host;
    route('POST', '/projects/:id/presence', (request, session) => {
      const project = this.presenceProject(request, session);
      if (!('members' in project)) return project;
      const input = body(request);
      const awareness = typeof input.awareness === 'string' && input.awareness.length <= 12_000 ? input.awareness : null;
      // One state per project, user and device.
      this.presence.set(`${project.id}|${session.userId}|${session.deviceId}`, {
        projectId: project.id,
        userId: session.userId,
        deviceId: session.deviceId,
        docName: typeof input.doc_name === 'string' ? input.doc_name : null,
        awareness,
        typing: input.typing === true,
        seenAt: this.host.now(),
      });
      this.markSeen(project.id, session.userId);
      return ok(this.presenceList(project, session));
    });
    route('GET', '/projects/:id/presence', (request, session) => {
      const project = this.presenceProject(request, session);
      if (!('members' in project)) return project;
      return ok(this.presenceList(project, session));
    });
  }
}

/**
 * An event's details as the journal reads them. Role changes and removals
 * kept before the member's id was recorded held only `user` (the name) and
 * `role` (the new one): they are told by that name and role.
 */
function subjectOf(activity: Activity): Record<string, string | number> {
  const { user, role, ...rest } = activity.subject;
  if (typeof user !== 'string' || (activity.type !== 'member.role_changed' && activity.type !== 'member.removed')) return activity.subject;
  return { ...rest, name: user, ...(activity.type === 'member.role_changed' && role !== undefined ? { to: role } : {}) };
}

/** Which anchor field names a passage missing from the edition, or null when it exists. */
function staleAnchor(edition: unknown, sceneId: string, blockIndex: unknown): 'scene_id' | 'block_index' | null {
  const chapters = (edition as { chapters?: unknown } | null)?.chapters;
  const scenes = Array.isArray(chapters) ? chapters.flatMap((chapter) => ((chapter as { scenes?: unknown })?.scenes as unknown[]) ?? []) : [];
  const scene = scenes.find((candidate) => (candidate as { id?: unknown })?.id === sceneId) as { blocks?: unknown } | undefined;
  if (!scene) return 'scene_id';
  const blocks = Array.isArray(scene.blocks) ? scene.blocks : [];
  return blocks.some((block) => (block as { index?: unknown })?.index === blockIndex) ? null : 'block_index';
}
