// The three sides of the sync engine: the server (`SyncTransport`), the
// local store (`SyncStore`) and the open documents (`DocHost`), with every
// record that crosses them and the engine's options, states and events.
// Updates and states are bytes here; base64 exists only in the transport.
import type * as Y from 'yjs';
import type { Hlc } from './hlc';
import type {
  CollabRole,
  ConflictResolution,
  ConflictStrategy,
  OutboxItem,
  ProjectSummaryInput,
  StoredConflict,
  SyncAction,
  VersionInput,
  VersionKind,
} from './types';

/** A member among the first ones a project summary lists. */
export interface SummaryMember {
  id: string;
  name: string;
  role: CollabRole;
  color: string;
}

/** A project as the server knows it. */
export interface ProjectSummary {
  id: string;
  title: string;
  subtitle: string;
  type: string;
  language: string;
  coverTone: string;
  words: number;
  wordGoal: number | null;
  deadline: string | null;
  encrypted: boolean;
  /** The project's own strategy; null: the account's. */
  conflictStrategy: ConflictStrategy | null;
  archived: boolean;
  trashedAt: number | null;
  /** The last sequence number the server holds for the project. */
  seq: number;
  role: CollabRole;
  members?: SummaryMember[];
  membersCount?: number;
  createdAt: number;
  updatedAt: number;
}

export interface RemoteUpdate {
  seq: number;
  docName: string;
  data: Uint8Array;
  hlc: string;
  /** The writing device, given only for devices of the same account. */
  deviceId: string | null;
  deviceName: string | null;
  userId?: string | null;
}

export interface RemoteSnapshot {
  docName: string;
  /** A full state. */
  data: Uint8Array;
  /** The project sequence number the snapshot covers. */
  seq: number;
  hlc: string | null;
}

export interface CompactHint {
  docName: string;
  updates: number;
  bytes: number;
}

export interface PullPage {
  updates: RemoteUpdate[];
  snapshots: RemoteSnapshot[];
  /** Not null: more snapshots follow, fetched by pulling again with this value. */
  nextSnapshot: string | null;
  /** The highest sequence number the page covers: the next pull's `since`. */
  next: number;
  hasMore: boolean;
  compact: CompactHint[];
}

export interface PushUpdate {
  id: string;
  data: Uint8Array;
  hlc: string;
}

export interface PushDoc {
  docName: string;
  updates: PushUpdate[];
}

export interface PushResult {
  seq: number;
  /** -1 when the server does not say. */
  previousSeq: number;
  /** Outbox id to the sequence number given to that update. */
  accepted: Record<string, number>;
}

export interface VersionInfo {
  id: string;
  projectId: string;
  docName: string;
  kind: VersionKind;
  label: string | null;
  words: number;
  size: number;
  takenAt: number;
  deviceName: string | null;
  authorName: string | null;
}

/** What a failed transport call carries. */
export interface TransportErrorInfo {
  /** 0 when no answer came (the network rule). */
  status: number;
  code?: string;
  docName?: string;
  retryAfter?: number;
}

export interface ServerStatus {
  etag: string | null;
  projects: ProjectSummary[];
  conflictStrategy: ConflictStrategy;
}

/** The server. Every operation rejects with an error carrying `TransportErrorInfo`. */
export interface SyncTransport {
  /** null when nothing changed since `etag`. */
  status(etag: string | null): Promise<ServerStatus | null>;
  putProject(input: ProjectSummaryInput): Promise<ProjectSummary>;
  deleteProject(projectId: string): Promise<void>;
  push(projectId: string, docs: PushDoc[]): Promise<PushResult>;
  pull(projectId: string, since: number, snapAfter: string | null): Promise<PullPage>;
  snapshot(projectId: string, docName: string, state: Uint8Array, seq: number, hlc: string | null): Promise<boolean>;
  createVersion(projectId: string, version: VersionInput): Promise<VersionInfo>;
  listVersions(projectId: string, docName: string): Promise<VersionInfo[]>;
  getVersion(versionId: string): Promise<{ info: VersionInfo; snapshot: Uint8Array }>;
  createConflict(projectId: string, conflict: StoredConflict): Promise<void>;
  resolveConflict(conflictId: string, resolution: ConflictResolution): Promise<void>;
}

export interface SyncCursor {
  /** The last server sequence number stored on the device; 0 before any. */
  seq: number;
  etag: string | null;
}

export interface OutboxQuery {
  /** One project's entries; "" selects the unattached ones. */
  projectId?: string;
  limit?: number;
  /** Stops before the entry that would take the total past it; the first is always taken. */
  maxBytes?: number;
  /**
   * Reads on after this entry (the last of a previous page), in write order.
   * An entry no longer in the outbox ends the read: what follows it waits
   * for a read from the start.
   */
  after?: string;
}

