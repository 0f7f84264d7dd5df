// The sync runtime of one signed-in account in the page: the device's
// identity for sync, which tab runs the engine, the relay of its state and
// events to every tab, the pace of live collaboration, the device report,
// and the version and conflict operations of the writing screens.
import type { ApiClient } from '@ombrail/api-client';
import {
  CodedError,
  LOCAL_ORIGIN,
  SyncEngine,
  applyConflictChoice,
  countWords,
  createHlc,
  docVisibleText,
  isNetworkError,
  newId,
  restoreSnapshot,
  statusOf,
  type ConflictChoice,
  type ConflictStrategy,
  type DocHost,
  type Hlc,
  type StoredConflict,
  type SyncEvent,
  type SyncState,
  type SyncTransport,
  type VersionInfo,
  type VersionKind,
} from '@ombrail/core';
import type { StorageAdapter } from '@ombrail/storage';
import type * as Y from 'yjs';
import { isOnline, pageVisible } from '../browser';
import type { SyncActions } from './actions';
import { guardStore } from './guard';
import { attachLegacyOutbox } from './legacy-outbox';
import { syncUnavailable } from '../local';
import { SyncNotices } from './notices';
import { workerMerger } from './merge-worker';
import { markOrphaned } from './orphans';
import { CollabPace } from './pace';
import { TabCoordinator, browserTabEnv, syncLockName, type TabEnv, type TabMessage } from './tabs';
import { conflictFromWire, createSyncTransport, type SyncClient as TransportClient } from './transport';

export const AUTO_VERSION_SECONDS = 1800;
export const DEVICE_REPORT_MS = 15 * 60 * 1000;
export const PEER_VISIBLE_PING_MS = 5000;
export const PEER_VISIBLE_MS = 15_000;
export const LEADER_REPLY_MS = 15_000;

export interface VersionEntry extends VersionInfo {
  /** The version exists only as a queued action on this device. */
  pending: boolean;
}

export interface VersionPreview {
  info: VersionInfo;
  text: string;
}

/** What every screen and hook relies on. */
export interface SyncController {
  state(): SyncState;
  /** Some of the writer's own changes here are not yet known to have reached the server; listeners hear when this turns. */
  unsentEdits(): boolean;
  subscribe(listener: (state: SyncState) => void): () => void;
  syncNow(): Promise<void>;
  strategy(): ConflictStrategy;
  setStrategy(strategy: ConflictStrategy): Promise<void>;
  setProjectStrategy(projectId: string, strategy: ConflictStrategy | null): Promise<void>;
  listVersions(projectId: string, docName: string): Promise<VersionEntry[]>;
  createVersion(projectId: string, docName: string, label: string | null): Promise<void>;
  previewVersion(versionId: string): Promise<VersionPreview>;
  restoreVersion(projectId: string, docName: string, versionId: string): Promise<void>;
  noteWriting(projectId: string, docName: string, seconds: number): void;
  conflicts(projectId?: string): Promise<StoredConflict[]>;
  resolveConflict(conflictId: string, choice: ConflictChoice): Promise<void>;
  usage(): Promise<number>;
}

export type SyncClient = TransportClient & Pick<ApiClient, 'updateMe' | 'devices' | 'updateCurrentDevice'>;

export interface SyncControllerDeps {
  userId: string;
  storage: StorageAdapter;
  api: SyncClient | null;
  actions: SyncActions;
  host: DocHost;
  now: () => number;
  onError: (error: unknown) => void;
  projectStrategy: (projectId: string) => ConflictStrategy | null;
  setProjectStrategy: (projectId: string, strategy: ConflictStrategy | null) => Promise<void>;
  withDoc: (projectId: string, docName: string, change: (doc: Y.Doc) => void) => Promise<void>;
  onEvent?: (event: SyncEvent) => void;
  onUnauthenticated?: () => void;
  onRemoteDocs?: (docNames: string[]) => void;
  onRemoteProjects?: () => void;
  onRemoteWriting?: () => void;
  tabs?: TabEnv;
  onCycleDone?: () => void;
  /** Some of the workspace's writes are not yet confirmed by the store. */
  savesPending?: () => boolean;
  canPush?: (projectId: string, docName: string) => boolean;
  onHeld?: (projectId: string, docNames: string[]) => void;
  onUnread?: (count: number) => void;
  /** Where the interface hears of the engine's events and the controller's own changes. */
  notices?: SyncNotices;
}

