// Replicates the projects of one signed-in account between the local store
// and the server, offline first. One cycle at a time: the server's status,
// the projects made offline, the queued actions, then each project in turn.
// Timers poll, run a cycle at once, follow local edits (nudges) and retry
// with backoff; a 401 stops everything until the application acts.
import type {
  ProjectSummary,
  SyncEngineOptions,
  SyncEvent,
  SyncState,
  SyncTransport,
} from './contract';
import { CodedError } from '../shared/errors';
import { SyncBases } from './bases';
import { backoffDelay, classifyError, failureCode, isPermanentError, isRejected, statusOf } from './helpers';
import { DocumentBehindError, PushNotAcceptedError, compactProject, pullProject, pushProject, settleCaptures, type EngineShared, type RemoteCapture } from './project-sync';
import type { SyncAction } from './types';

export const DEFAULT_POLL_MS = 5000;

export type TimerKind = 'poll' | 'immediate' | 'nudge' | 'retry';

/**
 * What a server call still unanswered when the engine stops ends with. Its
 * answer, if one ever comes, is ignored: entries leave the outbox only on an
 * answer taken, so an abandoned push goes again at the next start, same ids.
 */
export class SyncStoppedError extends CodedError<'sync_stopped'> {
  /** No answer came: the network rule reads it as a lost connection. */
  readonly status = 0;

  constructor() {
    super('sync_stopped');
  }
}

/** Whether two summaries of a project differ in nothing but what any push moves (`seq`, `updatedAt`). */
function onlyPushMoved(known: ProjectSummary, next: ProjectSummary): boolean {
  const keys = new Set([...Object.keys(known), ...Object.keys(next)] as (keyof ProjectSummary)[]);
  keys.delete('seq');
  keys.delete('updatedAt');
  for (const key of keys) {
    const [a, b] = [known[key], next[key]];
    if (a === b) continue;
    if (typeof a !== 'object' || typeof b !== 'object' || JSON.stringify(a) !== JSON.stringify(b)) return false;
  }
  return true;
}

export class SyncEngine {
  private readonly options: SyncEngineOptions;
  private readonly shared: EngineShared;
  private readonly now: () => number;
  private readonly random: () => number;
  private readonly listeners = new Set<(state: SyncState) => void>();

  private pollMs: number;
  private started = false;
  private stopped = false;
  /** The calls to the server awaiting an answer, each ended at once by `stop`. */
  private readonly unanswered = new Set<(error: Error) => void>();
  private online = true;
  private stoppedByAuth = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private dueAt = 0;
  private timerKind: TimerKind = 'poll';
  private pendingNudge: number | null = null;
  private running: Promise<void> | null = null;
  private queued: Promise<void> | null = null;
  private attempts = 0;
  private etag: string | null = null;
  private statusSeen = false;
  /** True at start: an outbox found at start was not synchronised. */
  private offlineSinceSync = true;
  private offlineEpoch = 0;
  /** Projects whose put the server refused, with the refusal's code. */
  private projectsParked = new Map<string, string>();
  private current: SyncState = { status: 'synced', pending: 0, lastSyncAt: null, conflicts: 0, error: null };

  constructor(options: SyncEngineOptions) {
    this.options = options;
    this.now = options.now ?? Date.now;
    this.random = options.random ?? Math.random;
    this.pollMs = options.pollMs ?? DEFAULT_POLL_MS;
    this.shared = {
      transport: this.abandonable(options.transport),
      store: options.store,
      host: options.host,
      options,
      now: this.now,
      emit: (event) => this.emit(event),
      reportError: (error) => this.reportError(error),
      projects: new Map(),
      offlineLocal: new Map(),
      ownSeqs: new Map(),
      counters: new Map(),
      docHlc: new Map(),
      parkedDocs: new Map(),
      refusals: new Map(),
      noSnapshot: new Map(),
      behind: new Map(),
      outboxRead: new Map(),
      bases: new SyncBases(options.store, options.mergeUpdates),
    };
  }

  // ---- Public operations ----

