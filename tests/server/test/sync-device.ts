// A simulated device for end-to-end sync tests: its own local store, open
// documents persisted as the program persists them, its own clock, and a
// sync engine talking to the account server through the real API client.
import { createApiClient, type ApiClient } from '@ombrail/api-client';
import {
  LOCAL_ORIGIN,
  REMOTE_ORIGIN,
  SyncEngine,
  base64ToBytes,
  bytesToBase64,
  createHlc,
  type ConflictStrategy,
  type DocHost,
  type Hlc,
  type ProjectSummary,
  type ProjectSummaryInput,
  type SyncEvent,
  type SyncTransport,
  type VersionInfo,
} from '@ombrail/core';
import { MemoryStorage, persistDoc, type DocPersistence, type StorageAdapter } from '@ombrail/storage';
import * as Y from 'yjs';
import type { AccountServer } from '../src/account-server';

type Wire = Awaited<ReturnType<ApiClient['syncStatus']>>;
type WireProject = NonNullable<Wire>['status']['projects'][number];
type WireVersion = Awaited<ReturnType<ApiClient['createVersion']>>;

const ms = (iso: string | null | undefined) => {
  const time = Date.parse(iso ?? '');
  return Number.isFinite(time) ? time : 0;
};

function toSummary(wire: WireProject): ProjectSummary {
  const summary: ProjectSummary = {
    id: wire.id,
    title: wire.title,
    subtitle: wire.subtitle,
    type: wire.type,
    language: wire.language,
    coverTone: wire.cover_tone,
    words: wire.words,
    wordGoal: wire.word_goal,
    deadline: wire.deadline,
    encrypted: wire.encrypted,
    conflictStrategy: wire.conflict_strategy,
    archived: wire.archived,
    trashedAt: wire.trashed_at === null ? null : ms(wire.trashed_at),
    seq: wire.seq,
    role: wire.role,
    createdAt: ms(wire.created_at),
    updatedAt: ms(wire.updated_at),
  };
  if (wire.members) summary.members = wire.members;
  if (wire.members_count !== undefined) summary.membersCount = wire.members_count;
  return summary;
}

function toVersion(wire: WireVersion): VersionInfo {
  return {
    id: wire.id,
    projectId: wire.project_id,
    docName: wire.doc_name,
    kind: wire.kind,
    label: wire.label,
    words: wire.words,
    size: wire.size,
    takenAt: ms(wire.taken_at),
    deviceName: wire.device_name,
    authorName: wire.author_name,
  };
}

/** The engine's server side over the API client, as the sync messages say. */
export function wireTransport(api: ApiClient): SyncTransport {
  return {
    async status(etag) {
      const answer = await api.syncStatus(etag);
      if (!answer) return null;
      return { etag: answer.etag, projects: answer.status.projects.map(toSummary), conflictStrategy: answer.status.conflict_strategy };
    },
    async putProject(input: ProjectSummaryInput) {
      const { id, coverTone, wordGoal, conflictStrategy, trashedAt, ...same } = input;
      const body: Record<string, unknown> = { ...same };
      if (coverTone !== undefined) body.cover_tone = coverTone;
      if (wordGoal !== undefined) body.word_goal = wordGoal;
      if (conflictStrategy !== undefined) body.conflict_strategy = conflictStrategy;
      if (trashedAt !== undefined) body.trashed_at = trashedAt === null ? null : new Date(trashedAt).toISOString();
      return toSummary(await api.putProject(id, body));
    },
    deleteProject: (id) => api.deleteProject(id),
    async push(projectId, docs) {
      const answer = await api.syncPush({
        project_id: projectId,
        docs: docs.map((doc) => ({
          name: doc.docName,
          updates: doc.updates.map((update) => ({ id: update.id, data: bytesToBase64(update.data), hlc: update.hlc })),
        })),
      });
      // Prototype-free: the keys are ids the server sends back.
      const accepted: Record<string, number> = Object.create(null);
      for (const doc of answer.docs) for (const pair of doc.accepted) accepted[String(pair.id)] = pair.seq;
      return { seq: answer.seq, previousSeq: answer.previous_seq ?? -1, accepted };
    },
    async pull(projectId, since, snapAfter) {
      const page = await api.syncPull(projectId, since, { snapAfter });
      return {
        updates: page.updates.map((update) => ({
          seq: update.seq,
          docName: update.name,
          data: base64ToBytes(update.data),
          hlc: update.hlc,
          deviceId: update.device_id,
          deviceName: update.device_name,
          userId: update.user_id ?? null,
        })),
        snapshots: page.snapshots.map((snapshot) => ({ docName: snapshot.name, data: base64ToBytes(snapshot.data), seq: snapshot.seq, hlc: snapshot.hlc ?? null })),
        nextSnapshot: page.next_snapshot ?? null,
        next: page.next,
        hasMore: page.has_more,
        compact: (page.compact ?? []).map((hint) => ({ docName: hint.name, updates: hint.updates, bytes: hint.bytes })),
      };
    },
    async snapshot(projectId, docName, state, seq, hlc) {
      return (await api.syncSnapshot({ project_id: projectId, name: docName, data: bytesToBase64(state), seq, hlc })).stored;
    },
    async createVersion(projectId, version) {
      return toVersion(
        await api.createVersion(projectId, {
          id: version.id,
          doc_name: version.docName,
          kind: version.kind,
          label: version.label,
          words: version.words,
          snapshot: bytesToBase64(version.snapshot),
          taken_at: new Date(version.takenAt).toISOString(),
        }),
      );
    },
    listVersions: async (projectId, docName) => (await api.listVersions(projectId, docName)).map(toVersion),
    async getVersion(id) {
      const wire = await api.getVersion(id);
      return { info: toVersion(wire), snapshot: base64ToBytes(wire.snapshot ?? '') };
    },
    async createConflict(projectId, conflict) {
      await api.createConflict(projectId, {
        id: conflict.id,
        doc_name: conflict.docName,
        block: conflict.block,
        local: conflict.local,
        remote: conflict.remote,
        remote_device_name: conflict.remoteDeviceName,
      });
    },
    async resolveConflict(id, resolution) {
      await api.resolveConflict(id, resolution);
    },
  };
}

