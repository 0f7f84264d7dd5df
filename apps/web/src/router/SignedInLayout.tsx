import { Outlet } from '@tanstack/react-router';
import { CommandPalette } from '../components/CommandPalette';
import { SyncToasts } from '../components/SyncToasts';
import { useUser } from '../lib/session';
import { WorkspaceProvider } from '../lib/workspace/provider';

/**
 * The frame of every signed-in page. The local workspace is keyed by the
 * account, so switching accounts builds a new one; the command palette keeps
 * the daily reminder running.
 */
export function SignedInLayout() {
  const user = useUser();
  return (
    <WorkspaceProvider key={user.id} userId={user.id}>
      {/* Full height, so each screen's shell scrolls its own content and never the page. */}
      <div data-account={user.id} style={{ height: '100%' }}>
        <Outlet />
        <CommandPalette />
      </div>
      <SyncToasts />
    </WorkspaceProvider>
  );
}