  start(): void {
    if (this.started) return;
    this.started = true;
    this.stopped = false;
    this.stoppedByAuth = false;
    this.tick();
  }

  /**
   * Stops polling and abandons the server calls in flight, so that closing
   * never waits on the network; resolves once the cycle in progress (and the
   * one queued) has finished its local work.
   */
  async stop(): Promise<void> {
    this.started = false;
    this.stopped = true;
    this.pendingNudge = null;
    this.clearTimer();
    for (const abandon of [...this.unanswered]) abandon(new SyncStoppedError());
    await (this.queued ?? this.running ?? Promise.resolve());
  }

  setPollMs(ms: number): void {
    if (!Number.isFinite(ms) || ms <= 0) throw new RangeError('invalid_poll_ms');
    if (ms === this.pollMs) return;
    const old = this.pollMs;
    this.pollMs = ms;
    if (this.timer === null || this.timerKind !== 'poll') return;
    // Counted from the moment the pending poll was counted from.
    const from = this.dueAt - old;
    this.startTimer(from + ms, 'poll');
  }

  nudge(delay: number): void {
    if (!Number.isFinite(delay) || delay < 0) throw new RangeError('invalid_delay');
    if (!this.started || this.stoppedByAuth || !this.online || this.attempts > 0) return;
    if (this.running) {
      this.pendingNudge = this.pendingNudge === null ? delay : Math.min(this.pendingNudge, delay);
      return;
    }
    if (this.timer !== null && this.dueAt <= this.now() + delay) return;
    this.startTimer(this.now() + delay, 'nudge');
  }

  /** Forgets what was set aside for the project, so its sends are tried again. */
  unpark(projectId: string): void {
    for (const [docName, project] of this.shared.parkedDocs) if (project === projectId) this.shared.refusals.delete(docName);
    for (const map of [this.shared.parkedDocs, this.shared.noSnapshot]) {
      for (const [key, project] of map) if (project === projectId) map.delete(key);
    }
    this.projectsParked.delete(projectId);
  }

  /**
   * Forgets what memory holds of the document's base: its local changes
   * were given up, and the store, rewritten, is read again.
   */
  forgetBase(docName: string): void {
    this.shared.bases.forget(docName);
  }

  /** Runs a full cycle at once (or joins the one queued); never rejects. */
  syncNow(): Promise<void> {
    return this.requestCycle();
  }

  setOnline(online: boolean): void {
    if (online === this.online) return;
    this.online = online;
    if (this.stoppedByAuth) return;
    if (!online) {
      this.markOffline();
      this.setState({ status: 'offline' });
    } else {
      this.attempts = 0;
      if (this.started) void this.requestCycle();
    }
  }

  state(): SyncState {
    return { ...this.current };
  }

  subscribe(listener: (state: SyncState) => void): () => void {
    const own = (state: SyncState) => listener(state);
    this.listeners.add(own);
    return () => {
      this.listeners.delete(own);
    };
  }

  // ---- The server's side ----

  private abandonable(transport: SyncTransport): SyncTransport {
    return new Proxy(transport, {
      get: (target, name) => {
        const value = Reflect.get(target, name) as unknown;
        if (typeof value !== 'function') return value;
        return (...args: unknown[]) => this.untilStopped(() => (value as (...a: unknown[]) => Promise<unknown>).apply(target, args));
      },
    });
  }

  private untilStopped<T>(call: () => Promise<T>): Promise<T> {
    if (this.stopped) return Promise.reject(new SyncStoppedError());
    return new Promise<T>((resolve, reject) => {
      this.unanswered.add(reject);
      let answer: Promise<T>;
      try {
        answer = call();
      } catch (error) {
        answer = Promise.reject(error);
      }
      answer.then(resolve, reject).finally(() => this.unanswered.delete(reject));
    });
  }

  // ---- State and events ----

  private setState(patch: Partial<SyncState>): void {
    const next = { ...this.current, ...patch };
    const keys = Object.keys(next) as (keyof SyncState)[];
    if (keys.every((key) => next[key] === this.current[key])) return;
    this.current = next;
    for (const listener of [...this.listeners]) listener({ ...next });
  }

