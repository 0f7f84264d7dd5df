// The workspace's change topics, and where background failures go.

export type WorkspaceTopic = 'projects' | 'writing' | 'preferences' | 'save' | 'reset';
type Listener = () => void;

export class WorkspaceEvents {
  private readonly listeners = new Map<WorkspaceTopic, Set<Listener>>();

  subscribe(topic: WorkspaceTopic, listener: Listener): () => void {
    let set = this.listeners.get(topic);
    if (!set) this.listeners.set(topic, (set = new Set()));
    // A wrapper per subscription, so the same function subscribed twice is removed once per call.
    const entry = () => listener();
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  }

  emit(topic: WorkspaceTopic): void {
    const set = this.listeners.get(topic);
    if (!set) return;
    for (const listener of [...set]) listener();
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
