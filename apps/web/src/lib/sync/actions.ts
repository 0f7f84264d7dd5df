// The serial queue of the sync actions kept outside the replicated
// documents, with at most one pending put per project.
import { newId, type ProjectSummaryInput, type SyncAction } from '@ombrail/core';
import type { StorageAdapter } from '@ombrail/storage';
import { serialQueue } from '@ombrail/core';

type ActionStore = Pick<StorageAdapter, 'listActions' | 'addAction' | 'removeAction' | 'dropOutbox'>;
type DistributiveOmit<T, K extends PropertyKey> = T extends unknown ? Omit<T, K> : never;
export type NewSyncAction = DistributiveOmit<SyncAction, 'id' | 'createdAt'>;

export class SyncActions {
  private readonly queue = serialQueue();

  constructor(
    private readonly store: ActionStore,
    private readonly now: () => number = Date.now,
    private readonly onAdded?: () => void,
  ) {}

  add(action: NewSyncAction): Promise<void> {
    return this.run(() => this.store.addAction(this.complete(action)));
  }

  /** Merges the project's pending puts into this one (its own values win) and keeps one put. */
  putProject(input: ProjectSummaryInput): Promise<void> {
    return this.run(async () => {
      const merged: Record<string, unknown> = { ...input };
      for (const action of await this.store.listActions()) {
        if (action.type !== 'project.put' || action.projectId !== input.id) continue;
        for (const [field, value] of Object.entries(action.input)) if (!(field in merged)) merged[field] = value;
        await this.store.removeAction(action.id);
      }
      await this.store.addAction(this.complete({ type: 'project.put', projectId: input.id, input: merged as unknown as ProjectSummaryInput }));
    });
  }

  /**
   * Drops the project's actions and outbox entries; with `remote`, queues a put
   * of `trashedAt` before the delete, since the server deletes only a project
   * that is in its trash.
   */
  deleteProject(projectId: string, options: { remote: boolean; trashedAt?: number }): Promise<void> {
    return this.run(async () => {
      for (const action of await this.store.listActions()) {
        if (action.projectId === projectId) await this.store.removeAction(action.id);
      }
      await this.store.dropOutbox(projectId);
      if (!options.remote) return;
      const trashedAt = options.trashedAt ?? this.now();
      await this.store.addAction(this.complete({ type: 'project.put', projectId, input: { id: projectId, trashedAt } }));
      await this.store.addAction(this.complete({ type: 'project.delete', projectId }));
    });
  }

  hasPendingPut(projectId: string): Promise<boolean> {
    return this.queue(async () =>
      (await this.store.listActions()).some((action) => action.type === 'project.put' && action.projectId === projectId),
    );
  }

  settled(): Promise<void> {
    return this.queue(async () => undefined);
  }

  private complete(action: NewSyncAction): SyncAction {
    const createdAt = this.now();
    return { ...action, id: newId(createdAt), createdAt } as SyncAction;
  }

  private async run(task: () => Promise<void>): Promise<void> {
    await this.queue(task);
    this.onAdded?.();
  }
}
