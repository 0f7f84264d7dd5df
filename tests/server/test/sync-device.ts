// A simulated device for end-to-end sync tests: its own local store, open
// documents persisted as the program persists them, its own clock, and a
// sync engine talking to the account server through the real API client.
import { createApiClient, type ApiClient } from '@ombrail/api-client';
import {
  LOCAL_ORIGIN,
  SyncEngine,
  createHlc,
  type ConflictStrategy,
  type DocHost,
  type Hlc,
  type SyncEvent,
} from '@ombrail/core';
import { MemoryStorage, persistDoc, type DocPersistence, type StorageAdapter } from '@ombrail/storage';
import * as Y from 'yjs';
import { SyncActions } from '../../../apps/web/src/lib/sync/actions';
import { createDocHost } from '../../../apps/web/src/lib/sync/host';
import { createSyncTransport } from '../../../apps/web/src/lib/sync/transport';
import type { LiveEntry } from '../../../apps/web/src/lib/local/pool';
import type { AccountServer } from '@ombrail/account-server';

/** The device's open documents, persisted as the program persists them. */
class DeviceDocs {
  private readonly open = new Map<string, { doc: Y.Doc; persistence: DocPersistence }>();

  constructor(
    private readonly storage: StorageAdapter,
    private readonly hlc: Hlc,
    private readonly clientIds: (() => number) | undefined,
  ) {}

  async doc(projectId: string, docName: string): Promise<{ doc: Y.Doc; persistence: DocPersistence }> {
    let entry = this.open.get(docName);
    if (!entry) {
      const doc = new Y.Doc();
      if (this.clientIds) doc.clientID = this.clientIds();
      entry = { doc, persistence: persistDoc(this.storage, docName, doc, { projectId, hlc: () => this.hlc.tick() }) };
      this.open.set(docName, entry);
      await entry.persistence.ready;
    }
    return entry;
  }

  live(docName: string): LiveEntry | undefined {
    const entry = this.open.get(docName);
    if (!entry) return undefined;
    const { doc, persistence } = entry;
    return { doc, ready: persistence.ready, flush: () => persistence.flush() };
  }

  async close(): Promise<void> {
    for (const { persistence, doc } of this.open.values()) {
      await persistence.destroy();
      doc.destroy();
    }
    this.open.clear();
  }
}

export interface DeviceOptions {
  email: string;
  name?: string;
  strategy?: ConflictStrategy;
  storage?: StorageAdapter;
  /** The device's own time, fixed unless a test moves it. */
  time?: number;
  fetch?: typeof fetch;
  /**
   * The replica id of each document the device opens: random unless a
   * seeded run gives them, so that its merges, and so its outcome, repeat.
   */
  clientIds?: () => number;
}

export class SimDevice {
  readonly events: SyncEvent[] = [];
  readonly errors: unknown[] = [];
  docs!: DeviceDocs;
  host!: DocHost;
  engine!: SyncEngine;
  hlc!: Hlc;
  time: number;
  /** The clock's last stamp, kept across restarts as the program keeps it. */
  private lastStamp: string | null = null;

  private constructor(
    readonly api: ApiClient,
    readonly storage: StorageAdapter,
    readonly deviceId: string,
    private readonly strategy: ConflictStrategy,
    time: number,
    private readonly clientIds?: () => number,
  ) {
    this.time = time;
    this.boot();
  }

  /** Registers the account when it is new, else signs in, as a new device. */
  static async sign(server: AccountServer, options: DeviceOptions): Promise<SimDevice> {
    let token: string | null = null;
    const api = createApiClient({ baseUrl: server.url, fetch: options.fetch, auth: { kind: 'token', getToken: () => token } });
    const device = { name: options.name ?? 'Appareil', platform: 'linux' as const, app_version: 'test' };
    const password = 'correct horse battery';
    let result;
    try {
      result = await api.login({ email: options.email, password, remember: true, device });
    } catch {
      const name = options.email.split('@')[0]!;
      result = await api.register({ name, email: options.email, password, locale: 'fr', marketing_opt_in: false, device });
    }
    token = (result as { token?: string }).token ?? null;
    return new SimDevice(api, options.storage ?? new MemoryStorage(), options.name ?? options.email, options.strategy ?? 'crdt', options.time ?? 1_700_000_000_000, options.clientIds);
  }

  private boot(): void {
    const clock = createHlc(this.deviceId, () => this.time, this.lastStamp);
    this.hlc = { tick: () => (this.lastStamp = clock.tick()), receive: (stamp) => clock.receive(stamp) };
    this.docs = new DeviceDocs(this.storage, this.hlc, this.clientIds);
    const storage = this.storage;
    this.host = createDocHost({
      storage,
      actions: new SyncActions(storage, () => this.time),
      now: () => this.time,
      tick: () => this.hlc.tick(),
      live: (docName) => this.docs.live(docName),
      async mutateRecord(id, change) {
        const next = await change(await storage.getProject(id));
        if (next) await storage.putProject(next);
        return next;
      },
      structureChanged: () => undefined,
      removeProject: (projectId) => storage.deleteProject(projectId),
      emitProjects: () => undefined,
      onError: (error) => this.errors.push(error),
    });
    this.engine = new SyncEngine({
      transport: createSyncTransport(this.api),
      store: this.storage,
      host: this.host,
      deviceId: this.deviceId,
      strategyFor: () => this.strategy,
      hlc: this.hlc,
      now: () => this.time,
      random: () => 0,
      onEvent: (event) => this.events.push(event),
      onError: (error) => this.errors.push(error),
    });
  }

  /** A local edit in one transaction, written to the store with its outbox row. */
  async edit(projectId: string, docName: string, change: (doc: Y.Doc) => void): Promise<void> {
    const { doc, persistence } = await this.docs.doc(projectId, docName);
    doc.transact(() => change(doc), LOCAL_ORIGIN);
    await persistence.flush();
  }

  async doc(projectId: string, docName: string): Promise<Y.Doc> {
    return (await this.docs.doc(projectId, docName)).doc;
  }

  /** The page ends without warning: a new engine and new documents over the same store. */
  restart(): void {
    this.boot();
  }

  async close(): Promise<void> {
    await this.engine.stop();
    await this.docs.close();
  }
}
