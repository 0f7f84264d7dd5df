// The two services a workspace builds beside its sync controller, seen from
// the workspace: what it hands them and what it tells them. Screens find them
// again from the workspace object.
import type { AuthorFinding, CollabRole, CommentsDoc } from '@ombrail/core';
import type { ProjectRecord, StorageAdapter } from '@ombrail/storage';
import type * as Y from 'yjs';
import type { DocLease } from '../search/manager';
import type { SyncClient } from '../sync/controller';
import type { WritingPreferences } from './writing';

export interface OpenComments {
  comments: CommentsDoc;
  release(): Promise<void>;
}

export interface OrganisationDeps {
  storage: StorageAdapter;
  api: SyncClient | null;
  now: () => number;
  onError: (error: unknown) => void;
  writingChanged(): void;
  readStructure(projectId: string): Promise<DocLease | null>;
  readText(docId: string): Promise<Uint8Array | null>;
  openComments(projectId: string, docId: string): Promise<OpenComments>;
  withStructure(projectId: string, change: (doc: Y.Doc) => void): Promise<void>;
  listProjects(): Promise<ProjectRecord[]>;
  preferences(): Promise<WritingPreferences>;
}

/** What the workspace tells the organisation service. */
export interface OrganisationRuntime {
  textChanged(projectId: string, docId: string): void;
  structureChanged(projectId: string, global?: boolean): void;
  forgetProject(projectId: string): void | Promise<void>;
  projectsChanged(): void;
  cycleDone(): void;
  close(): void | Promise<void>;
}

/** The controller as the collaboration service drives it. */
export interface CollabSync {
  setCollabActive(projectId: string, active: boolean): void;
  noteLocalEdit(): void;
}

export interface CollabDeps {
  userId: string;
  storage: StorageAdapter;
  api: SyncClient | null;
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

export type OrganisationFactory = (deps: OrganisationDeps) => OrganisationRuntime;
export type CollabFactory = (deps: CollabDeps) => CollabRuntime;

const organisations = new WeakMap<object, OrganisationRuntime>();
const collabs = new WeakMap<object, CollabRuntime>();

export function registerOrganisation(workspace: object, service: OrganisationRuntime): void {
  organisations.set(workspace, service);
}

export function organisationOf(workspace: object): OrganisationRuntime | undefined {
  return organisations.get(workspace);
}

export function registerCollab(workspace: object, service: CollabRuntime): void {
  collabs.set(workspace, service);
}

/** The collaboration service of a workspace (not the summary's members of a card). */
export function collabOf(workspace: object): CollabRuntime | undefined {
  return collabs.get(workspace);
}
