import type {
  CollabRole,
  ConflictStrategy,
  CoverTone,
  OutboxItem,
  OutboxQuery,
  ProjectType,
  StoredConflict,
  SyncAction,
  SyncCursor,
  SyncStore,
} from '@ombrail/core';

export type { SyncCursor };

/** A document as stored: its compacted snapshot and the updates written since. */
export interface StoredDoc {
  snapshot: Uint8Array | null;
  updates: Uint8Array[];
  /** Write number of the last update; 0 when there is none. */
  seq: number;
}

/** The library card of a project on this device. */
export interface ProjectRecord {
  id: string;
  title: string;
  subtitle: string;
  type: ProjectType;
  language: string;
  coverTone: CoverTone;
  words: number;
  wordGoal: number | null;
  deadline: string | null;
  createdAt: number;
  updatedAt: number;
  openedAt: number | null;
  lastNodeId: string | null;
  archived: boolean;
  trashedAt: number | null;
  syncedAt?: number;
  conflictStrategy?: ConflictStrategy | null;
  role?: CollabRole;
  members?: { id: string; name: string; role: CollabRole; color: string }[];
  membersCount?: number;
}

export interface WritingDayRecord {
  /** Local day, YYYY-MM-DD. */
  day: string;
  projectId: string;
  words: number;
  seconds: number;
}

export const ASSET_KINDS = ['pdf', 'image', 'web-archive', 'portrait', 'other'] as const;
export type AssetKind = (typeof ASSET_KINDS)[number];

/** A project file; `data` is null when this device keeps no copy or in a listing. */
export interface AssetRecord {
  id: string;
  projectId: string;
  kind: AssetKind;
  name: string;
  mime: string;
  size: number;
  data: Uint8Array | null;
  uploaded: boolean;
  createdAt: number;
}

/** An outbox entry as stored: the item as the engine reads it. */
export type OutboxEntry = OutboxItem;

/** The bounds of one outbox read: the engine's query without its project. */
export type OutboxBounds = Pick<OutboxQuery, 'limit' | 'maxBytes'>;

/** One outbox read; "" as projectId selects the entries attached to no project. */
export type OutboxOptions = OutboxQuery;

export interface AppendOptions {
  /** false for updates received from the server. Default true. */
  outbox?: boolean;
  projectId?: string;
  hlc?: string;
}

export interface CompactOptions {
  upToSeq?: number;
}

export interface ListAssetsOptions {
  /** One project's files; "" selects the files attached to no project. */
  projectId?: string;
  /** true: not yet uploaded; false: uploaded; absent: all. */
  pendingUpload?: boolean;
}

/**
 * The codes of the stores' own refusals; the message keeps the store's sentence
 * ("SqliteStorage fermé", …), the code is what callers match.
 */
export type StorageErrorCode =
  | 'store_closed'
  | 'store_destroyed'
  | 'schema_too_new'
  | 'bad_column'
  | 'compaction_abandoned';

/** The local store of one account; its sync side is what the engine uses. */
export interface StorageAdapter extends SyncStore {
  loadDoc(docName: string): Promise<StoredDoc>;
  appendUpdate(docName: string, update: Uint8Array, options?: AppendOptions): Promise<void>;
  compactDoc(docName: string, snapshot: Uint8Array, options?: CompactOptions): Promise<void>;
  docStats(docName: string): Promise<{ updates: number; bytes: number }>;
  deleteDocs(docNames: readonly string[]): Promise<void>;
  /**
   * Gives up, unsent, a project's outbox entries, or those of one of its
   * documents: for changes discarded on purpose (a project deleted, a
   * document's local changes abandoned), never for a push.
   */
  dropOutbox(projectId: string, docName?: string): Promise<void>;

  listProjects(): Promise<ProjectRecord[]>;
  getProject(id: string): Promise<ProjectRecord | undefined>;
  putProject(record: ProjectRecord): Promise<void>;
  deleteProject(id: string): Promise<void>;

  addWritingDay(entry: WritingDayRecord): Promise<void>;
  writingDays(from: string, to: string, projectId?: string): Promise<WritingDayRecord[]>;

  getSetting<T = unknown>(key: string): Promise<T | undefined>;
  setSetting(key: string, value: unknown): Promise<void>;

  putAsset(record: AssetRecord): Promise<void>;
  getAsset(id: string): Promise<AssetRecord | undefined>;
  listAssets(options?: ListAssetsOptions): Promise<AssetRecord[]>;
  markAssetUploaded(id: string): Promise<void>;
  deleteAsset(id: string): Promise<void>;

  /**
   * A stored index is a list of texts written together, so that a large one
   * never travels or is stored as one giant text; one stored as a single
   * text comes back as a list of one.
   */
  getSearchIndex(projectId: string): Promise<string[] | undefined>;
  setSearchIndex(projectId: string, pieces: readonly string[]): Promise<void>;
  deleteSearchIndex(projectId: string): Promise<void>;

  usage(): Promise<number>;
  close(): void;
  destroy(): Promise<void>;
}