/** One merge worker for the page, started when a base first advances. */
const pageMerger = workerMerger();

const STRATEGIES: readonly ConflictStrategy[] = ['crdt', 'lww', 'manual'];
const isStrategy = (value: unknown): value is ConflictStrategy => STRATEGIES.includes(value as ConflictStrategy);
/** The events every tab shows. */
const RELAYED = new Set<SyncEvent['type']>(['merged', 'lww', 'conflict', 'project-orphaned', 'error']);


export class WebSyncController implements SyncController {
  readonly ready: Promise<void>;
  private current: SyncState;
  private readonly listeners = new Set<(state: SyncState) => void>();
  private accountStrategy: ConflictStrategy = 'crdt';
  private engine: SyncEngine | null = null;
  private transport: SyncTransport | null = null;
  private clock: Hlc | null = null;
  private readonly writingSeconds = new Map<string, number>();
  private lastReport = -Infinity;
  private deviceUnknown = false;
  private unauthenticated = false;
  private closed = false;
  private learning = false;
  /** The learning of the server id under way, or done; never rejects. */
  private learned: Promise<void> = Promise.resolve();
  private leading = false;
  private deviceId: string | null = null;
  private engineDeviceId: string | null = null;
  private followerVisibleAt = -Infinity;
  private pingTimer: ReturnType<typeof setInterval> | undefined;
  private readonly waits = new Map<string, () => void>();
  private requestSeq = 0;
  private readonly pace: CollabPace;
  private readonly tabs: TabCoordinator;
  private unsubscribeEngine: (() => void) | null = null;
  private unsubscribeTabs: (() => void) | null = null;
  private removeBrowser: (() => void) | null = null;
  private readonly notices: SyncNotices;
  /**
   * The writer's own changes counted here: those typed, those typed before the
   * running cycle began, and those a finished cycle carried. A change typed
   * while a cycle runs may have missed its read of the outbox: only the next
   * cycle carries it.
   */
  private readonly edits = { typed: 0, atCycleStart: 0, carried: 0 };

  constructor(private readonly deps: SyncControllerDeps) {
    this.notices = deps.notices ?? new SyncNotices();
    this.tabs = new TabCoordinator(deps.tabs ?? browserTabEnv(), syncLockName(deps.userId), deps.onError);
    this.pace = new CollabPace({ now: deps.now, onError: deps.onError });
    this.current = { status: deps.api && isOnline() ? 'syncing' : 'offline', pending: 0, lastSyncAt: null, conflicts: 0, error: null };
    this.ready = this.setup().catch((error: unknown) => this.failed(error));
  }

  // ---- Contract ----

  state(): SyncState {
    return this.current;
  }

  unsentEdits(): boolean {
    return this.edits.carried !== this.edits.typed;
  }

  subscribe(listener: (state: SyncState) => void): () => void {
    const entry = (state: SyncState) => listener(state);
    this.listeners.add(entry);
    return () => {
      this.listeners.delete(entry);
    };
  }

  async syncNow(): Promise<void> {
    await this.ready;
    // Learning the device's server id replaces the engine: the cycle asked for is the new one's.
    await this.learned;
    if (this.engine) {
      await this.engine.syncNow();
      return;
    }
    if (this.transport && this.tabs.coordinated && !this.leading && !this.closed) await this.askLeader();
    await this.refreshCounts();
  }

  strategy(): ConflictStrategy {
    return this.accountStrategy;
  }

  async setStrategy(strategy: ConflictStrategy): Promise<void> {
    if (!this.deps.api) throw syncUnavailable();
    await this.deps.api.updateMe({ conflict_strategy: strategy });
    await this.rememberStrategy(strategy);
  }

  setProjectStrategy(projectId: string, strategy: ConflictStrategy | null): Promise<void> {
    return this.deps.setProjectStrategy(projectId, strategy);
  }

