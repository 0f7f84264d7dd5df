// What collaboration keeps on the device beyond the server's lists: the
// presence of each open project, the verified-author ledgers, the changes that
// will not leave, the unread counter and the reading edition.
import {
  buildReadEdition,
  can,
  CodedError,
  createAuthorLedger,
  createPresenceSession,
  editionFingerprint,
  localRevisionCreations,
  localThreadCreations,
  serialQueue,
  statusOf,
  presenceColorFor,
  ProjectStructure,
  threadAndMessageIds,
  type AuthorFinding,
  type AuthorLedger,
  type CollabRole,
  type CommentsDoc,
  type PresenceSession,
  type PresenceSessionOptions,
  type ReadEdition,
} from '@ombrail/core';
import type { WireEditionInfo, WireReadLink } from '@ombrail/api-client';
import type { StorageAdapter } from '@ombrail/storage';
import * as Y from 'yjs';
import { idleWait, isOnline, pageVisible, subscribeVisibility } from '../browser';
import { ProjectNotFoundError, syncUnavailable } from '../local';
import type { DocLease } from '../search';
import { browserTabEnv, TabCoordinator, type TabEnv } from '../sync';
import type { CollabSync } from './deps';
import { presenceLockName, PresenceRuntime, type PresenceApi } from './runtime';
import { EMPTY_PRESENCE, samePresence, type PresenceSnapshot } from './values';
import { onePerMember } from './wire';

export { EMPTY_PRESENCE, type PresenceSnapshot };

export const EDITION_AUTO_MS = 600_000;
export const EDITION_IDLE_TIMEOUT_MS = 60_000;
export const AUTHORS_KEY = (projectId: string): string => `collab.authors.${projectId}`;
export const EDITION_KEY = (projectId: string): string => `collab.edition.${projectId}`;
export const EDITION_LOCK = (userId: string, projectId: string): string => `ombrail-edition-${userId}-${projectId}`;

const projectNotHere = (projectId: string): CodedError => new ProjectNotFoundError(projectId);

/** The part of the server client the service uses; each member may be missing. */
export interface CollabClient extends Partial<PresenceApi> {
  publishEdition?(projectId: string, edition: unknown): Promise<WireEditionInfo>;
  listReadLinks?(projectId: string): Promise<WireReadLink[]>;
  editionInfo?(projectId: string): Promise<WireEditionInfo | null>;
}

export interface CollabServiceDeps {
  userId: string;
  storage: Pick<StorageAdapter, 'getProject' | 'getSetting' | 'setSetting'>;
  api: CollabClient | null;
  sync: CollabSync;
  now(): number;
  onError(error: unknown): void;
  roleOf(projectId: string): CollabRole;
  readStructure(projectId: string): Promise<DocLease | null>;
  readText(docId: string): Promise<Uint8Array | null>;
  discardLocal(projectId: string, docName: string): Promise<void>;
  tabs?: TabEnv;
  createSession?: (options: PresenceSessionOptions) => PresenceSession;
  isVisible?: () => boolean;
  isOnline?: () => boolean;
  onVisibilityChange?: (listener: () => void) => () => void;
  idle?: (run: () => void) => void;
}

const NO_NAMES: readonly string[] = Object.freeze([]);

interface OpenPresence {
  holders: number;
  session: PresenceSession | null;
  runtime: PresenceRuntime | null;
  unsubscribeSession: (() => void) | null;
  snapshot: PresenceSnapshot;
  editionTimer: ReturnType<typeof setInterval> | null;
  editionLock: TabCoordinator | null;
  publisher: boolean;
}

interface VersionedLedger {
  ledger: AuthorLedger;
  version: number;
}

/** The edition waits for an idle moment of up to a minute, or the next task where there is none (WebKitGTK). */
const editionIdle = (run: () => void): void => idleWait(run, EDITION_IDLE_TIMEOUT_MS, 0);

export class CollabService {
  private readonly listeners = new Set<() => void>();
  private readonly open = new Map<string, OpenPresence>();
  private readonly ledgers = new Map<string, VersionedLedger>();
  private readonly ledgerQueue = serialQueue();
  private readonly writeQueued = new Set<string>();
  private readonly knownComments = new Map<string, Set<string>>();
  private readonly clean = new Set<string>();
  private readonly held = new Map<string, Set<string>>();
  private readonly refused = new Map<string, Set<string>>();
  private readonly unsentCache = new Map<string, readonly string[]>();
  private unreadCount: number | undefined;
  private closed = false;

