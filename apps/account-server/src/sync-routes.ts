// The account server's sync routes: pushes into each project's sequence log,
// idempotent by device and outbox id; pulls by page, with a far-behind
// device's runs of updates merged; snapshots that prune the log once they
// hold all it replaces; versions and conflicts. An oracle, for tests, checks
// that every snapshot holds the updates it prunes.
import { can, canPushDoc, type CollabRole } from '@ombrail/core';
import * as Y from 'yjs';
import { body, failure, ok, type RecordedRequest, type ScriptedAnswer, text } from './http';
import { pushRefusal } from './push-rights';
import type { FieldRules } from './sign-in';
import type { Store } from './store';
import { NESTING_LIMIT, deepestType, newItems, readableUpdate, soundDoc, waitsForMissing } from './update-guard';

export const DOC_NAME = /^(project|doc|comments):([0-9a-z]{26})$/;
/** The largest update of a comments document. */
export const COMMENTS_UPDATE_MAX_BYTES = 64 * 1024;
const PULL_PAGE_UPDATES = 500;
const PULL_PAGE_SNAPSHOTS = 20;

export interface LogEntry {
  projectId: string;
  seq: number;
  docName: string;
  data: Buffer;
  hlc: string;
  deviceId: string;
  userId: string;
  /** Device and outbox id: a push sent again is the same push. */
  key: string;
}

/** Updates merged per group of this many, then the groups merged: one merge over hundreds is slow. */
const MERGE_GROUP = 16;

function mergeAll(parts: Uint8Array[]): Uint8Array {
  let level = parts;
  while (level.length > 1) {
    const next: Uint8Array[] = [];
    for (let start = 0; start < level.length; start += MERGE_GROUP) next.push(Y.mergeUpdates(level.slice(start, start + MERGE_GROUP)));
    level = next;
  }
  return level[0]!;
}

/**
 * A page's consecutive updates of one document from one other device, merged
 * into one under the last one's sequence number and the highest stamp: a
 * device far behind receives a few updates rather than every keystroke. The
 * asking device's own updates stay apart, so the ones it knows it pushed are
 * still recognised and skipped; a run that does not merge goes as it is.
 */
function mergeRuns(page: readonly LogEntry[], askingDevice: string): LogEntry[] {
  const out: LogEntry[] = [];
  let run: LogEntry[] = [];
  const flush = () => {
    if (run.length > 1) {
      try {
        // An update that does not read stays apart, for the device to skip it alone.
        for (const entry of run) Y.decodeUpdate(entry.data);
        const data = Buffer.from(mergeAll(run.map((entry) => entry.data)));
        const hlc = run.reduce((high, entry) => (entry.hlc > high ? entry.hlc : high), run[0]!.hlc);
        out.push({ ...run.at(-1)!, data, hlc });
      } catch {
        out.push(...run);
      }
    } else out.push(...run);
    run = [];
  };
  for (const entry of page) {
    const last = run.at(-1);
    const joins = last && entry.deviceId !== askingDevice && last.deviceId === entry.deviceId && last.userId === entry.userId && last.docName === entry.docName;
    if (!joins) flush();
    run.push(entry);
  }
  flush();
  return out;
}

/** The sequence number given to a pushed key. */
interface Pushed {
  projectId: string;
  key: string;
  seq: number;
}

interface Snapshot {
  docName: string;
  projectId: string;
  data: Buffer;
  seq: number;
  hlc: string | null;
}

/** The project a document belongs to, from its first push on. */
interface DocBinding {
  docName: string;
  projectId: string;
}

export interface Version {
  id: string;
  projectId: string;
  docName: string;
  kind: string;
  label: string | null;
  words: number;
  snapshot: Buffer;
  takenAt: string;
  deviceName: string | null;
  authorName: string | null;
}

type Conflict = Record<string, unknown> & { id: string; project_id: string };

/** A project as the sync routes keep it: its sequence number moves with each push. */
export interface SyncProject {
  id: string;
  ownerId: string;
  seq: number;
  updatedAt: string;
}

