// The engine's server side over the client's sync calls: snake_case to
// camelCase, base64 to bytes, ISO times to milliseconds, and defaults for
// the fields an older server leaves out.
import type { SyncApi } from '@ombrail/api-client';
import type * as W from '@ombrail/api-client';
import {
  base64ToBytes,
  bytesToBase64,
  isRecord,
  type ProjectSummary,
  type ProjectSummaryInput,
  type StoredConflict,
  type SyncTransport,
  type VersionInfo,
} from '@ombrail/core';

/** `previousSeq` when the push answer does not say: equal to no cursor, so the engine pulls. */
export const UNKNOWN_SEQ = -1;

/** An ISO time in milliseconds; 0 when it does not parse. */
export function isoToMs(iso: string | null | undefined): number {
  const time = Date.parse(iso ?? '');
  return Number.isFinite(time) ? time : 0;
}

export const msToIso = (ms: number): string => new Date(ms).toISOString();

export function summaryFromWire(wire: W.WireProject): ProjectSummary {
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
    trashedAt: wire.trashed_at === null || wire.trashed_at === undefined ? null : isoToMs(wire.trashed_at),
    seq: wire.seq,
    role: wire.role,
    createdAt: isoToMs(wire.created_at),
    updatedAt: isoToMs(wire.updated_at),
  };
  if (wire.members !== undefined) {
    summary.members = wire.members.map(({ id, name, role, color }) => ({ id, name, role, color }));
  }
  if (wire.members_count !== undefined) summary.membersCount = wire.members_count;
  return summary;
}

/** Only the fields present in the input, so a partial put resets nothing. */
export function summaryInputToWire(input: ProjectSummaryInput): W.WireProjectInput {
  const wire: W.WireProjectInput = {};
  if (input.title !== undefined) wire.title = input.title;
  if (input.subtitle !== undefined) wire.subtitle = input.subtitle;
  if (input.type !== undefined) wire.type = input.type;
  if (input.language !== undefined) wire.language = input.language;
  if (input.coverTone !== undefined) wire.cover_tone = input.coverTone;
  if (input.words !== undefined) wire.words = input.words;
  if (input.wordGoal !== undefined) wire.word_goal = input.wordGoal;
  if (input.deadline !== undefined) wire.deadline = input.deadline;
  if (input.conflictStrategy !== undefined) wire.conflict_strategy = input.conflictStrategy;
  if (input.archived !== undefined) wire.archived = input.archived;
  if (input.trashedAt !== undefined) wire.trashed_at = input.trashedAt === null ? null : msToIso(input.trashedAt);
  return wire;
}

export function versionFromWire(wire: W.WireVersion): VersionInfo {
  return {
    id: wire.id,
    projectId: wire.project_id,
    docName: wire.doc_name,
    kind: wire.kind,
    label: wire.label,
    words: wire.words,
    size: wire.size,
    takenAt: isoToMs(wire.taken_at),
    deviceName: wire.device_name,
    authorName: wire.author_name,
  };
}

const RESOLUTIONS: readonly unknown[] = [null, 'local', 'remote', 'merged'];
const isText = (value: unknown): value is string => typeof value === 'string' && value !== '';

/** A conflict as the server lists it; null when it does not hold what a conflict holds. */
export function conflictFromWire(wire: W.WireConflict): StoredConflict | null {
  const { id, project_id: projectId, doc_name: docName, block, local, remote, status } = wire;
  const resolution = wire.resolution ?? null;
  const device = wire.remote_device_name ?? null;
  if (!isText(id) || !isText(projectId) || !isText(docName) || !isText(block)) return null;
  if (!isRecord(local) || !isRecord(remote) || (status !== 'open' && status !== 'resolved') || !RESOLUTIONS.includes(resolution)) return null;
  if (device !== null && typeof device !== 'string') return null;
  return {
    id,
    projectId,
    docName,
    block,
    local: local as StoredConflict['local'],
    remote: remote as StoredConflict['remote'],
    remoteDeviceName: device,
    status,
    resolution: resolution as StoredConflict['resolution'],
    createdAt: isoToMs(typeof wire.created_at === 'string' ? wire.created_at : null),
    resolvedAt: typeof wire.resolved_at === 'string' ? isoToMs(wire.resolved_at) : null,
  };
}