  private emit(event: SyncEvent): void {
    this.options.onEvent?.(event);
  }

  private reportError(error: unknown): void {
    this.options.onError?.(error);
  }

  private markOffline(): void {
    this.offlineSinceSync = true;
    this.offlineEpoch += 1;
  }

  /** `actions`: the queued actions' number when the caller knows it, else they are read. */
  private async refreshCounts(actions?: number): Promise<void> {
    const { store } = this.shared;
    // Counted by the store: an outbox of a day offline is never read for a number.
    const [size, unattached, queued, conflicts] = await Promise.all([
      store.outboxSize(),
      store.outboxSize(''),
      actions ?? store.listActions().then((list) => list.length),
      store.listConflicts(),
    ]);
    this.setState({
      pending: size - unattached + queued,
      conflicts: conflicts.filter((conflict) => conflict.status === 'open').length,
    });
  }

  private async refreshQuietly(): Promise<void> {
    try {
      await this.refreshCounts();
    } catch (error) {
      this.reportError(error);
    }
  }

  // ---- Timers ----

  private clearTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private startTimer(dueAt: number, kind: TimerKind): void {
    this.clearTimer();
    this.dueAt = dueAt;
    this.timerKind = kind;
    this.timer = setTimeout(() => this.tick(), Math.max(0, dueAt - this.now()));
  }

  private schedule(delay: number, kind: TimerKind = delay === this.pollMs ? 'poll' : 'immediate'): void {
    this.clearTimer();
    const nudge = this.pendingNudge;
    this.pendingNudge = null;
    if (!this.started || this.stoppedByAuth) return;
    // A nudge may bring a poll forward, never shorten a retry.
    if (nudge !== null && kind !== 'retry' && nudge < delay) this.startTimer(this.now() + nudge, 'nudge');
    else this.startTimer(this.now() + delay, kind);
  }

  private tick(): void {
    this.timer = null;
    if (this.online && (this.options.isVisible?.() ?? true)) {
      void this.requestCycle();
      return;
    }
    // Offline or hidden: no server call, only the local counts.
    void this.refreshQuietly().then(() => {
      if (!this.online) this.setState({ status: 'offline' });
      this.schedule(this.pollMs, 'poll');
    });
  }

  // ---- Cycles ----

  private requestCycle(): Promise<void> {
    if (!this.running) {
      this.running = this.cycle().finally(() => {
        this.running = null;
      });
      return this.running;
    }
    // Every request made while a cycle runs joins the one queued behind it.
    this.queued ??= this.running.then(() => {
      this.queued = null;
      return this.requestCycle();
    });
    return this.queued;
  }

  private async cycle(): Promise<void> {
    this.clearTimer();
    if (this.stopped) return;
    if (!this.online) {
      await this.refreshQuietly();
      this.setState({ status: 'offline' });
      this.schedule(this.pollMs, 'poll');
      return;
    }
    const epoch = this.offlineEpoch;
    this.setState({ status: 'syncing' });
    try {
      const wrote = await this.syncAll();
      if (epoch === this.offlineEpoch) {
        this.offlineSinceSync = false;
        this.shared.offlineLocal.clear();
      }
      this.attempts = 0;
      this.stoppedByAuth = false;
      // Every action read this cycle went (one that does not ends the cycle);
      // one queued since wakes the cycle behind this one, which counts it. A
      // settlement's own are read again.
      await this.refreshCounts(wrote ? undefined : 0);
      // Work the server refused stays here: the device is not in step with it.
      const refused = this.refusal();
      const status = refused !== null ? 'error' : this.current.conflicts > 0 ? 'conflict' : 'synced';
      this.setState({ status, lastSyncAt: this.now(), error: refused });
      if (wrote) this.schedule(0, 'immediate');
      else this.schedule(this.pollMs, 'poll');
    } catch (error) {
      // Stopped: no retry, and no state for a closed page to show.
      if (error instanceof SyncStoppedError) return;
      await this.handleFailure(error);
    }
  }