export interface SyncSession {
  userId: string;
  deviceId: string;
}

/** What the sync routes need of the account server. */
export interface SyncHost {
  route(method: string, path: string, handler: (request: RecordedRequest, session: SyncSession) => ScriptedAnswer): void;
  /** The stored project, a copy to change and hand back to `saveProject`. */
  project(id: string): SyncProject | undefined;
  saveProject(project: SyncProject): void;
  projectsOwnedBy(userId: string): readonly SyncProject[];
  /** The caller's role in the project, null for a stranger. */
  roleIn(projectId: string, userId: string): CollabRole | null;
  deviceName(deviceId: string): string | null;
  userName(userId: string): string | null;
  /** Tells the project's activity of new writing, a version taken, a conflict raised or settled. */
  docEdited(projectId: string, userId: string, docName: string): void;
  versionTaken(projectId: string, userId: string, version: Version): void;
  conflictChanged(projectId: string, userId: string, change: 'created' | 'resolved', docName: string): void;
  store: Store;
}

export interface SyncSettings {
  /** Hint compaction of a document past this many retained updates. */
  compactAfterUpdates?: number;
  /** Account space in bytes of retained updates and snapshots; past it pushes get 507. */
  quotaBytes?: number;
  /** Check that every snapshot holds each update it prunes. */
  oracle?: boolean;
}

/** Standard base64 with its padding, as the wire carries bytes; null for anything else. */
const base64Bytes = (value: unknown): Buffer | null =>
  typeof value === 'string' && value.length % 4 === 0 && /^[A-Za-z0-9+/]*={0,2}$/.test(value) ? Buffer.from(value, 'base64') : null;
const invalid = (fields: FieldRules) => failure(422, { code: 'validation_failed', fields });

function syncTables(store: Store) {
  return {
    log: store.table<LogEntry>('update_log', {
      key: (e) => `${e.projectId}|${e.seq}`,
      columns: { projectId: 'TEXT', seq: 'INTEGER', docName: 'TEXT' },
      indexes: [['projectId', 'seq']],
      blob: 'data',
    }),
    pushed: store.table<Pushed>('pushed', { key: (p) => `${p.projectId}|${p.key}`, columns: { projectId: 'TEXT' } }),
    snapshots: store.table<Snapshot>('snapshots', { key: 'docName', columns: { projectId: 'TEXT', seq: 'INTEGER' }, blob: 'data' }),
    docs: store.table<DocBinding>('doc_projects', { key: 'docName', columns: { projectId: 'TEXT' } }),
    versions: store.table<Version>('versions', { key: 'id', columns: { projectId: 'TEXT', docName: 'TEXT' }, blob: 'snapshot' }),
    conflicts: store.table<Conflict>('conflicts', { key: 'id', columns: { project_id: 'TEXT' } }),
  };
}

export type SyncTables = ReturnType<typeof syncTables>;

export class SyncRoutes {
  /** Snapshots found missing updates they pruned. */
  readonly oracleFailures: string[] = [];
  readonly tables: SyncTables;
  private readonly db: SyncTables;

  constructor(
    private readonly host: SyncHost,
    private readonly settings: SyncSettings = {},
  ) {
    this.db = this.tables = syncTables(host.store);
    this.routes();
  }

  /**
   * The document as the server holds it, leaving out what was stored before
   * pushes were read with care and does not read or nests too deep: such an
   * update never blocks the check of a later push.
   */
  docOf(docName: string): Y.Doc {
    const snapshot = this.db.snapshots.get(docName);
    return soundDoc([...(snapshot ? [snapshot.data] : []), ...this.db.log.where({ docName }).map((entry) => entry.data)]);
  }

  /** The title of the item of the project's structure whose text or comments `docName` holds. */
  nodeTitle(projectId: string, docName: string): string | null {
    const docId = DOC_NAME.exec(docName)?.[2];
    if (!docId || this.db.docs.get(`project:${projectId}`)?.projectId !== projectId) return null;
    for (const node of this.docOf(`project:${projectId}`).getMap('nodes').values()) {
      if (node instanceof Y.Map && node.get('docId') === docId) {
        const title = node.get('title');
        return typeof title === 'string' ? title : null;
      }
    }
    return null;
  }

