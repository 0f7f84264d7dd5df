// A reference-counted pool of live documents of one kind: every document
// name has one live Yjs document and one persistence in the page, however
// many screens hold it.
import type { DocPersistence, PersistOptions, StorageAdapter } from '@ombrail/storage';
import { persistDoc } from '@ombrail/storage/persist-doc';
import * as Y from 'yjs';
import { RELEASE_GRACE_MS } from './constants';

/** The options of `persistDoc` that the pool's owner decides: project, clock, remote origins. */
export type SyncPersistOptions = Omit<PersistOptions, 'onError'>;

export interface PoolHooks<V> {
  /** Builds the pool's value once the stored state is in the document; may throw to fail the opening. */
  setup(key: string, doc: Y.Doc): V | Promise<V>;
  /** At the last release, before the immediate write; the document stays open. */
  idle?(key: string, value: V): void | Promise<void>;
  /** At closing, before the destruction. */
  teardown?(key: string, value: V): void | Promise<void>;
  /** A write failed for good (after the persistence's own retries). */
  onWriteError?(error: unknown): void;
  /** Another background failure: a delayed close. */
  onError?(error: unknown): void;
  /** The save state may have changed. */
  onChange?(): void;
  persistOptions?(key: string): SyncPersistOptions | undefined | Promise<SyncPersistOptions | undefined>;
}

export interface PoolHandle<V> {
  value: V;
  doc: Y.Doc;
  /** Idempotent; rejects when the immediate write fails. */
  release(): Promise<void>;
}

/** An open document as the sync host sees it. */
export interface LiveEntry {
  doc: Y.Doc;
  ready: Promise<void>;
  flush(): Promise<void>;
}

interface Entry<V> {
  refs: number;
  doc: Y.Doc;
  persistence?: DocPersistence;
  value: Promise<V>;
  loaded?: { value: V };
  timer?: ReturnType<typeof setTimeout>;
}

interface Closing<V> {
  entry: Entry<V>;
  /** Never rejects. */
  done: Promise<void>;
}

export class DocPool<V> {
  private readonly open = new Map<string, Entry<V>>();
  private readonly closing = new Map<string, Closing<V>>();

  constructor(
    private readonly storage: StorageAdapter,
    private readonly docName: (key: string) => string,
    private readonly hooks: PoolHooks<V>,
    private readonly graceMs: number = RELEASE_GRACE_MS,
  ) {}

  async acquire(key: string): Promise<PoolHandle<V>> {
    const entry = this.open.get(key) ?? this.startOpening(key);
    this.cancelClose(entry);
    entry.refs += 1;
    let value: V;
    try {
      value = await entry.value;
    } catch (error) {
      entry.refs -= 1;
      throw error;
    }
    let released = false;
    return {
      value,
      doc: entry.doc,
      release: () => {
        if (released) return Promise.resolve();
        released = true;
        return this.release(key, entry);
      },
    };
  }

  get(key: string): Promise<V> | undefined {
    return this.open.get(key)?.value;
  }

  liveDoc(key: string): LiveEntry | undefined {
    const persistence = this.open.get(key)?.persistence;
    if (!persistence) return undefined;
    return { doc: this.open.get(key)!.doc, ready: persistence.ready, flush: () => persistence.flush() };
  }

  openValues(): V[] {
    return [...this.open.values()].flatMap((entry) => (entry.loaded ? [entry.loaded.value] : []));
  }

  pending(): number {
    let sum = 0;
    for (const entry of this.open.values()) sum += entry.persistence?.pending() ?? 0;
    for (const { entry } of this.closing.values()) sum += entry.persistence?.pending() ?? 0;
    return sum;
  }

  async flush(): Promise<void> {
    const entries = [...this.open.values(), ...[...this.closing.values()].map((record) => record.entry)];
    const results = await Promise.allSettled(entries.map((entry) => entry.persistence?.flush()));
    const failure = results.find((result) => result.status === 'rejected');
    if (failure) throw failure.reason;
    for (const [key, entry] of this.open) this.armClose(key, entry);
  }

  async closeIfIdle(key: string): Promise<boolean> {
    const entry = this.open.get(key);
    if (!entry) {
      await this.closing.get(key)?.done;
      return true;
    }
    if (entry.refs > 0 || !entry.loaded) return false;
    this.cancelClose(entry);
    return this.closeNormally(key, entry);
  }

  async evict(key: string): Promise<void> {
    const entry = this.open.get(key);
    if (!entry) return this.closing.get(key)?.done;
    try {
      await entry.value;
    } catch {
      // A document that failed to open has nothing to close; its opener heard the failure.
      return;
    }
    if (this.open.get(key) === entry) await this.close(key, entry);
  }