/** A document's outbox entries of one project whose write numbers lie from `first` to `last`. */
export interface OutboxRun {
  projectId: string;
  docName: string;
  first: number;
  last: number;
}

/** The local store, as the engine uses it. Reads return independent copies. */
export interface SyncStore {
  outboxEntries(options?: OutboxQuery): Promise<OutboxItem[]>;
  ackOutbox(ids: readonly string[]): Promise<void>;
  /**
   * Removes the run's entries: tens of thousands acknowledged without their
   * ids. The caller read every entry of the run and the server accepted them
   * all; an entry of the document written since has a higher write number.
   */
  ackOutboxRun(run: OutboxRun): Promise<void>;
  /** The number of outbox entries: all, or one project's ("" counts the unattached ones). */
  outboxSize(projectId?: string): Promise<number>;
  getCursor(projectId: string): Promise<SyncCursor>;
  setCursor(projectId: string, cursor: SyncCursor): Promise<void>;
  getBase(docName: string): Promise<Uint8Array | null>;
  /** Replaces the document's base, and whatever was appended to it, with `state`. */
  setBase(docName: string, state: Uint8Array): Promise<void>;
  /**
   * Adds a change to the document's stored base, which `getBase` then answers
   * merged in, without writing the base again; answers false, writing
   * nothing, when the document has no base. A store without it has the whole
   * base written at every change.
   */
  appendBase?(docName: string, update: Uint8Array): Promise<boolean>;
  listActions(): Promise<SyncAction[]>;
  addAction(action: SyncAction): Promise<void>;
  removeAction(id: string): Promise<void>;
  listConflicts(projectId?: string): Promise<StoredConflict[]>;
  putConflict(conflict: StoredConflict): Promise<void>;
}

/** The open and stored documents. */
export interface DocHost {
  /** Resolves once the updates are on disk; rejects for an unreadable update or a failed write. */
  applyRemote(projectId: string, docName: string, updates: Uint8Array[]): Promise<void>;
  /** An update made here by a settlement or a restore: persisted and sent. */
  applyLocal(projectId: string, docName: string, update: Uint8Array): Promise<void>;
  readState(docName: string): Promise<Uint8Array>;
  /**
   * The document as open on this page, its stored state applied, or null when
   * it is not open: what reads a small part of it (a push's changes) reads it
   * there. The caller never changes it.
   */
  openDoc?(docName: string): Promise<Y.Doc | null>;
  applyProjectSummary(summary: ProjectSummary): Promise<'added' | 'updated' | 'unchanged'>;
  removeProject(projectId: string): Promise<void>;
  localProjects(): Promise<ProjectSummaryInput[]>;
  /** The projects this device took from the server before (a host without a list answers none). */
  knownProjects?(): Promise<string[]>;
  /**
   * The account lost the project: its copy is removed when nothing of it
   * waits to leave, else kept readable and no longer writable. Answers which.
   */
  revokeProject?(projectId: string): Promise<'removed' | 'kept'>;
}

export type SyncStatus = 'synced' | 'syncing' | 'offline' | 'conflict' | 'error';

export interface SyncState {
  status: SyncStatus;
  /** Outbox entries attached to a project plus queued actions. */
  pending: number;
  lastSyncAt: number | null;
  /** Stored conflicts still open. */
  conflicts: number;
  error: string | null;
}

export type SyncEvent =
  | { type: 'merged'; projectId: string; docName: string; deviceName: string | null; blocks: number }
  | { type: 'lww'; projectId: string; docName: string; kept: 'local' | 'remote'; blocks: number }
  | { type: 'conflict'; projectId: string; docName: string; conflictIds: string[] }
  | { type: 'project-added'; projectId: string }
  | { type: 'project-removed'; projectId: string }
  | { type: 'project-orphaned'; projectId: string }
  | { type: 'error'; projectId: string; code: string; docName?: string }
  | { type: 'remote-applied'; projectId: string; docNames: string[] }
  | { type: 'unauthorized' };

export interface SyncEngineOptions {
  transport: SyncTransport;
  store: SyncStore;
  host: DocHost;
  deviceId: string;
  /** The project's own strategy, else the account's. */
  strategyFor: (projectId: string) => ConflictStrategy;
  pollMs?: number;
  now?: () => number;
  /** Polling is suspended while it answers false. */
  isVisible?: () => boolean;
  onEvent?: (event: SyncEvent) => void;
  /** Source in [0, 1) for the backoff's jitter. */
  random?: () => number;
  /** The device's clock; advanced with every stamp received. */
  hlc?: Hlc;
  /** Failures that do not stop the cycle. */
  onError?: (error: unknown) => void;
  /** Where a common base takes in what the server confirmed: a worker, when the page has one. */
  mergeUpdates?: (updates: Uint8Array[]) => Promise<Uint8Array>;
}

export type FailureKind = 'network' | 'auth' | 'server';