  constructor(private readonly deps: CollabServiceDeps) {}

  subscribe(listener: () => void): () => void {
    const entry = () => listener();
    this.listeners.add(entry);
    return () => {
      this.listeners.delete(entry);
    };
  }

  private notify(): void {
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch (error) {
        this.deps.onError(error);
      }
    }
  }

  // ---- Presence ----

  acquirePresence(projectId: string): () => void {
    let entry = this.open.get(projectId);
    if (entry === undefined) {
      entry = {
        holders: 0,
        session: null,
        runtime: null,
        unsubscribeSession: null,
        snapshot: EMPTY_PRESENCE,
        editionTimer: null,
        editionLock: null,
        publisher: false,
      };
      this.open.set(projectId, entry);
      const started = entry;
      this.startPresence(projectId, started).catch((error: unknown) => this.deps.onError(error));
    }
    entry.holders += 1;
    const held = entry;
    let released = false;
    return () => {
      if (released) return;
      released = true;
      held.holders -= 1;
      if (held.holders === 0 && this.open.get(projectId) === held) this.stopPresence(projectId, held);
    };
  }

  wake(projectId: string): void {
    this.open.get(projectId)?.runtime?.wake();
  }

  presence(projectId: string): PresenceSnapshot {
    return this.open.get(projectId)?.snapshot ?? EMPTY_PRESENCE;
  }

  private current(projectId: string, entry: OpenPresence): boolean {
    return !this.closed && this.open.get(projectId) === entry && entry.holders > 0;
  }

  private async startPresence(projectId: string, entry: OpenPresence): Promise<void> {
    const { api } = this.deps;
    if (!api?.heartbeat || !api.presence) return;
    const presenceApi: PresenceApi = { heartbeat: api.heartbeat.bind(api), presence: api.presence.bind(api) };
    const record = await this.deps.storage.getProject(projectId);
    if (!this.current(projectId, entry)) return;
    const me = record?.members?.find((member) => member.id === this.deps.userId);
    const session = (this.deps.createSession ?? createPresenceSession)({
      projectId,
      self: {
        id: this.deps.userId,
        name: me?.name ?? '',
        color: me ? (me.color as ReturnType<typeof presenceColorFor>) : presenceColorFor(0),
      },
    });
    entry.session = session;
    const rebuild = () => {
      if (this.open.get(projectId) !== entry) return;
      const next = { others: onePerMember(session.others()), active: entry.runtime?.isActive() ?? false, session };
      // Alone on the project, every heartbeat answers the same empty list.
      if (samePresence(entry.snapshot, next)) return;
      entry.snapshot = next;
      this.notify();
    };
    entry.unsubscribeSession = session.subscribe(rebuild);
    const tabs = this.deps.tabs ?? browserTabEnv();
    entry.runtime = new PresenceRuntime({
      projectId,
      lockName: presenceLockName(this.deps.userId, projectId),
      api: presenceApi,
      tabs,
      session,
      isVisible: this.deps.isVisible ?? pageVisible,
      isOnline: this.deps.isOnline ?? isOnline,
      onVisibilityChange: this.deps.onVisibilityChange ?? subscribeVisibility,
      clock: this.deps.now,
      onActive: (active) => this.deps.sync.setCollabActive(projectId, active),
      onChange: rebuild,
      onError: this.deps.onError,
    });
    rebuild();
    if (can(this.deps.roleOf(projectId), 'links.manage') && api.publishEdition) {
      const lock = new TabCoordinator(tabs, EDITION_LOCK(this.deps.userId, projectId), this.deps.onError);
      entry.editionLock = lock;
      void lock.lead(() => {
        entry.publisher = true;
      }).then((leads) => {
        if (leads) entry.publisher = true;
      });
      entry.editionTimer = setInterval(() => this.autoPublish(projectId, entry), EDITION_AUTO_MS);
    }
  }

  private stopPresence(projectId: string, entry: OpenPresence): void {
    this.open.delete(projectId);
    if (entry.editionTimer !== null) clearInterval(entry.editionTimer);
    entry.editionTimer = null;
    entry.editionLock?.close();
    entry.editionLock = null;
    entry.publisher = false;
    entry.runtime?.stop();
    entry.unsubscribeSession?.();
    entry.session?.destroy();
    entry.snapshot = EMPTY_PRESENCE;
    this.notify();
  }

  // ---- Local changes ----

  localEdit(projectId: string, docName: string): void {
    if (docName.startsWith('doc:')) this.open.get(projectId)?.session?.noteTyping();
    this.markChanged(projectId, docName);
    this.deps.sync.noteLocalEdit();
  }

  contentChanged(projectId: string, docName: string): void {
    this.markChanged(projectId, docName);
  }

  /** Comments are not part of the edition. */
  private markChanged(projectId: string, docName: string): void {
    if (docName.startsWith('doc:') || docName.startsWith('project:')) this.clean.delete(projectId);
  }

  // ---- Verified authors ----

  authors(projectId: string): VersionedLedger {
    return this.ledgerOf(projectId);
  }

  private ledgerOf(projectId: string): VersionedLedger {
    let current = this.ledgers.get(projectId);
    if (current !== undefined) return current;
    current = { ledger: createAuthorLedger(), version: 0 };
    this.ledgers.set(projectId, current);
    this.ledgerQueue(async () => {
      const stored = await this.deps.storage.getSetting<unknown>(AUTHORS_KEY(projectId));
      if (!Array.isArray(stored) || stored.length === 0 || this.closed) return;
      const now = this.ledgers.get(projectId)!;
      // The stored findings are older: they keep their creations.
      const ledger = createAuthorLedger(stored);
      ledger.record(now.ledger.entries());
      this.ledgers.set(projectId, { ledger, version: now.version + 1 });
      this.notify();
    }).catch((error: unknown) => this.deps.onError(error));
    return current;
  }

  recordFindings(projectId: string, findings: readonly AuthorFinding[]): void {
    const known = findings.filter((finding) => finding.check !== 'unknown');
    if (known.length === 0) return;
    const current = this.ledgerOf(projectId);
    current.ledger.record(known);
    this.ledgers.set(projectId, { ledger: current.ledger, version: current.version + 1 });
    this.notify();
    this.persistLedger(projectId);
  }

  private persistLedger(projectId: string): void {
    if (this.writeQueued.has(projectId)) return;
    this.writeQueued.add(projectId);
    this.ledgerQueue(async () => {
      this.writeQueued.delete(projectId);
      const current = this.ledgers.get(projectId);
      if (current) await this.deps.storage.setSetting(AUTHORS_KEY(projectId), current.ledger.entries());
    }).catch((error: unknown) => this.deps.onError(error));
  }

  localText(projectId: string, update: Uint8Array): void {
    this.recordFindings(projectId, localRevisionCreations(update, this.deps.userId));
  }

  commentsChanged(projectId: string, docName: string, comments: CommentsDoc, local?: boolean): void {
    const known = this.knownComments.get(docName);
    if (known === undefined || local === undefined) {
      this.knownComments.set(docName, threadAndMessageIds(comments.doc));
      return;
    }
    if (local) {
      this.recordFindings(projectId, localThreadCreations(comments.doc, known, this.deps.userId));
    } else {
      // What comes from elsewhere was checked on reception.
      for (const id of threadAndMessageIds(comments.doc)) known.add(id);
    }
  }

  commentsClosed(docName: string): void {
    this.knownComments.delete(docName);
  }

  // ---- Changes that will not leave ----

  setHeld(projectId: string, docNames: readonly string[]): void {
    const next = new Set(docNames);
    const previous = this.held.get(projectId) ?? new Set<string>();
    if (next.size === previous.size && [...next].every((name) => previous.has(name))) return;
    this.held.set(projectId, next);
    this.unsentChanged(projectId);
  }

  setRefused(projectId: string, docName: string): void {
    const set = this.refused.get(projectId) ?? new Set<string>();
    if (set.has(docName)) return;
    set.add(docName);
    this.refused.set(projectId, set);
    this.unsentChanged(projectId);
  }

  /** The engine offers the refused documents again under the new role. */
  roleChanged(projectId: string): void {
    if (!this.refused.get(projectId)?.size) return;
    this.refused.delete(projectId);
    this.unsentChanged(projectId);
  }

  unsent(projectId: string): readonly string[] {
    const cached = this.unsentCache.get(projectId);
    if (cached !== undefined) return cached;
    const names = new Set([...(this.held.get(projectId) ?? []), ...(this.refused.get(projectId) ?? [])]);
    const list = names.size === 0 ? NO_NAMES : Object.freeze([...names].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)));
    this.unsentCache.set(projectId, list);
    return list;
  }

  async discard(projectId: string, docName: string): Promise<void> {
    await this.deps.discardLocal(projectId, docName);
    const inHeld = this.held.get(projectId)?.delete(docName) ?? false;
    const inRefused = this.refused.get(projectId)?.delete(docName) ?? false;
    if (inHeld || inRefused) this.unsentChanged(projectId);
  }

  private unsentChanged(projectId: string): void {
    this.unsentCache.delete(projectId);
    this.notify();
  }

  // ---- Unread notifications ----

  unread(): number | undefined {
    return this.unreadCount;
  }

  setUnread(count: number): void {
    if (count === this.unreadCount) return;
    this.unreadCount = count;
    this.notify();
  }

  // ---- Reading edition ----

  async buildEdition(projectId: string): Promise<ReadEdition> {
    const lease = await this.deps.readStructure(projectId);
    if (lease === null) throw projectNotHere(projectId);
    // Over the live document: disposed after the build, or it would work on every later change.
    const structure = new ProjectStructure(lease.doc);
    let scene: Y.Doc | null = null;
    try {
      const record = await this.deps.storage.getProject(projectId);
      const author = record?.members?.find((member) => member.role === 'owner')?.name ?? '';
      return await buildReadEdition(
        structure,
        async (nodeId) => {
          // One scene's document alive at a time, however long the novel.
          scene?.destroy();
          scene = new Y.Doc();
          const docId = structure.node(nodeId)?.docId;
          const state = docId ? await this.deps.readText(docId) : null;
          if (state) Y.applyUpdate(scene, state);
          return scene;
        },
        { author, now: this.deps.now() },
      );
    } finally {
      (scene as Y.Doc | null)?.destroy();
      structure.dispose();
      lease.release();
    }
  }

  async publishEdition(projectId: string, options: { auto?: boolean } = {}): Promise<WireEditionInfo | undefined> {
    const { api } = this.deps;
    if (!api?.publishEdition) throw syncUnavailable();
    const auto = options.auto === true;
    if (auto) {
      if (this.clean.has(projectId)) return undefined;
      if (!(this.deps.isOnline ?? isOnline)()) return undefined;
      const links = api.listReadLinks ? await api.listReadLinks(projectId) : [];
      if (!links.some((link) => link.revoked_at === null || link.revoked_at === undefined)) return undefined;
    }
    // Clean before the build: a change during the build takes it out again.
    this.clean.add(projectId);
    try {
      const edition = await this.buildEdition(projectId);
      const fingerprint = await editionFingerprint(edition);
      if (auto && fingerprint === (await this.deps.storage.getSetting<string>(EDITION_KEY(projectId)))) return undefined;
      const info = await api.publishEdition(projectId, edition);
      await this.deps.storage.setSetting(EDITION_KEY(projectId), fingerprint);
      return info;
    } catch (error) {
      this.clean.delete(projectId);
      throw error;
    }
  }

  private autoPublish(projectId: string, entry: OpenPresence): void {
    const visible = (this.deps.isVisible ?? pageVisible)();
    if (!entry.publisher || this.clean.has(projectId) || !visible) return;
    (this.deps.idle ?? editionIdle)(() => {
      if (!this.current(projectId, entry)) return;
      this.publishEdition(projectId, { auto: true }).catch((error: unknown) => {
        if (statusOf(error) !== 0) this.deps.onError(error);
      });
    });
  }

  close(): void {
    this.closed = true;
    for (const [projectId, entry] of [...this.open]) this.stopPresence(projectId, entry);
    this.listeners.clear();
  }
}