  /** The code of a refusal still holding back a send, or null. */
  private refusal(): string | null {
    for (const [docName, projectId] of this.shared.parkedDocs) {
      if (this.shared.projects.has(projectId)) return this.shared.refusals.get(docName) ?? 'rejected';
    }
    for (const code of this.projectsParked.values()) return code;
    return null;
  }

  private async handleFailure(error: unknown): Promise<void> {
    await this.refreshQuietly();
    const kind = classifyError(error);
    if (kind === 'auth') {
      this.stoppedByAuth = true;
      this.clearTimer();
      this.setState({ status: 'error', error: failureCode(error) });
      this.emit({ type: 'unauthorized' });
      return;
    }
    if (kind === 'network') this.markOffline();
    this.attempts += 1;
    this.setState({ status: kind === 'network' ? 'offline' : 'error', error: failureCode(error) });
    this.schedule(backoffDelay(this.attempts, this.random, error), 'retry');
  }

  private async syncAll(): Promise<boolean> {
    // Decides for the whole cycle whether pushed changes wait for a settlement.
    const armed = this.offlineSinceSync;
    await this.refreshStatus();
    await this.sendLocalProjects();
    await this.sendActions();
    const outboxNonEmpty = (await this.shared.store.outboxSize()) > 0;
    let wrote = false;
    let firstFailure: { error: unknown } | null = null;
    for (const projectId of [...this.shared.projects.keys()]) {
      try {
        wrote = (await this.syncProject(projectId, armed, outboxNonEmpty)) || wrote;
      } catch (error) {
        if (classifyError(error) !== 'server') throw error;
        this.emit({ type: 'error', projectId, code: failureCode(error) });
        firstFailure ??= { error };
      }
    }
    if (firstFailure) throw firstFailure.error;
    return wrote;
  }

  private async refreshStatus(): Promise<void> {
    const { transport, host, projects } = this.shared;
    const answer = await transport.status(this.etag);
    if (answer === null) return;
    for (const summary of answer.projects) {
      const known = projects.get(summary.id);
      if (known && known.role !== summary.role) this.unpark(summary.id);
      // A push moves only the project's sequence number and time: as for an
      // unchanged status, the device's card has nothing to take from it.
      if (known && onlyPushMoved(known, summary)) continue;
      if ((await host.applyProjectSummary(summary)) === 'added') this.emit({ type: 'project-added', projectId: summary.id });
    }
    let orphaned = false;
    if (!this.statusSeen) await this.checkMissingProjects(answer.projects);
    if (this.statusSeen) {
      const present = new Set(answer.projects.map((summary) => summary.id));
      for (const projectId of projects.keys()) {
        if (present.has(projectId)) continue;
        if (await this.hasPendingSends(projectId)) {
          orphaned = true;
          this.emit({ type: 'project-orphaned', projectId });
        } else {
          await host.removeProject(projectId);
          this.shared.bases.forgetProject(projectId);
          this.emit({ type: 'project-removed', projectId });
        }
      }
    }
    this.shared.projects = new Map(answer.projects.map((summary) => [summary.id, summary]));
    this.statusSeen = true;
    // Kept last: a failure above reads the full status again next time. So
    // does a list that left out a project with pending sends: it may have
    // come with an unchanged tag, which would keep it for every later 304.
    this.etag = orphaned ? null : answer.etag;
  }

  /**
   * A first status removes nothing: a project it leaves out may be a
   * server's slip. But one this device held and the server no longer lists
   * is asked about once, before it is offered for writing: an account that
   * lost it must not go on writing into a copy nothing will take.
   */
  private async checkMissingProjects(listed: readonly ProjectSummary[]): Promise<void> {
    const { host, transport, store } = this.shared;
    if (!host.knownProjects || !host.revokeProject) return;
    const present = new Set(listed.map((summary) => summary.id));
    for (const projectId of await host.knownProjects()) {
      if (present.has(projectId)) continue;
      try {
        await transport.pull(projectId, (await store.getCursor(projectId)).seq, null);
        continue;
      } catch (error) {
        const status = statusOf(error);
        if (status !== 403 && status !== 404) throw error;
      }
      const outcome = await host.revokeProject(projectId);
      if (outcome === 'removed') this.shared.bases.forgetProject(projectId);
      this.emit({ type: outcome === 'kept' ? 'project-orphaned' : 'project-removed', projectId });
    }
  }

