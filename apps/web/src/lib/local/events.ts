// The workspace's change topics, its one error of its own, and where
// background failures go.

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

const registry = new WeakMap<object, WorkspaceEvents>();

export function registerWorkspaceEvents(workspace: object, events: WorkspaceEvents): void {
  registry.set(workspace, events);
}

/** The workspace's event source; one built elsewhere gets a source nobody emits on. */
export function workspaceEvents(workspace: object): WorkspaceEvents {
  let events = registry.get(workspace);
  if (!events) registry.set(workspace, (events = new WorkspaceEvents()));
  return events;
}

export function subscribeWorkspace(workspace: object, topic: WorkspaceTopic, listener: Listener): () => void {
  return workspaceEvents(workspace).subscribe(topic, listener);
}

export { ProjectNotFoundError, isProjectNotFound } from './errors';

/**
 * Hands a failure nobody waits for to the page's error reporting, which a
 * page has when it listens for unhandled errors; elsewhere it is dropped.
 */
export function reportBackgroundError(error: unknown): void {
  const target = globalThis as { reportError?: (error: unknown) => void };
  if (typeof target.reportError === 'function') target.reportError(error);
}