/** Open documents over the local store, persisted as the program persists them. */
class DeviceHost implements DocHost {
  private readonly open = new Map<string, { doc: Y.Doc; persistence: DocPersistence }>();
  readonly summaries = new Map<string, ProjectSummary>();

  constructor(
    private readonly storage: StorageAdapter,
    private readonly hlc: Hlc,
  ) {}

  async doc(projectId: string, docName: string): Promise<{ doc: Y.Doc; persistence: DocPersistence }> {
    let entry = this.open.get(docName);
    if (!entry) {
      const doc = new Y.Doc();
      entry = { doc, persistence: persistDoc(this.storage, docName, doc, { projectId, hlc: () => this.hlc.tick() }) };
      this.open.set(docName, entry);
      await entry.persistence.ready;
    }
    return entry;
  }

  async applyRemote(projectId: string, docName: string, updates: Uint8Array[]): Promise<void> {
    for (const update of updates) Y.decodeUpdate(update);
    const { doc, persistence } = await this.doc(projectId, docName);
    doc.transact(() => updates.forEach((update) => Y.applyUpdate(doc, update)), REMOTE_ORIGIN);
    await persistence.flush();
  }

  async applyLocal(projectId: string, docName: string, update: Uint8Array): Promise<void> {
    const { doc, persistence } = await this.doc(projectId, docName);
    Y.applyUpdate(doc, update, LOCAL_ORIGIN);
    await persistence.flush();
  }

  async readState(docName: string): Promise<Uint8Array> {
    const entry = this.open.get(docName);
    if (entry) return Y.encodeStateAsUpdate(entry.doc);
    const stored = await this.storage.loadDoc(docName);
    const doc = new Y.Doc();
    if (stored.snapshot) Y.applyUpdate(doc, stored.snapshot);
    for (const update of stored.updates) Y.applyUpdate(doc, update);
    return Y.encodeStateAsUpdate(doc);
  }

  async applyProjectSummary(summary: ProjectSummary) {
    const known = this.summaries.get(summary.id);
    this.summaries.set(summary.id, summary);
    if (!known) return 'added' as const;
    return JSON.stringify(known) === JSON.stringify(summary) ? ('unchanged' as const) : ('updated' as const);
  }

  async removeProject(projectId: string): Promise<void> {
    this.summaries.delete(projectId);
  }

  async localProjects(): Promise<ProjectSummaryInput[]> {
    return [];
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
}

export class SimDevice {
  readonly events: SyncEvent[] = [];
  readonly errors: unknown[] = [];
  host!: DeviceHost;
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
    return new SimDevice(api, options.storage ?? new MemoryStorage(), options.name ?? options.email, options.strategy ?? 'crdt', options.time ?? 1_700_000_000_000);
  }

  private boot(): void {
    const clock = createHlc(this.deviceId, () => this.time, this.lastStamp);
    this.hlc = { tick: () => (this.lastStamp = clock.tick()), receive: (stamp) => clock.receive(stamp) };
    this.host = new DeviceHost(this.storage, this.hlc);
    this.engine = new SyncEngine({
      transport: wireTransport(this.api),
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
    const { doc, persistence } = await this.host.doc(projectId, docName);
    doc.transact(() => change(doc), LOCAL_ORIGIN);
    await persistence.flush();
  }

  async doc(projectId: string, docName: string): Promise<Y.Doc> {
    return (await this.host.doc(projectId, docName)).doc;
  }

  /** The page ends without warning: a new engine and new documents over the same store. */
  restart(): void {
    this.boot();
  }

  async close(): Promise<void> {
    await this.engine.stop();
    await this.host.close();
  }
}