  /** The updates a project keeps, in order. */
  log(projectId: string): readonly LogEntry[] {
    return this.db.log.select('projectId = ? ORDER BY seq', projectId);
  }

  hasSnapshot(docName: string): boolean {
    return this.db.snapshots.has(docName);
  }

  /** A new project's structure document belongs to it from the start. */
  bindStructure(projectId: string): void {
    this.db.docs.put({ docName: `project:${projectId}`, projectId });
  }

  /** A deleted project's log, pushed keys and snapshots go with it. */
  forgetProject(projectId: string): void {
    for (const table of [this.db.log, this.db.pushed, this.db.snapshots]) table.deleteWhere({ projectId });
  }

  private roleOf(project: SyncProject, userId: string): CollabRole | null {
    return this.host.roleIn(project.id, userId);
  }

  private usedBytes(userId: string): number {
    let bytes = 0;
    for (const project of this.host.projectsOwnedBy(userId)) {
      for (const entry of this.db.log.where({ projectId: project.id })) bytes += entry.data.byteLength;
      for (const snapshot of this.db.snapshots.where({ projectId: project.id })) bytes += snapshot.data.byteLength;
    }
    return bytes;
  }

  private routes(): void {
    this.host.route('POST', '/sync/push', (request, session) => this.push(request, session));
    this.host.route('GET', '/sync/pull', (request, session) => this.pull(request, session));
    this.host.route('POST', '/sync/snapshot', (request, session) => this.snapshot(request, session));

    this.host.route('POST', '/projects/:id/versions', (request, session) => {
      const project = this.host.project(request.path.split('/')[4]!);
      if (!project || !this.roleOf(project, session.userId)) return failure(404, { code: 'not_found' });
      if (!can(this.roleOf(project, session.userId), 'manage')) return failure(403, { code: 'forbidden' });
      const input = body(request);
      const snapshot = base64Bytes(input.snapshot);
      if (typeof input.id !== 'string' || input.id === '' || typeof input.doc_name !== 'string' || !snapshot) {
        const rules: FieldRules = {};
        if (typeof input.id !== 'string' || input.id === '') rules.id = ['required'];
        if (typeof input.doc_name !== 'string') rules.doc_name = ['required'];
        if (!snapshot) rules.snapshot = ['invalid'];
        return invalid(rules);
      }
      let version = this.db.versions.get(input.id);
      if (!version) {
        version = {
          id: text(input.id),
          projectId: project.id,
          docName: text(input.doc_name),
          kind: text(input.kind),
          label: typeof input.label === 'string' ? input.label : null,
          words: Number(input.words) || 0,
          snapshot,
          takenAt: text(input.taken_at),
          deviceName: this.host.deviceName(session.deviceId),
          authorName: this.host.userName(session.userId),
        };
        this.db.versions.put(version);
        this.host.versionTaken(project.id, session.userId, version);
      }
      return ok(this.versionJson(version));
    });
    this.host.route('GET', '/projects/:id/versions', (request, session) => {
      const project = this.host.project(request.path.split('/')[4]!);
      if (!project || !this.roleOf(project, session.userId)) return failure(404, { code: 'not_found' });
      const doc = new Map(request.query).get('doc');
      return ok(this.db.versions.where({ projectId: project.id, docName: doc ?? '' }).map((v) => this.versionJson(v)));
    });
    this.host.route('GET', '/versions/:id', (request, session) => {
      const version = this.db.versions.get(request.path.split('/').at(-1)!);
      const project = version && this.host.project(version.projectId);
      if (!version || !project || !this.roleOf(project, session.userId)) return failure(404, { code: 'not_found' });
      return ok({ ...this.versionJson(version), snapshot: version.snapshot.toString('base64') });
    });

    this.host.route('POST', '/projects/:id/conflicts', (request, session) => {
      const project = this.host.project(request.path.split('/')[4]!);
      if (!project || !this.roleOf(project, session.userId)) return failure(404, { code: 'not_found' });
      if (!can(this.roleOf(project, session.userId), 'manage')) return failure(403, { code: 'forbidden' });
      const input = body(request);
      if (typeof input.id !== 'string' || input.id === '') return invalid({ id: ['required'] });
      let conflict = this.db.conflicts.get(input.id);
      if (!conflict) {
        conflict = this.db.conflicts.put({ ...input, id: text(input.id), project_id: project.id, status: 'open', resolution: null, created_at: new Date().toISOString(), resolved_at: null });
        this.host.conflictChanged(project.id, session.userId, 'created', text(conflict.doc_name));
      }
      return ok(conflict);
    });
    this.host.route('GET', '/projects/:id/conflicts', (request, session) => {
      const project = this.host.project(request.path.split('/')[4]!);
      if (!project || !this.roleOf(project, session.userId)) return failure(404, { code: 'not_found' });
      const status = new Map(request.query).get('status');
      return ok(this.db.conflicts.where({ project_id: project.id }).filter((c) => status === undefined || c.status === status));
    });
    this.host.route('PATCH', '/conflicts/:id', (request, session) => {
      const conflict = this.db.conflicts.get(request.path.split('/').at(-1)!);
      const project = conflict && this.host.project(text(conflict.project_id));
      if (!conflict || !project || !can(this.roleOf(project, session.userId), 'manage')) return failure(404, { code: 'not_found' });
      if (conflict.status !== 'resolved') this.host.conflictChanged(project.id, session.userId, 'resolved', text(conflict.doc_name));
      Object.assign(conflict, { status: 'resolved', resolution: body(request).resolution, resolved_at: new Date().toISOString() });
      return ok(this.db.conflicts.put(conflict));
    });
  }

