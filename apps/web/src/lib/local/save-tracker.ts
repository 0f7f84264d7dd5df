// The workspace's save state: unconfirmed writes and the last write failure,
// announced at once when something becomes unsaved, then at most four times a
// second, with failed writes retried on a fixed schedule until one full write
// succeeds.
import { SAVE_EVENT_INTERVAL_MS, SAVE_RETRY_MS } from './constants';

export interface SaveState {
  pending: number;
  error: unknown;
}

export const SAVED: SaveState = Object.freeze({ pending: 0, error: null });

const isSaved = (state: SaveState) => state.pending === 0 && state.error === null;

export class SaveTracker {
  private last: SaveState = SAVED;
  private announced: SaveState = SAVED;
  private error: unknown = null;
  private lastRead = -Infinity;
  private readTimer: ReturnType<typeof setTimeout> | undefined;
  private retryTimer: ReturnType<typeof setTimeout> | undefined;
  private attempt = 0;
  private disposed = false;

  constructor(
    private readonly pending: () => number,
    private readonly emit: () => void,
    private readonly retry: () => Promise<void>,
    private readonly now: () => number = Date.now,
  ) {}

  /** The same object while neither the pending count nor the error changed. */
  state(): SaveState {
    const pending = this.pending();
    if (pending !== this.last.pending || this.error !== this.last.error) this.last = { pending, error: this.error };
    return this.last;
  }

  changed(): void {
    if (this.disposed) return;
    // The first unsaved write is announced with the change itself, not at the
    // next re-read: the page guards leaving from that announcement, and a page
    // left before it would drop the write without asking.
    if (isSaved(this.announced) && !isSaved(this.state())) {
      clearTimeout(this.readTimer);
      this.readTimer = undefined;
      this.reread();
      return;
    }
    if (this.readTimer !== undefined) return;
    const delay = Math.max(0, this.lastRead + SAVE_EVENT_INTERVAL_MS - this.now());
    this.readTimer = setTimeout(() => {
      this.readTimer = undefined;
      this.reread();
    }, delay);
  }

  failed(error: unknown): void {
    this.error = error;
    this.changed();
    this.scheduleRetry();
  }

  /** A full write of everything succeeded. */
  settled(): void {
    this.attempt = 0;
    if (this.retryTimer !== undefined) clearTimeout(this.retryTimer);
    this.retryTimer = undefined;
    if (this.error !== null) {
      this.error = null;
      this.changed();
    }
  }

  dispose(): void {
    this.disposed = true;
    clearTimeout(this.readTimer);
    clearTimeout(this.retryTimer);
    this.readTimer = this.retryTimer = undefined;
  }

  private reread(): void {
    this.lastRead = this.now();
    const state = this.state();
    if (state !== this.announced) {
      this.announced = state;
      this.emit();
    }
    // The persistence does not announce confirmed writes: keep looking while some are pending.
    if (state.pending > 0) this.changed();
  }

  private scheduleRetry(): void {
    if (this.disposed || this.retryTimer !== undefined || this.error === null) return;
    const delay = SAVE_RETRY_MS[Math.min(this.attempt, SAVE_RETRY_MS.length - 1)]!;
    this.retryTimer = setTimeout(() => {
      this.attempt += 1;
      this.retry().then(
        () => {
          this.retryTimer = undefined;
          this.settled();
        },
        () => {
          this.retryTimer = undefined;
          this.scheduleRetry();
        },
      );
    }, delay);
  }
}
