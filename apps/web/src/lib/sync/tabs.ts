// One tab per account and name runs what must run once (the sync engine),
// elected through an exclusive Web Lock; the tabs of the account talk over a
// broadcast channel of the same name.

export interface TabLockManager {
  request(
    name: string,
    options: { mode?: 'exclusive' | 'shared'; ifAvailable?: boolean; signal?: AbortSignal },
    callback: (lock: unknown) => unknown,
  ): Promise<unknown>;
}

export interface TabChannel {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (event: { data: unknown }) => void): void;
  close(): void;
}

export interface TabEnv {
  locks: TabLockManager | null;
  channel: ((name: string) => TabChannel) | null;
}

/** A message between tabs: an object with a text `type`. */
export interface TabMessage {
  type: string;
  [field: string]: unknown;
}

/** The browser's locks and channels, where it has them. */
export function browserTabEnv(): TabEnv {
  const locks = (globalThis.navigator as { locks?: Partial<TabLockManager> } | undefined)?.locks;
  return {
    locks: locks && typeof locks.request === 'function' ? (locks as TabLockManager) : null,
    channel: typeof BroadcastChannel === 'function' ? (name) => new BroadcastChannel(name) as unknown as TabChannel : null,
  };
}

export const syncLockName = (userId: string): string => `ombrail-sync-${userId}`;

export class TabCoordinator {
  private channel: TabChannel | null = null;
  private readonly listeners = new Set<(message: TabMessage) => void>();
  private closed = false;
  private waiting: AbortController | null = null;
  private releaseHeld: (() => void) | null = null;

  constructor(
    private readonly env: TabEnv,
    private readonly name: string,
    private readonly onError: (error: unknown) => void,
  ) {}

  get coordinated(): boolean {
    return this.env.locks !== null;
  }

  /**
   * true when this tab leads now. Otherwise a waiting request stays behind
   * the holder, and `onLeader` runs when it is granted (the holder released
   * the lock or its tab ended). A held lock is kept until `close()`.
   */
  async lead(onLeader: () => void): Promise<boolean> {
    const locks = this.env.locks;
    if (locks === null) return true;
    this.openChannel();
    let granted: boolean;
    try {
      granted = await new Promise<boolean>((resolve, reject) => {
        locks.request(this.name, { mode: 'exclusive', ifAvailable: true }, (lock) => {
          resolve(lock !== null);
          return lock === null ? undefined : this.hold();
        }).catch(reject);
      });
    } catch (error) {
      this.onError(error);
      return false;
    }
    if (granted || this.closed) return granted;
    this.waiting = new AbortController();
    locks
      .request(this.name, { mode: 'exclusive', signal: this.waiting.signal }, () => {
        this.waiting = null;
        if (this.closed) return undefined;
        const held = this.hold();
        onLeader();
        return held;
      })
      .catch((error: unknown) => {
        if (!this.closed) this.onError(error);
      });
    return false;
  }

  post(message: TabMessage): void {
    if (this.closed || this.channel === null) return;
    try {
      this.channel.postMessage(message);
    } catch (error) {
      this.onError(error);
    }
  }

  subscribe(listener: (message: TabMessage) => void): () => void {
    const entry = (message: TabMessage) => listener(message);
    this.listeners.add(entry);
    return () => {
      this.listeners.delete(entry);
    };
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.waiting?.abort();
    this.waiting = null;
    this.releaseHeld?.();
    this.releaseHeld = null;
    this.listeners.clear();
    this.channel?.close();
    this.channel = null;
  }

  /** The lock is held until the promise handed to the lock manager settles. */
  private hold(): Promise<void> {
    return new Promise<void>((release) => {
      this.releaseHeld = release;
    });
  }

  private openChannel(): void {
    if (this.channel !== null || this.env.channel === null || this.closed) return;
    try {
      this.channel = this.env.channel(this.name);
    } catch (error) {
      this.onError(error);
      return;
    }
    this.channel.addEventListener('message', (event) => {
      const data = event.data;
      if (this.closed || typeof data !== 'object' || data === null || typeof (data as TabMessage).type !== 'string') return;
      for (const listener of [...this.listeners]) listener(data as TabMessage);
    });
  }
}