  private versionJson(version: Version) {
    return {
      id: version.id,
      project_id: version.projectId,
      doc_name: version.docName,
      kind: version.kind,
      label: version.label,
      words: version.words,
      size: version.snapshot.byteLength,
      taken_at: version.takenAt,
      device_name: version.deviceName,
      author_name: version.authorName,
    };
  }

  private push(request: RecordedRequest, session: SyncSession): ScriptedAnswer {
    const input = body(request);
    const project = this.host.project(text(input.project_id));
    const role = project ? this.roleOf(project, session.userId) : null;
    if (!project || !role) return failure(404, { code: 'not_found' });
    const docs = Array.isArray(input.docs) ? (input.docs as { name?: unknown; updates?: unknown }[]) : [];
    // Every document is checked before anything is written: a push is whole or nothing.
    let bytes = 0;
    const checked: { name: string; updates: { id: string; data: Buffer; hlc: string }[] }[] = [];
    for (const doc of docs) {
      const name = text(doc?.name);
      const match = DOC_NAME.exec(name);
      if (!match || !Array.isArray(doc.updates)) return failure(422, { code: 'invalid_doc_name', name });
      const bound = this.db.docs.get(name)?.projectId;
      if ((bound !== undefined && bound !== project.id) || (match[1] === 'project' && match[2] !== project.id)) {
        return failure(409, { code: 'doc_project_mismatch', name });
      }
      if (!canPushDoc(role, name)) return failure(403, { code: 'forbidden', name });
      const updates = (doc.updates as unknown[]).map((update) => {
        const { id, data, hlc } = (update ?? {}) as Record<string, unknown>;
        const bytes = base64Bytes(data);
        return typeof id === 'string' && id !== '' && bytes ? { id, data: bytes, hlc: text(hlc) } : null;
      });
      if (updates.some((update) => update === null)) return failure(422, { code: 'invalid_update', name });
      const valid = updates as { id: string; data: Buffer; hlc: string }[];
      for (const { data } of valid) {
        if (match[1] === 'comments' && data.byteLength > COMMENTS_UPDATE_MAX_BYTES) return failure(422, { code: 'update_too_large', name });
        bytes += data.byteLength;
      }
      const refusal = pushRefusal(match[1]!, role, session.userId, this.docOf(name), valid.map((update) => update.data));
      if (refusal === 'invalid_update') return failure(422, { code: 'invalid_update', name });
      if (refusal === 'forbidden') return failure(403, { code: 'forbidden', name });
      checked.push({ name, updates: valid });
    }
    if (this.settings.quotaBytes !== undefined && this.usedBytes(project.ownerId) + bytes > this.settings.quotaBytes) {
      return failure(507, { code: 'quota_exceeded' });
    }
    const previousSeq = project.seq;
    const edited = new Set<string>();
    const answer = checked.map(({ name, updates }) => {
      this.db.docs.put({ docName: name, projectId: project.id });
      const accepted = updates.map(({ id, data, hlc }) => {
        const key = `${session.deviceId}|${id}`;
        let seq = this.db.pushed.get(`${project.id}|${key}`)?.seq;
        if (seq === undefined) {
          seq = ++project.seq;
          this.db.pushed.put({ projectId: project.id, key, seq });
          this.db.log.put({ projectId: project.id, seq, docName: name, data, hlc, deviceId: session.deviceId, userId: session.userId, key });
          if (name.startsWith('doc:')) edited.add(name);
        }
        return { id, seq };
      });
      return { name, accepted };
    });
    project.updatedAt = new Date().toISOString();
    this.host.saveProject(project);
    // A push sent again adds nothing, so it tells of no new writing.
    for (const name of edited) this.host.docEdited(project.id, session.userId, name);
    return ok({ seq: project.seq, previous_seq: previousSeq, docs: answer });
  }

