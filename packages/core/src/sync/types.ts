// Records that cross between the sync engine and the local store. Updates,
// states and snapshots are bytes here; base64 lives only in the transport.

/** How an offline divergence of a project is settled. */
export type ConflictStrategy = 'crdt' | 'lww' | 'manual';

/** The author's choice for a stored conflict. */
export type ConflictResolution = 'local' | 'remote' | 'merged';

/** A member's role in a shared project. */
export type CollabRole = 'owner' | 'coauthor' | 'editor' | 'beta_reader' | 'viewer';

/** Schema-free JSON of one rich-text node. */
export interface PmNodeJson {
  type: string;
  attrs?: Record<string, unknown>;
  content?: PmNodeJson[];
  marks?: { type: string; attrs?: Record<string, unknown> }[];
  text?: string;
}

/** One side of a conflicting block: a text block, or a field of the structure. */
export type BlockContent =
  | { kind: 'text'; node: PmNodeJson | null; text: string }
  | { kind: 'field'; value?: unknown };

/** A local update waiting for the server. */
export interface OutboxItem {
  id: string;
  docName: string;
  /** "" while the document belongs to no project yet: never pushed. */
  projectId: string;
  update: Uint8Array;
  hlc: string;
  createdAt: number;
  /** The write number of its update: a later write has a higher one, and none is used twice. */
  seq: number;
}

/** One conflicting block left for the author. */
export interface StoredConflict {
  id: string;
  projectId: string;
  docName: string;
  block: string;
  local: BlockContent;
  remote: BlockContent;
  remoteDeviceName: string | null;
  status: 'open' | 'resolved';
  resolution: ConflictResolution | null;
  createdAt: number;
  resolvedAt: number | null;
}

/** A change of a project's card sent to the server; absent fields stay as they are. */
export interface ProjectSummaryInput {
  id: string;
  title?: string;
  subtitle?: string;
  type?: string;
  language?: string;
  coverTone?: string;
  words?: number;
  wordGoal?: number | null;
  deadline?: string | null;
  conflictStrategy?: ConflictStrategy | null;
  archived?: boolean;
  trashedAt?: number | null;
}

export type VersionKind = 'auto' | 'named' | 'before_merge' | 'before_restore';

/** A version of a document to keep on the server. */
export interface VersionInput {
  id: string;
  docName: string;
  kind: VersionKind;
  label: string | null;
  words: number;
  takenAt: number;
  snapshot: Uint8Array;
}

interface SyncActionBase {
  id: string;
  projectId: string;
  createdAt: number;
}

/** A queued change that is not a Yjs update. */
export type SyncAction =
  | (SyncActionBase & { type: 'project.put'; input: ProjectSummaryInput })
  | (SyncActionBase & { type: 'project.delete' })
  | (SyncActionBase & { type: 'version.create'; version: VersionInput })
  | (SyncActionBase & { type: 'conflict.create'; conflict: StoredConflict })
  | (SyncActionBase & { type: 'conflict.resolve'; conflictId: string; resolution: ConflictResolution });