// Keyed by the buffer's identity, not its content, and holding no buffer alive.
const authors = new WeakMap<Uint8Array, string>();

/**
 * Received bytes; data that is not base64 become no bytes at all, which no
 * document reads: the engine then reports that one item and goes on.
 */
function receivedBytes(data: string): Uint8Array {
  try {
    return base64ToBytes(data);
  } catch {
    // See above: no document reads these bytes, and the engine reports that item.
    return new Uint8Array(0);
  }
}

/** The account that sent a received update; null for snapshots, local updates and copies. */
export function authorOf(update: Uint8Array): string | null {
  return authors.get(update) ?? null;
}

export interface TransportHooks {
  /** Every full status answer. */
  onStatus?: (status: W.WireStatus) => void;
}

export type SyncClient = Pick<
  SyncApi,
  | 'syncStatus'
  | 'putProject'
  | 'deleteProject'
  | 'syncPush'
  | 'syncPull'
  | 'syncSnapshot'
  | 'createVersion'
  | 'listVersions'
  | 'getVersion'
  | 'createConflict'
  | 'listConflicts'
  | 'resolveConflict'
>;

/** Errors of the client pass through unchanged: the engine reads their `status`. */
export function createSyncTransport(api: SyncClient, hooks: TransportHooks = {}): SyncTransport {
  return {
    async status(etag) {
      const answer = await api.syncStatus(etag);
      if (answer === null) return null;
      hooks.onStatus?.(answer.status);
      return {
        etag: answer.etag,
        projects: answer.status.projects.map(summaryFromWire),
        conflictStrategy: answer.status.conflict_strategy,
      };
    },
    async putProject(input) {
      return summaryFromWire(await api.putProject(input.id, summaryInputToWire(input)));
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
      // Without a prototype: the keys are ids the server sends back.
      const accepted: Record<string, number> = Object.create(null);
      for (const doc of answer.docs) for (const pair of doc.accepted) accepted[String(pair.id)] = pair.seq;
      return { seq: answer.seq, previousSeq: answer.previous_seq ?? UNKNOWN_SEQ, accepted };
    },
    async pull(projectId, since, snapAfter) {
      const page = await api.syncPull(projectId, since, { snapAfter: snapAfter ?? null });
      return {
        updates: page.updates.map((update) => {
          const data = receivedBytes(update.data);
          if (typeof update.user_id === 'string' && update.user_id !== '') authors.set(data, update.user_id);
          return {
            seq: update.seq,
            docName: update.name,
            data,
            hlc: update.hlc,
            deviceId: update.device_id,
            deviceName: update.device_name,
            userId: update.user_id ?? null,
          };
        }),
        snapshots: page.snapshots.map((snapshot) => ({
          docName: snapshot.name,
          data: receivedBytes(snapshot.data),
          seq: snapshot.seq,
          hlc: snapshot.hlc ?? null,
        })),
        nextSnapshot: page.next_snapshot ?? null,
        next: page.next,
        hasMore: page.has_more,
        compact: (page.compact ?? []).map((hint) => ({ docName: hint.name, updates: hint.updates, bytes: hint.bytes })),
      };
    },
    async snapshot(projectId, docName, state, seq, hlc) {
      const answer = await api.syncSnapshot({ project_id: projectId, name: docName, data: bytesToBase64(state), seq, hlc });
      return answer.stored;
    },
    async createVersion(projectId, version) {
      return versionFromWire(
        await api.createVersion(projectId, {
          id: version.id,
          doc_name: version.docName,
          kind: version.kind,
          label: version.label,
          words: version.words,
          snapshot: bytesToBase64(version.snapshot),
          taken_at: msToIso(version.takenAt),
        }),
      );
    },
    listVersions: async (projectId, docName) => (await api.listVersions(projectId, docName)).map(versionFromWire),
    async getVersion(id) {
      const wire = await api.getVersion(id);
      return { info: versionFromWire(wire), snapshot: base64ToBytes(wire.snapshot ?? '') };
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