  async closeAll(): Promise<void> {
    const keys = new Set([...this.open.keys(), ...this.closing.keys()]);
    const results = await Promise.allSettled([...keys].map((key) => this.evict(key)));
    const failure = results.find((result) => result.status === 'rejected');
    if (failure) throw failure.reason;
  }

  private startOpening(key: string): Entry<V> {
    const entry: Entry<V> = { refs: 0, doc: new Y.Doc(), value: Promise.resolve() as Promise<V> };
    this.open.set(key, entry);
    entry.value = this.load(key, entry);
    // Each waiting `acquire` receives the failure; this copy only keeps it from being unhandled.
    entry.value.catch(() => undefined);
    return entry;
  }

  private async load(key: string, entry: Entry<V>): Promise<V> {
    const { doc } = entry;
    try {
      // The loading must read the store after the last writes of a closing twin.
      const previous = this.closing.get(key);
      if (previous) await previous.done;
      const options = await this.hooks.persistOptions?.(key);
      const persistence = persistDoc(this.storage, this.docName(key), doc, { ...options, onError: this.hooks.onWriteError });
      entry.persistence = persistence;
      await persistence.ready;
      // Listened to once the stored state is in: an `update` listener makes
      // Yjs encode every transaction, the load's whole stored state included.
      // After the persistence's own listener, so the save state it reads
      // counts each update.
      doc.on('update', () => this.hooks.onChange?.());
      if (persistence.pending() > 0) this.hooks.onChange?.();
      const value = await this.hooks.setup(key, doc);
      entry.loaded = { value };
      return value;
    } catch (error) {
      if (this.open.get(key) === entry) this.open.delete(key);
      // The open failed already: that failure is the one thrown.
      await entry.persistence?.destroy().catch(() => undefined);
      doc.destroy();
      throw error;
    }
  }

  private async release(key: string, entry: Entry<V>): Promise<void> {
    entry.refs = Math.max(0, entry.refs - 1);
    // An evicted document's handles close nothing: the key may hold a new document now.
    if (entry.refs > 0 || this.open.get(key) !== entry || !entry.loaded) return;
    let idleFailure: { error: unknown } | undefined;
    try {
      await this.hooks.idle?.(key, entry.loaded.value);
    } catch (error) {
      idleFailure = { error };
    }
    try {
      await entry.persistence!.flush();
    } finally {
      this.hooks.onChange?.();
    }
    if (this.graceMs <= 0) {
      if (entry.refs === 0) await this.closeNormally(key, entry);
    } else {
      this.armClose(key, entry);
    }
    if (idleFailure) throw idleFailure.error;
  }

  private cancelClose(entry: Entry<V>): void {
    if (entry.timer === undefined) return;
    clearTimeout(entry.timer);
    entry.timer = undefined;
  }

  private armClose(key: string, entry: Entry<V>): void {
    if (entry.refs > 0 || entry.timer !== undefined || !entry.loaded || this.open.get(key) !== entry) return;
    entry.timer = setTimeout(() => {
      entry.timer = undefined;
      if (entry.refs === 0) this.closeNormally(key, entry).catch((error: unknown) => this.hooks.onError?.(error));
    }, Math.max(0, this.graceMs));
  }

  /** Writes first; a failed write keeps the document open until a pool flush succeeds. */
  private async closeNormally(key: string, entry: Entry<V>): Promise<boolean> {
    try {
      await entry.persistence!.flush();
    } catch {
      // Not written: the document stays open until a pool flush succeeds.
      return false;
    }
    if (entry.refs > 0 || this.open.get(key) !== entry) return false;
    await this.close(key, entry);
    return true;
  }

  private async close(key: string, entry: Entry<V>): Promise<void> {
    this.cancelClose(entry);
    this.open.delete(key);
    const work = (async () => {
      const failures: unknown[] = [];
      if (entry.loaded) {
        try {
          await this.hooks.teardown?.(key, entry.loaded.value);
        } catch (error) {
          failures.push(error);
        }
      }
      try {
        await entry.persistence?.destroy();
      } catch (error) {
        failures.push(error);
      }
      entry.doc.destroy();
      if (failures.length > 0) throw failures[0];
    })();
    const record: Closing<V> = { entry, done: work.then(() => undefined, () => undefined) };
    this.closing.set(key, record);
    try {
      await work;
    } finally {
      if (this.closing.get(key) === record) this.closing.delete(key);
      this.hooks.onChange?.();
    }
  }
}