  async listVersions(projectId: string, docName: string): Promise<VersionEntry[]> {
    const local: VersionEntry[] = [];
    for (const action of await this.deps.storage.listActions()) {
      if (action.type !== 'version.create' || action.projectId !== projectId || action.version.docName !== docName) continue;
      const { version } = action;
      local.push({
        id: version.id,
        projectId: action.projectId,
        docName: version.docName,
        kind: version.kind,
        label: version.label,
        words: version.words,
        size: version.snapshot.byteLength,
        takenAt: version.takenAt,
        deviceName: null,
        authorName: null,
        pending: true,
      });
    }
    let remote: VersionInfo[] = [];
    if (this.transport) {
      try {
        remote = await this.transport.listVersions(projectId, docName);
      } catch (error) {
        const status = statusOf(error);
        if (status !== 0 && status !== 404) throw error;
      }
    }
    const known = new Set(remote.map((version) => version.id));
    return [...remote.map((version) => ({ ...version, pending: false })), ...local.filter((entry) => !known.has(entry.id))].sort(
      (a, b) => b.takenAt - a.takenAt,
    );
  }

  createVersion(projectId: string, docName: string, label: string | null): Promise<void> {
    return this.takeVersion(projectId, docName, 'named', label);
  }

  async previewVersion(versionId: string): Promise<VersionPreview> {
    const { info, snapshot } = await this.loadVersion(versionId);
    // The text as it reads with its pending changes: a replacement kept with
    // both its words would show them glued, "noirssombres".
    return { info, text: docVisibleText(snapshot) };
  }

  async restoreVersion(projectId: string, docName: string, versionId: string): Promise<void> {
    const { snapshot } = await this.loadVersion(versionId);
    // Taken first, so the restore itself can be undone from the list.
    await this.takeVersion(projectId, docName, 'before_restore', null);
    await this.deps.withDoc(projectId, docName, (doc) => restoreSnapshot(doc, snapshot, LOCAL_ORIGIN));
    this.kick();
  }

  noteWriting(projectId: string, docName: string, seconds: number): void {
    if (!(seconds > 0)) return;
    const key = `${projectId}\u0000${docName}`;
    const sum = (this.writingSeconds.get(key) ?? 0) + seconds;
    if (sum < AUTO_VERSION_SECONDS) {
      this.writingSeconds.set(key, sum);
      return;
    }
    this.writingSeconds.set(key, 0);
    this.takeVersion(projectId, docName, 'auto', null).catch(this.deps.onError);
  }

  /** The open conflicts; a project's are the server's list, the same on every device, while the server answers. */
  async conflicts(projectId?: string): Promise<StoredConflict[]> {
    const { api, storage } = this.deps;
    if (api && projectId !== undefined) {
      try {
        // Only what had reached the server before it was asked can be missing from its answer for a reason.
        const sent = await this.sentConflictIds(projectId);
        await this.takeServerConflicts(projectId, await api.listConflicts(projectId, 'open'), sent);
      } catch (error) {
        // Offline, the device's own list stands.
        if (!isNetworkError(error)) this.deps.onError(error);
      }
    }
    // Two devices that settled one divergence each recorded it, sides
    // mirrored: the block is listed once, by its first record.
    const open = (await storage.listConflicts(projectId)).filter((conflict) => conflict.status === 'open');
    open.sort((x, y) => x.createdAt - y.createdAt || (x.id < y.id ? -1 : x.id > y.id ? 1 : 0));
    const seen = new Set<string>();
    return open.filter((conflict) => {
      const key = `${conflict.docName}\u0000${conflict.block}`;
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    });
  }

  /** This device's conflicts of the project whose record is no longer waiting to be sent. */
  private async sentConflictIds(projectId: string): Promise<Set<string>> {
    const { storage } = this.deps;
    const queued = new Set((await storage.listActions()).flatMap((action) => (action.type === 'conflict.create' ? [action.conflict.id] : [])));
    return new Set((await storage.listConflicts(projectId)).map((conflict) => conflict.id).filter((id) => !queued.has(id)));
  }

