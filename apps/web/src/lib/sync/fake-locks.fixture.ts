import type { TabLockManager } from './tabs';

/** Exclusive locks as the browser grants them, within one page. */
export class FakeLocks implements TabLockManager {
  private readonly held = new Set<string>();
  private readonly queues = new Map<string, (() => void)[]>();

  async request(name: string, options: { ifAvailable?: boolean; signal?: AbortSignal }, callback: (lock: unknown) => unknown) {
    if (this.held.has(name)) {
      if (options.ifAvailable) return callback(null);
      const queue = this.queues.get(name) ?? [];
      this.queues.set(name, queue);
      await new Promise<void>((resolve, reject) => {
        queue.push(resolve);
        options.signal?.addEventListener('abort', () => {
          queue.splice(queue.indexOf(resolve), 1);
          reject(new Error('AbortError'));
        });
      });
    }
    this.held.add(name);
    try {
      return await callback({ name });
    } finally {
      this.held.delete(name);
      this.queues.get(name)?.shift()?.();
    }
  }
}

