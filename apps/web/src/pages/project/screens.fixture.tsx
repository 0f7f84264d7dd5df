// A project on a device in memory, for the writing screens' tests: a real
// workspace with its comments and collaboration services, the signed-in
// account, a server client that answers what the test says, and optionally
// a sync controller standing in for the real one.
import type { ApiClient, User } from '@ombrail/api-client';
import type { CollabRole } from '@ombrail/core';
import { I18nProvider } from '@ombrail/i18n/react';
import { MemoryStorage } from '@ombrail/storage';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { collabOf } from '../../lib/collab/registry';
import { createCollabService } from '../../lib/collab/factory';
import type { CollabService } from '../../lib/collab/service';
import { createOrganisation } from '../../lib/organisation/service';
import { ServicesProvider, type Services } from '../../lib/services';
import { ME_KEY } from '../../lib/session';
import type { SyncController } from '../../lib/sync/controller';
import { WorkspaceProvider } from '../../lib/workspace/provider';
import { createWorkspace, type Workspace } from '../../lib/workspace/workspace';

export const ME = { id: 'u1', name: 'Ana' };

const open: Workspace[] = [];

/** Closes every workspace the tests opened; for `afterEach`. */
export async function closeWorkspaces(): Promise<void> {
  for (const workspace of open.splice(0)) await workspace.close().catch(() => undefined);
}

export interface ProjectSetup {
  role?: CollabRole;
  api?: Partial<ApiClient>;
  /** Replaces the workspace's sync controller as the screens see it. */
  sync?: SyncController;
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
  if (sync) Object.assign(workspace, { sync });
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
  return { workspace, projectId, wrapper, collab: collabOf(workspace) as CollabService };
}