  /**
   * Keeps the server's open conflicts here, and closes those the server no
   * longer holds open. `sent` was read before the list was asked for: a
   * conflict recorded or sent while the answer travelled is not in it, and
   * its absence from that answer says nothing.
   */
  private async takeServerConflicts(projectId: string, wire: readonly Record<string, unknown>[], sent: ReadonlySet<string>): Promise<void> {
    const { storage } = this.deps;
    const server = new Map<string, StoredConflict>();
    for (const item of wire) {
      const conflict = conflictFromWire(item);
      if (conflict && conflict.projectId === projectId && conflict.status === 'open') server.set(conflict.id, conflict);
    }
    const local = new Map((await storage.listConflicts(projectId)).map((conflict) => [conflict.id, conflict]));
    for (const [id, conflict] of server) if (!local.has(id)) await storage.putConflict(conflict);
    for (const [id, conflict] of local) {
      // Open here, sent, and no longer open there: settled on another device.
      if (conflict.status === 'open' && !server.has(id) && sent.has(id)) {
        await storage.putConflict({ ...conflict, status: 'resolved', resolvedAt: this.deps.now() });
      }
    }
  }

  async resolveConflict(conflictId: string, choice: ConflictChoice): Promise<void> {
    const conflict = (await this.deps.storage.listConflicts()).find((item) => item.id === conflictId);
    if (!conflict) throw new CodedError('conflict_not_found', `Conflit introuvable : ${conflictId}`);
    if (conflict.status === 'resolved') return;
    await this.deps.withDoc(conflict.projectId, conflict.docName, (doc) => applyConflictChoice(doc, conflict, choice, LOCAL_ORIGIN));
    const resolution = choice === 'local' || choice === 'remote' ? choice : 'merged';
    // The other device's record of the same block, its sides mirrored, is settled with it.
    const mirrored = resolution === 'local' ? 'remote' : resolution === 'remote' ? 'local' : 'merged';
    const twins = (await this.deps.storage.listConflicts(conflict.projectId)).filter(
      (item) => item.id !== conflictId && item.status === 'open' && item.docName === conflict.docName && item.block === conflict.block,
    );
    for (const [item, chosen] of [[conflict, resolution], ...twins.map((twin) => [twin, mirrored] as const)] as const) {
      await this.deps.storage.putConflict({ ...item, status: 'resolved', resolution: chosen, resolvedAt: this.deps.now() });
      await this.deps.actions.add({ type: 'conflict.resolve', projectId: item.projectId, conflictId: item.id, resolution: chosen });
    }
    this.notices.emit({ type: 'conflicts-changed', projectId: conflict.projectId });
    if (this.engine) this.setState({ ...this.current, conflicts: Math.max(0, this.current.conflicts - 1) });
    else await this.refreshCounts();
  }

  usage(): Promise<number> {
    return this.deps.storage.usage();
  }

  // ---- For the workspace and the collaboration service ----

  /** A new clock stamp for a local write. */
  tick(): string {
    if (!this.clock) throw new CodedError('sync_clock_not_ready', 'Horloge de synchronisation pas encore prête');
    return this.clock.tick();
  }

  /** A stamp function for document persistence, while the clock exists. */
  get hlc(): (() => string) | undefined {
    const clock = this.clock;
    return clock ? () => clock.tick() : undefined;
  }

  get leads(): boolean {
    return this.leading;
  }

  /** After a local write that should leave soon. */
  kick(): void {
    if (this.closed) return;
    if (this.engine) {
      void this.engine.syncNow();
      return;
    }
    if (!this.leading) this.tabs.post({ type: 'kick' });
    this.refreshCounts().catch(this.deps.onError);
  }

  /**
   * A document's common base was rewritten outside the engine: this tab's
   * engine reads it from the store again. Another tab's engine keeps its
   * own, which a rewrite that keeps the base's value leaves right.
   */
  forgetBase(docName: string): void {
    this.engine?.forgetBase(docName);
  }

  broadcastDocs(docNames: string[]): void {
    if (this.leading && docNames.length > 0) this.tabs.post({ type: 'remote', docNames });
  }

  broadcastProjects(): void {
    if (this.leading) this.tabs.post({ type: 'projects' });
  }

  broadcastWriting(): void {
    if (this.leading) this.tabs.post({ type: 'writing' });
  }

  setCollabActive(projectId: string, active: boolean): void {
    if (this.closed) return;
    this.pace.setActive(projectId, active);
    if (active && !this.leading) this.tabs.post({ type: 'active' });
  }

  noteLocalEdit(): void {
    if (this.closed) return;
    const wasSent = !this.unsentEdits();
    this.edits.typed += 1;
    // Heard once per burst of typing, not at each key.
    if (wasSent) this.setState({ ...this.current });
    if (this.leading) this.pace.nudge();
    else if (this.pace.localActive()) this.tabs.post({ type: 'nudge' });
  }

