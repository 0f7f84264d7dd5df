// The two services a workspace builds beside its sync controller, seen from
// the workspace: what it hands them and what it tells them. Screens find them
// again from the workspace object.
import type { AuthorFinding, CollabRole, CommentsDoc } from '@ombrail/core';
import type { StorageAdapter } from '@ombrail/storage';
import type { DocLease } from '../search/manager';
import type { SyncClient } from '../sync/controller';

export type { OpenComments, OrganisationDeps, OrganisationRuntime } from '../organisation/types';
import type { OrganisationDeps, OrganisationRuntime } from '../organisation/types';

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

/** The collaboration service of a workspace (not the summary's members of a record). */
export function collabOf(workspace: object): CollabRuntime | undefined {
  return collabs.get(workspace);
}
