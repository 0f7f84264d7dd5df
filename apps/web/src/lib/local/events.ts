// The workspace's change topics, the one way a value is handed to listeners,
// and where background failures go.

/** The listeners of one channel. */
export class Listeners<T = void> {
  private readonly entries = new Set<(value: T) => void>();

  subscribe(listener: (value: T) => void): () => void {
    // A wrapper per subscription, so the same function subscribed twice is removed once per call.
    const entry = (value: T) => listener(value);
    this.entries.add(entry);
    return () => {
      this.entries.delete(entry);
    };
  }

  /** Listeners run synchronously, in subscription order, over the set as it was at the call. */
  emit(value: T): void {
    for (const listener of [...this.entries]) listener(value);
  }
}

export type WorkspaceTopic = 'projects' | 'writing' | 'preferences' | 'save' | 'reset';

/** The workspace's changes, one channel a topic. */
export class WorkspaceEvents {
  private readonly topics = new Map<WorkspaceTopic, Listeners>();

  subscribe(topic: WorkspaceTopic, listener: () => void): () => void {
    let channel = this.topics.get(topic);
    if (!channel) this.topics.set(topic, (channel = new Listeners()));
    return channel.subscribe(listener);
  }

  emit(topic: WorkspaceTopic): void {
    this.topics.get(topic)?.emit();
  }
}

/**
 * Hands a failure nobody waits for to the page's error reporting, which a
 * page has when it listens for unhandled errors; elsewhere it is dropped.
 */
export function reportBackgroundError(error: unknown): void {
  const target = globalThis as { reportError?: (error: unknown) => void };
  if (typeof target.reportError === 'function') target.reportError(error);
}