  async close(): Promise<void> {
    this.closed = true;
    await this.ready;
    this.removeBrowser?.();
    clearInterval(this.pingTimer);
    for (const end of [...this.waits.values()]) end();
    this.pace.close();
    this.unsubscribeEngine?.();
    await this.engine?.stop();
    // Only now: the next tab takes the lock with no overlap of engines.
    this.unsubscribeTabs?.();
    this.tabs.close();
    this.listeners.clear();
  }

  // ---- Set-up and leadership ----

  private async setup(): Promise<void> {
    const { api, storage, now } = this.deps;
    if (!api) return;
    let deviceId = await storage.getSetting('sync.deviceId');
    if (typeof deviceId !== 'string' || deviceId === '') {
      deviceId = newId(now());
      await storage.setSetting('sync.deviceId', deviceId);
    }
    this.deviceId = deviceId as string;
    this.clock = createHlc(this.deviceId, now);
    const strategy = await storage.getSetting('sync.strategy');
    if (isStrategy(strategy)) this.accountStrategy = strategy;
    await this.refreshCounts();
    if (this.closed) return;

    const base = createSyncTransport(api, { onStatus: (status) => this.unread(status.notifications_unread) });
    this.transport = {
      ...base,
      status: async (etag) => {
        const status = await base.status(etag);
        if (status && status.conflictStrategy !== this.accountStrategy) await this.rememberStrategy(status.conflictStrategy);
        return status;
      },
    };
    this.listenToBrowser();
    this.unsubscribeTabs = this.tabs.subscribe((message) => this.onMessage(message));
    const leads = await this.tabs.lead(() => {
      this.becomeLeader().catch((error: unknown) => this.failed(error));
    });
    if (this.closed) return;
    if (leads) {
      await this.becomeLeader();
      return;
    }
    this.tabs.post({ type: 'hello' });
    this.pingTimer = setInterval(() => {
      if (!this.leading && pageVisible()) this.tabs.post({ type: 'visible' });
    }, PEER_VISIBLE_PING_MS);
  }

  private async becomeLeader(): Promise<void> {
    if (this.closed || this.leading) return;
    this.leading = true;
    clearInterval(this.pingTimer);
    const { storage } = this.deps;
    const clock = this.clock;
    if (clock && (await storage.getSetting('sync.legacyOutboxDone')) !== true) {
      const { orphans } = await attachLegacyOutbox(storage, () => clock.tick());
      if (orphans > 0) this.deps.onError(new CodedError('outbox_orphans', `${orphans} mise(s) à jour sans projet laissée(s) dans la boîte d'envoi`));
      await storage.setSetting('sync.legacyOutboxDone', true);
    }
    await this.refreshCounts();
    if (this.closed) return;
    const serverId = await storage.getSetting('sync.serverDeviceId');
    if (this.closed || !this.deviceId) return;
    if (typeof serverId === 'string' && serverId !== '') {
      this.startEngine(serverId);
    } else {
      this.startEngine(this.deviceId);
      this.learned = this.learnServerId();
    }
  }

  private startEngine(deviceId: string): void {
    const { storage, canPush, onHeld } = this.deps;
    const engine = new SyncEngine({
      transport: this.transport!,
      store: canPush ? guardStore(storage, { canPush, onHeld }) : storage,
      host: this.deps.host,
      deviceId,
      strategyFor: (projectId) => this.deps.projectStrategy(projectId) ?? this.accountStrategy,
      now: this.deps.now,
      isVisible: () => pageVisible() || this.deps.now() - this.followerVisibleAt < PEER_VISIBLE_MS,
      hlc: this.clock ?? undefined,
      onError: this.deps.onError,
      onEvent: (event) => this.onEngineEvent(event),
      mergeUpdates: pageMerger,
    });
    this.engine = engine;
    this.engineDeviceId = deviceId;
    this.unsubscribeEngine = engine.subscribe((state) => this.onEngineState(state));
    engine.setOnline(isOnline());
    engine.start();
    this.pace.attach(engine);
    this.onEngineState(engine.state());
  }

