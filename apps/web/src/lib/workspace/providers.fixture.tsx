// The providers a screen's hooks read through, around one workspace: what
// the hook tests mount.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import type { Workspace } from './workspace';
import { WorkspaceProvider } from './provider';

export function wrapperFor(workspace: Workspace) {
  return ({ children }: { children?: ReactNode }) => (
    <QueryClientProvider client={new QueryClient()}>
      <WorkspaceProvider userId={workspace.userId} workspace={workspace}>
        {children}
      </WorkspaceProvider>
    </QueryClientProvider>
  );
}
