// The heartbeat loop of one open project. One tab per user and project holds
// the presence lock and posts heartbeats (the server keeps one state per
// project, user and device, so two tabs posting would overwrite each other);
// the other tabs only read. A hidden or offline tab makes no call at all.
import { PRESENCE_ACTIVE_HEARTBEAT_MS, PRESENCE_HEARTBEAT_MS, PRESENCE_WARMUP_MS, statusOf, type PresenceSession } from '@ombrail/core';
import type { WirePresenceEntry, WirePresenceInput } from '@ombrail/api-client';
import { subscribeVisibility } from '../browser';
import { TabCoordinator, type TabEnv } from '../sync';
import { heartbeatToWire, presenceFromWire } from './wire';

export interface PresenceApi {
  heartbeat(projectId: string, input: WirePresenceInput): Promise<WirePresenceEntry[]>;
  presence(projectId: string): Promise<WirePresenceEntry[]>;
}

export interface PresenceRuntimeDeps {
  projectId: string;
  lockName: string;
  api: PresenceApi;
  tabs: TabEnv;
  session: PresenceSession;
  isVisible(): boolean;
  isOnline(): boolean;
  /** Subscribes to visibility changes; answers the unsubscribe. */
  onVisibilityChange?: (listener: () => void) => () => void;
  clock?: () => number;
  onActive(active: boolean): void;
  onChange(): void;
  onError(error: unknown): void;
}

export const presenceLockName = (userId: string, projectId: string): string => `ombrail-presence-${userId}-${projectId}`;


export class PresenceRuntime {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private lock: TabCoordinator | null = null;
  private generation = 0;
  private holder = false;
  private stopped = false;
  private active = false;
  private readonly startedAt: number;
  private readonly unsubscribeVisibility: () => void;

  constructor(private readonly deps: PresenceRuntimeDeps) {
    this.startedAt = this.now();
    this.unsubscribeVisibility = (deps.onVisibilityChange ?? subscribeVisibility)(() => this.visibilityChanged());
    if (deps.isVisible()) {
      if (this.requestLock()) this.plan(0);
    } else {
      this.plan(0);
    }
  }

  wake(): void {
    if (!this.stopped) this.plan(0);
  }

  isActive(): boolean {
    return this.active;
  }

  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    this.clearTimer();
    this.signal(false);
    this.unsubscribeVisibility();
    this.release();
  }

  private now(): number {
    return (this.deps.clock ?? Date.now)();
  }

  /** true when this tab became the holder at once (no Web Locks). */
  private requestLock(): boolean {
    if (this.stopped || this.lock !== null) return false;
    const generation = ++this.generation;
    const lock = new TabCoordinator(this.deps.tabs, this.deps.lockName, this.deps.onError);
    this.lock = lock;
    if (!lock.coordinated) {
      this.holder = true;
      return true;
    }
    const granted = () => {
      if (generation !== this.generation || this.stopped) return;
      this.holder = true;
      this.plan(0);
    };
    void lock.lead(granted).then((leads) => {
      if (generation !== this.generation || this.stopped) return;
      if (leads) this.holder = true;
      this.plan(0);
    });
    return false;
  }

  private release(): void {
    this.generation += 1;
    this.holder = false;
    this.lock?.close();
    this.lock = null;
  }

  private visibilityChanged(): void {
    if (this.stopped) return;
    if (this.deps.isVisible()) {
      this.requestLock();
      this.plan(0);
    } else {
      this.release();
    }
  }

  private clearTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private plan(ms: number): void {
    this.clearTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.beat();
    }, ms);
  }

  private signal(active: boolean): void {
    if (active) {
      this.active = true;
      this.deps.onActive(true);
    } else if (this.active) {
      this.active = false;
      this.deps.onActive(false);
    }
  }

  private cadence(): number {
    const warm = this.now() - this.startedAt < PRESENCE_WARMUP_MS;
    return this.holder && (this.active || warm) ? PRESENCE_ACTIVE_HEARTBEAT_MS : PRESENCE_HEARTBEAT_MS;
  }

  private async beat(): Promise<void> {
    if (this.stopped) return;
    const { deps } = this;
    const visible = deps.isVisible();
    if (!visible || !deps.isOnline()) {
      // Also when the hide event was missed.
      if (!visible) this.release();
      this.signal(false);
      this.plan(PRESENCE_HEARTBEAT_MS);
      return;
    }
    if (this.lock === null && !this.requestLock()) return;
    try {
      const answer = this.holder
        ? await deps.api.heartbeat(deps.projectId, heartbeatToWire(deps.session.heartbeat()))
        : await deps.api.presence(deps.projectId);
      if (this.stopped) return;
      deps.session.applyRemote(answer.map(presenceFromWire));
      this.signal(deps.session.isActive());
      deps.onChange();
    } catch (error) {
      if (this.stopped) return;
      const status = statusOf(error);
      if (status === 403 || status === 404) {
        // Removed from the project, or the project deleted: this opening ends.
        deps.session.applyRemote([]);
        deps.onChange();
        this.stop();
        return;
      }
      if (status !== 0) deps.onError(error);
    }
    // A wake or a lock grant during the call already planned the next beat.
    if (this.timer === null && !this.stopped) this.plan(this.cadence());
  }
}
