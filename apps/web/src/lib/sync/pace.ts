// Faster sync while another member is present on a project open in this tab
// or in a follower tab: polling every 2 s instead of 5 s, and a local edit
// sent 400 ms later.
import { ACTIVE_POLL_MS, ACTIVE_PUSH_DELAY_MS, DEFAULT_POLL_MS, PRESENCE_TTL_MS } from '@ombrail/core';

export const IDLE_POLL_MS = DEFAULT_POLL_MS;

export interface PacedEngine {
  setPollMs(ms: number): void;
  nudge(delay: number): void;
}

export interface CollabPaceDeps {
  now: () => number;
  onError: (error: unknown) => void;
}

export class CollabPace {
  private readonly projects = new Set<string>();
  private followerUntil = -Infinity;
  private engine: PacedEngine | null = null;
  private applied = IDLE_POLL_MS;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly deps: CollabPaceDeps) {}

  active(): boolean {
    return this.localActive() || this.deps.now() < this.followerUntil;
  }

  localActive(): boolean {
    return this.projects.size > 0;
  }

  attach(engine: PacedEngine | null): void {
    this.engine = engine;
    this.applied = IDLE_POLL_MS;
    this.apply();
  }

  setActive(projectId: string, active: boolean): void {
    if (active) this.projects.add(projectId);
    else this.projects.delete(projectId);
    this.apply();
  }

  /** A follower tab is in live collaboration: counts for the presence lifetime. */
  peerActive(): void {
    this.followerUntil = this.deps.now() + PRESENCE_TTL_MS;
    this.apply();
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.apply(), PRESENCE_TTL_MS);
  }

  /** true when a fast send was asked. */
  nudge(): boolean {
    if (!this.active()) return false;
    this.guarded(() => this.engine?.nudge(ACTIVE_PUSH_DELAY_MS));
    return true;
  }

  close(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.engine = null;
    this.projects.clear();
  }

  private apply(): void {
    const engine = this.engine;
    if (!engine) return;
    const wanted = this.active() ? ACTIVE_POLL_MS : IDLE_POLL_MS;
    if (wanted === this.applied) return;
    this.applied = wanted;
    this.guarded(() => engine.setPollMs(wanted));
  }

  private guarded(call: () => void): void {
    try {
      call();
    } catch (error) {
      this.deps.onError(error);
    }
  }
}