  private pull(request: RecordedRequest, session: SyncSession): ScriptedAnswer {
    const query = new Map(request.query);
    const project = this.host.project(query.get('project') ?? '');
    if (!project || !can(this.roleOf(project, session.userId), 'read')) return failure(404, { code: 'not_found' });
    const since = Number(query.get('since') ?? 0);
    const snapAfter = query.get('snap_after') ?? null;
    const limit = Math.max(1, Number(query.get('limit') ?? PULL_PAGE_UPDATES) || PULL_PAGE_UPDATES);
    // Snapshots that cover updates this device has not seen: their pruned updates exist nowhere else.
    // By name (the key), one more than a page to tell whether another follows.
    const needed = this.db.snapshots.select('projectId = ? AND seq > ? AND key > ? ORDER BY key LIMIT ?', project.id, since, snapAfter ?? '', PULL_PAGE_SNAPSHOTS + 1);
    const snapshots = needed
      .slice(0, PULL_PAGE_SNAPSHOTS)
      .map((snapshot) => ({ name: snapshot.docName, data: snapshot.data.toString('base64'), seq: snapshot.seq, hlc: snapshot.hlc }));
    if (needed.length > PULL_PAGE_SNAPSHOTS) {
      return ok({ updates: [], snapshots, next_snapshot: snapshots.at(-1)!.name, next: since, has_more: true });
    }
    // One more than the page tells whether another page follows.
    const pending = this.db.log.select('projectId = ? AND seq > ? ORDER BY seq LIMIT ?', project.id, since, limit + 1);
    const page = pending.slice(0, limit);
    const hasMore = pending.length > page.length;
    const sameAccount = (entry: LogEntry) => entry.userId === session.userId;
    const updates = mergeRuns(page, session.deviceId).map((entry) => ({
      seq: entry.seq,
      name: entry.docName,
      data: entry.data.toString('base64'),
      hlc: entry.hlc,
      device_id: sameAccount(entry) ? entry.deviceId : null,
      device_name: sameAccount(entry) ? this.host.deviceName(entry.deviceId) : null,
      user_id: entry.userId,
    }));
    // `next` is the highest sequence number this page covers.
    const next = hasMore ? page.at(-1)!.seq : Math.max(since, project.seq);
    return ok({ updates, snapshots, next_snapshot: null, next, has_more: hasMore, compact: hasMore ? [] : this.compactHints(project) });
  }

