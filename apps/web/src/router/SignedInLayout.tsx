import { Outlet } from '@tanstack/react-router';
import { CommandPalette } from '../components/CommandPalette';
import { SyncToasts } from '../components/SyncToasts';
import { useUser } from '../lib/session';
import { WorkspaceProvider } from '../lib/local/provider';

/**
 * The frame of every signed-in page. The local workspace is keyed by the
 * account, so switching accounts builds a new one; the command palette keeps
 * the daily reminder running.
 */
export function SignedInLayout() {
  const user = useUser();
  return (
    <WorkspaceProvider key={user.id} userId={user.id}>
      <div className="om-frame" data-account={user.id}>
        <Outlet />
        <CommandPalette />
      </div>
      <SyncToasts />
    </WorkspaceProvider>
  );
}