  private async learnServerId(): Promise<void> {
    const api = this.deps.api;
    if (!api || this.learning || this.closed) return;
    this.learning = true;
    try {
      const current = (await api.devices()).find((device) => device.current);
      if (!current || this.closed) return;
      await this.deps.storage.setSetting('sync.serverDeviceId', current.id);
      if (this.engineDeviceId === current.id || !this.leading || !this.engine) return;
      const old = this.engine;
      this.pace.attach(null);
      this.unsubscribeEngine?.();
      await old.stop();
      if (!this.closed) this.startEngine(current.id);
    } catch (error) {
      if (!isNetworkError(error)) this.deps.onError(error);
    } finally {
      this.learning = false;
    }
  }

  private listenToBrowser(): void {
    if (typeof window === 'undefined') return;
    const online = () => {
      this.engine?.setOnline(true);
      if (this.engine && this.engineDeviceId === this.deviceId && !this.learning) this.learned = this.learnServerId();
    };
    const offline = () => this.engine?.setOnline(false);
    const visibility = () => {
      if (pageVisible()) this.kick();
    };
    window.addEventListener('online', online);
    window.addEventListener('offline', offline);
    document.addEventListener('visibilitychange', visibility);
    this.removeBrowser = () => {
      window.removeEventListener('online', online);
      window.removeEventListener('offline', offline);
      document.removeEventListener('visibilitychange', visibility);
    };
  }

  private failed(error: unknown): void {
    this.setState({ ...this.current, status: 'error', error: error instanceof Error ? error.message : String(error) });
    this.deps.onError(error);
  }

  // ---- Engine ----

  private onEngineState(state: SyncState): void {
    const ended = this.current.status === 'syncing' && (state.status === 'synced' || state.status === 'conflict');
    this.followCycle(state);
    this.setState(state);
    if (ended) this.deps.onCycleDone?.();
    this.postState();
    if (state.status === 'synced') this.reportDevice();
  }

  private onEngineEvent(event: SyncEvent): void {
    if (event.type === 'unauthorized') {
      this.lostSignIn();
      this.postState();
      return;
    }
    if (event.type === 'project-orphaned') {
      // Announced once, not at every poll.
      markOrphaned(this.deps.storage, event.projectId, this.deps.now()).then((added) => {
        if (added) this.notify(event);
      }, this.deps.onError);
      return;
    }
    this.notify(event);
  }

  private notify(event: SyncEvent): void {
    this.notices.emit(event);
    this.deps.onEvent?.(event);
    if (RELAYED.has(event.type)) this.tabs.post({ type: 'event', event });
  }

  /** The shared state, and whether the server refused the sign-in (a 401, whatever its code). */
  private postState(reply?: string): void {
    const message: TabMessage = { type: 'state', state: { ...this.current }, signedOut: this.unauthenticated };
    if (reply !== undefined) message.reply = reply;
    this.tabs.post(message);
  }

  private lostSignIn(): void {
    if (this.unauthenticated) return;
    this.unauthenticated = true;
    this.deps.onUnauthenticated?.();
  }

  private reportDevice(): void {
    const api = this.deps.api;
    if (!api || this.deviceUnknown || this.deps.now() - this.lastReport < DEVICE_REPORT_MS) return;
    this.lastReport = this.deps.now();
    void (async () => {
      try {
        await api.updateCurrentDevice(await this.deps.storage.usage());
      } catch (error) {
        if (statusOf(error) === 404) this.deviceUnknown = true;
        else if (!isNetworkError(error)) this.deps.onError(error);
      }
    })();
  }

  private unread(count: unknown): void {
    if (typeof count !== 'number') return;
    this.deps.onUnread?.(count);
    this.tabs.post({ type: 'unread', count });
  }

  private async rememberStrategy(strategy: ConflictStrategy): Promise<void> {
    this.accountStrategy = strategy;
    // A new object with equal fields, so that screens read `strategy()` again.
    this.setState({ ...this.current });
    await this.deps.storage.setSetting('sync.strategy', strategy);
  }

  private async refreshCounts(): Promise<void> {
    if (this.engine) return;
    const { storage } = this.deps;
    const [outbox, actions, conflicts] = await Promise.all([storage.outboxSize(), storage.listActions(), storage.listConflicts()]);
    if (this.engine) return;
    const open = conflicts.filter((conflict) => conflict.status === 'open').length;
    this.setState({ ...this.current, pending: outbox + actions.length, conflicts: open });
  }