  private compactHints(project: SyncProject) {
    const threshold = this.settings.compactAfterUpdates;
    if (threshold === undefined) return [];
    const counts = new Map<string, { updates: number; bytes: number }>();
    for (const entry of this.db.log.where({ projectId: project.id })) {
      const count = counts.get(entry.docName) ?? { updates: 0, bytes: 0 };
      count.updates += 1;
      count.bytes += entry.data.byteLength;
      counts.set(entry.docName, count);
    }
    return [...counts].filter(([, count]) => count.updates > threshold).map(([name, count]) => ({ name, ...count }));
  }

  private snapshot(request: RecordedRequest, session: SyncSession): ScriptedAnswer {
    const input = body(request);
    const project = this.host.project(text(input.project_id));
    const role = project ? this.roleOf(project, session.userId) : null;
    if (!project || !role) return failure(404, { code: 'not_found' });
    if (role !== 'owner' && role !== 'coauthor') return failure(403, { code: 'forbidden' });
    const name = text(input.name);
    if (this.db.docs.get(name)?.projectId !== project.id) return failure(409, { code: 'doc_project_mismatch', name });
    const { seq, hlc } = input;
    const data = base64Bytes(input.data);
    const refused = failure(400, { code: 'invalid_snapshot', name });
    if (!Number.isSafeInteger(seq) || (seq as number) < 0 || !data || (hlc !== undefined && hlc !== null && typeof hlc !== 'string')) return refused;
    const current = this.db.snapshots.get(name);
    if ((seq as number) > project.seq || (current && current.seq >= (seq as number))) return ok({ stored: false });
    const pruned = this.db.log.select('projectId = ? AND docName = ? AND seq <= ? ORDER BY seq', project.id, name, seq);
    if (this.settings.oracle && readableUpdate(data)) this.checkSnapshot(name, data, pruned);
    // Nothing is pruned unless the snapshot reads and holds all it replaces.
    if (!covers(data, [...(current ? [current.data] : []), ...pruned.map((entry) => entry.data)])) return refused;
    this.db.snapshots.put({ docName: name, projectId: project.id, data, seq: seq as number, hlc: typeof hlc === 'string' ? hlc : null });
    for (const entry of pruned) this.db.log.delete(`${project.id}|${entry.seq}`);
    return ok({ stored: true, snapshot_seq: seq });
  }

  /** Records a snapshot that lacks something an update it prunes would add. */
  private checkSnapshot(name: string, data: Buffer, pruned: readonly LogEntry[]): void {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, data);
    const before = Buffer.from(Y.encodeSnapshot(Y.snapshot(doc))).toString('hex');
    for (const entry of pruned) {
      Y.applyUpdate(doc, entry.data);
      const after = Buffer.from(Y.encodeSnapshot(Y.snapshot(doc))).toString('hex');
      if (after !== before || doc.store.pendingStructs !== null || doc.store.pendingDs !== null) {
        this.oracleFailures.push(`${name}: seq ${entry.seq}`);
        return;
      }
    }
  }
}

/**
 * Whether a snapshot reads, stays within the nesting limit, and already holds
 * everything of the stored updates it replaces: applying them to it changes
 * nothing. Stored updates that do not read themselves are left out: no
 * device could apply them either.
 */
function covers(snapshot: Uint8Array, replaced: readonly Uint8Array[]): boolean {
  if (!readableUpdate(snapshot)) return false;
  const doc = new Y.Doc();
  try {
    Y.applyUpdate(doc, snapshot);
  } catch {
    return false;
  }
  if (waitsForMissing(doc) || deepestType(newItems(doc, new Map())) > NESTING_LIMIT) return false;
  const vector = Y.encodeStateVector(doc);
  const state = Y.encodeSnapshot(Y.snapshot(doc));
  for (const update of replaced) {
    if (!readableUpdate(update)) continue;
    try {
      Y.applyUpdate(doc, update);
    } catch {
      // An update that does not apply is in nobody's document.
    }
  }
  // Updates that wait for items nobody sent add nothing to what the document shows.
  return Buffer.from(Y.encodeStateVector(doc)).equals(vector) && Buffer.from(Y.encodeSnapshot(Y.snapshot(doc))).equals(state);
}
