// A project on a device in memory, for the writing screens' tests: a real
// workspace with its comments and collaboration services, the signed-in
// account, a server client that answers what the test says, and optionally
// a sync controller standing in for the real one.
import type { ApiClient, User } from '@ombrail/api-client';
import type { CollabRole, SyncState } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { createCollabService } from '../../lib/collab';
import { createOrganisation } from '../../lib/organisation';
import { ServicesProvider, type Services } from '../../lib/services';
import { ME_KEY } from '../../lib/session';
import { SyncNotices, type SyncController, type VersionEntry, type VersionPreview } from '../../lib/sync';
import { WorkspaceProvider, type Workspace } from '../../lib/workspace';
import { createWorkspace } from '../../lib/workspace/workspace';

export const ME = { id: 'u1', name: 'Ana' };

const open: Workspace[] = [];

/** Closes every workspace the tests opened; for `afterEach`. */
export async function closeWorkspaces(): Promise<void> {
  for (const workspace of open.splice(0)) await workspace.close().catch(() => undefined);
}

export interface ProjectSetup {
  role?: CollabRole;
  api?: Partial<ApiClient>;
  /** Replaces the workspace's sync controller as the screens see it, with the notices it emits. */
  sync?: SyncController & { notices?: SyncNotices };
}

export async function projectOnDevice({ role, api = {}, sync }: ProjectSetup = {}) {
  const workspace = createWorkspace(ME.id, new MemoryStorage(), {
    releaseGraceMs: 0,
    onError: () => undefined,
    organisation: createOrganisation,
    collab: createCollabService,
  });
  open.push(workspace);
  const projectId = await workspace.createProject({ title: 'Nuit', type: 'novel', language: 'fr' });
  if (role) {
    const card = (await workspace.listProjects()).find((project) => project.id === projectId)!;
    await workspace.storage.putProject({ ...card, role });
  }
  if (sync) Object.assign(workspace, { sync, notices: sync.notices ?? workspace.notices });
  const queries = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  queries.setQueryData(ME_KEY, { ...ME, email: 'ana@example.test', email_verified: true } as User);
  const services = { api: api as ApiClient } as Services;
  const wrapper = ({ children }: { children?: ReactNode }) => (
    <I18nProvider locale="fr">
      <QueryClientProvider client={queries}>
        <ServicesProvider value={services}>
          <WorkspaceProvider userId={ME.id} workspace={workspace}>
            {children}
          </WorkspaceProvider>
        </ServicesProvider>
      </QueryClientProvider>
    </I18nProvider>
  );
  return { workspace, projectId, wrapper, collab: workspace.collab! };
}

/** A deferred answer the test settles when it chooses. */
export function later<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/**
 * A sync controller holding a document's versions in memory: previews wait
 * until the test answers them, a version created here is pending until
 * `sendPending`, and each change is announced as the real one does.
 */
export class FakeVersionSync {
  versions: VersionEntry[] = [];
  readonly previews = new Map<string, ReturnType<typeof later<VersionPreview>>>();
  readonly restored: string[] = [];
  online = true;
  private syncState: SyncState = { status: 'synced', pending: 0, lastSyncAt: 1, conflicts: 0, error: null };
  private readonly listeners = new Set<(state: SyncState) => void>();
  readonly notices = new SyncNotices();

  constructor(private readonly now: () => number = Date.now) {}

  add(entry: Partial<VersionEntry> & { id: string; docName: string }): void {
    this.versions.unshift({ projectId: 'p', kind: 'auto', label: null, words: 0, size: 0, takenAt: this.now(), deviceName: 'Portable', authorName: null, pending: false, ...entry });
  }

  state = (): SyncState => this.syncState;
  unsentEdits = (): boolean => false;
  subscribe = (listener: (state: SyncState) => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };
  listVersions = async (projectId: string, docName: string): Promise<VersionEntry[]> =>
    this.versions.filter((entry) => entry.docName === docName && (this.online || entry.pending)).map((entry) => ({ ...entry, projectId }));
  previewVersion = (versionId: string): Promise<VersionPreview> => {
    const answer = later<VersionPreview>();
    this.previews.set(versionId, answer);
    return answer.promise;
  };
  /** Answers the preview asked for a version with its text. */
  answer(versionId: string, text: string): void {
    const entry = this.versions.find((each) => each.id === versionId)!;
    this.previews.get(versionId)!.resolve({ info: entry, text });
  }
  createVersion = async (projectId: string, docName: string, label: string | null): Promise<void> => {
    this.add({ id: `v${this.versions.length + 1}`, projectId, docName, kind: 'named', label, pending: true, authorName: ME.name });
    this.notices.emit({ type: 'versions-changed', projectId, docName });
  };
  restoreVersion = async (_projectId: string, _docName: string, versionId: string): Promise<void> => {
    this.restored.push(versionId);
  };
  /** The engine loses or finds the server. */
  setOffline(offline: boolean): void {
    this.online = !offline;
    this.syncState = { ...this.syncState, status: offline ? 'offline' : 'synced' };
    for (const listener of this.listeners) listener(this.syncState);
  }
  /** A successful cycle: every pending version reaches the server. */
  sendPending(): void {
    this.versions = this.versions.map((entry) => ({ ...entry, pending: false }));
    this.syncState = { ...this.syncState, lastSyncAt: this.now() };
    for (const listener of this.listeners) listener(this.syncState);
  }

  asController(): SyncController {
    return this as unknown as SyncController;
  }
}