  /**
   * Moves the count of carried changes with the cycles, before the listeners
   * hear of the new state. A cycle that began while some writes were still on
   * their way to the store may read the outbox without them: it carries
   * nothing new.
   */
  private followCycle(next: SyncState): void {
    const was = this.current.status;
    if (next.status === 'syncing' && was !== 'syncing') {
      if (!this.deps.savesPending?.()) this.edits.atCycleStart = this.edits.typed;
    } else if (was === 'syncing' && next.status === 'synced') {
      this.edits.carried = this.edits.atCycleStart;
    }
  }

  private setState(state: SyncState): void {
    this.current = state;
    for (const listener of [...this.listeners]) listener(state);
  }

  // ---- Versions ----

  private async takeVersion(projectId: string, docName: string, kind: VersionKind, label: string | null): Promise<void> {
    const snapshot = await this.deps.host.readState(docName);
    const takenAt = this.deps.now();
    const words = docName.startsWith('doc:') ? countWords(docVisibleText(snapshot)) : 0;
    const version = { id: newId(takenAt), docName, kind, label, words, takenAt, snapshot };
    await this.deps.actions.add({ type: 'version.create', projectId, version });
    this.notices.emit({ type: 'versions-changed', projectId, docName });
  }

  private async loadVersion(versionId: string): Promise<{ info: VersionInfo; snapshot: Uint8Array }> {
    for (const action of await this.deps.storage.listActions()) {
      if (action.type !== 'version.create' || action.version.id !== versionId) continue;
      const { version } = action;
      return {
        info: {
          id: version.id, projectId: action.projectId, docName: version.docName, kind: version.kind, label: version.label,
          words: version.words, size: version.snapshot.byteLength, takenAt: version.takenAt, deviceName: null, authorName: null,
        },
        snapshot: version.snapshot,
      };
    }
    if (!this.transport) throw new CodedError('version_not_on_device', `Version introuvable sur cet appareil : ${versionId}`);
    return this.transport.getVersion(versionId);
  }

  // ---- Tabs ----

  private askLeader(): Promise<void> {
    const id = `${this.deviceId ?? ''}:${(this.requestSeq += 1)}`;
    return new Promise<void>((resolve) => {
      const timer = setTimeout(end, LEADER_REPLY_MS);
      const waits = this.waits;
      function end() {
        clearTimeout(timer);
        waits.delete(id);
        resolve();
      }
      waits.set(id, end);
      this.tabs.post({ type: 'kick', id });
    });
  }

  private onMessage(message: TabMessage): void {
    if (this.closed) return;
    if (this.leading) this.onFollowerMessage(message);
    else this.onLeaderMessage(message);
  }

  private onFollowerMessage(message: TabMessage): void {
    switch (message.type) {
      case 'kick': {
        const engine = this.engine;
        if (!engine) return;
        const id = message.id;
        void engine.syncNow().then(() => {
          if (typeof id === 'string') this.postState(id);
        });
        return;
      }
      case 'visible':
        this.followerVisibleAt = this.deps.now();
        return;
      case 'hello':
        this.followerVisibleAt = this.deps.now();
        this.postState();
        return;
      case 'active':
        this.pace.peerActive();
        return;
      case 'nudge':
        this.pace.nudge();
        return;
    }
  }

  private onLeaderMessage(message: TabMessage): void {
    switch (message.type) {
      case 'remote':
        if (Array.isArray(message.docNames)) this.deps.onRemoteDocs?.(message.docNames.filter((name): name is string => typeof name === 'string'));
        return;
      case 'projects':
        this.deps.onRemoteProjects?.();
        return;
      case 'writing':
        this.deps.onRemoteWriting?.();
        return;
      case 'state': {
        const state = message.state as SyncState | undefined;
        if (typeof state !== 'object' || state === null) return;
        this.followCycle(state);
        this.setState({ ...state });
        if (message.signedOut === true) this.lostSignIn();
        if (typeof message.reply === 'string') this.waits.get(message.reply)?.();
        return;
      }
      case 'event':
        if (typeof message.event === 'object' && message.event !== null) this.notices.emit(message.event as SyncEvent);
        return;
      case 'unread':
        if (typeof message.count === 'number') this.deps.onUnread?.(message.count);
        return;
    }
  }
}