  private async hasPendingSends(projectId: string): Promise<boolean> {
    const { store } = this.shared;
    if ((await store.outboxEntries({ projectId, limit: 1 })).length > 0) return true;
    return (await store.listActions()).some((action) => action.projectId === projectId);
  }

  private async takeSummary(summary: ProjectSummary): Promise<void> {
    await this.shared.host.applyProjectSummary(summary);
    this.shared.projects.set(summary.id, summary);
  }

  private async sendLocalProjects(): Promise<void> {
    for (const input of await this.shared.host.localProjects()) {
      if (this.projectsParked.has(input.id)) continue;
      let summary: ProjectSummary;
      try {
        summary = await this.shared.transport.putProject(input);
      } catch (error) {
        if (!isRejected(error)) throw error;
        this.projectsParked.set(input.id, failureCode(error));
        this.emit({ type: 'error', projectId: input.id, code: failureCode(error) });
        continue;
      }
      await this.takeSummary(summary);
    }
  }

  private async sendAction(action: SyncAction): Promise<void> {
    const { transport } = this.shared;
    switch (action.type) {
      case 'project.put':
        await this.takeSummary(await transport.putProject(action.input));
        return;
      case 'project.delete':
        return transport.deleteProject(action.projectId);
      case 'version.create':
        await transport.createVersion(action.projectId, action.version);
        return;
      case 'conflict.create':
        return transport.createConflict(action.projectId, action.conflict);
      case 'conflict.resolve':
        return transport.resolveConflict(action.conflictId, action.resolution);
    }
  }

  private async sendActions(): Promise<void> {
    const { store } = this.shared;
    for (const action of await store.listActions()) {
      try {
        await this.sendAction(action);
      } catch (error) {
        if (!isPermanentError(error)) throw error;
        // Refused for good, a version included: reported and dropped, so it
        // is neither sent nor counted as waiting for ever.
        this.reportError(error);
        this.emit({ type: 'error', projectId: action.projectId, code: failureCode(error) });
      }
      await store.removeAction(action.id);
    }
  }

  private async syncProject(projectId: string, armed: boolean, outboxNonEmpty: boolean): Promise<boolean> {
    const { store, projects, offlineLocal, ownSeqs } = this.shared;
    const cursor = await store.getCursor(projectId);
    let seq = cursor.seq;
    let pushed = true;
    if (outboxNonEmpty) {
      ({ seq, complete: pushed } = await pushProject(this.shared, projectId, seq, armed));
      if (seq !== cursor.seq) await store.setCursor(projectId, { seq, etag: cursor.etag });
    }
    const serverSeq = projects.get(projectId)?.seq ?? 0;
    const held = [...offlineLocal.values()].some((capture) => capture.projectId === projectId);
    const remote = new Map<string, RemoteCapture>();
    let hints: Awaited<ReturnType<typeof pullProject>>['hints'] = [];
    let behind = false;
    if (serverSeq > seq) ({ cursor: seq, hints, behind } = await pullProject(this.shared, projectId, seq, cursor.etag, held, remote));
    const wrote = await settleCaptures(this.shared, projectId, remote);
    this.shared.outboxRead.delete(projectId);
    if (held) await store.setCursor(projectId, { seq, etag: cursor.etag });
    const own = ownSeqs.get(projectId);
    if (own) for (const ownSeq of own) if (ownSeq <= seq) own.delete(ownSeq);
    await compactProject(this.shared, projectId, seq, hints);
    if (!pushed) throw new PushNotAcceptedError();
    // Not synced while a document lacks what the server holds: asked again with the backoff.
    if (behind) throw new DocumentBehindError();
    return wrote;
  }
}
