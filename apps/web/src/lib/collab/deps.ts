// The collaboration service as the workspace builds it: what the workspace
// hands it, and what the workspace tells it.
import type { AuthorFinding, CollabRole, CommentsDoc } from '@ombrail/core';
import type { StorageAdapter } from '@ombrail/storage';
import type { DocLease } from '../search';
import type { SyncControllerClient } from '../sync';
import type { CollabService } from './service';

/** The controller as the collaboration service drives it. */
export interface CollabSync {
  setCollabActive(projectId: string, active: boolean): void;
  noteLocalEdit(): void;
}

export interface CollabDeps {
  userId: string;
  storage: StorageAdapter;
  api: SyncControllerClient | null;
  sync: CollabSync;
  now: () => number;
  onError: (error: unknown) => void;
  roleOf(projectId: string): CollabRole;
  readStructure(projectId: string): Promise<DocLease | null>;
  readText(docId: string): Promise<Uint8Array | null>;
  discardLocal(projectId: string, docName: string): Promise<void>;
}

/** What the workspace tells the collaboration service. */
export interface CollabRuntime {
  localEdit(projectId: string, docName: string): void;
  contentChanged(projectId: string, docName: string): void;
  recordFindings(projectId: string, findings: AuthorFinding[]): void;
  localText(projectId: string, update: Uint8Array): void;
  commentsChanged(projectId: string, docName: string, doc: CommentsDoc, local?: boolean): void;
  commentsClosed(docName: string): void;
  setHeld(projectId: string, docNames: string[]): void;
  setRefused(projectId: string, docName: string): void;
  roleChanged(projectId: string): void;
  setUnread(count: number): void;
  close(): void | Promise<void>;
}

export type CollabFactory = (deps: CollabDeps) => CollabService;
