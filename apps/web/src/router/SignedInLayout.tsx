import { Outlet } from '@tanstack/react-router';
import { ReminderScheduler } from '../components/Reminder';
import { SyncToasts } from '../components/SyncToasts';
import { useUser } from '../lib/session';
import { WorkspaceProvider } from '../lib/local/provider';

/**
 * The frame of every signed-in page. The local workspace is keyed by the
 * account, so switching accounts builds a new one; the reminder scheduler
 * stands where the command palette, which takes it over, will stand.
 */
export function SignedInLayout() {
  const user = useUser();
  return (
    <WorkspaceProvider key={user.id} userId={user.id}>
      {/* The window's full height, so a screen's shell fills it and only its content scrolls. */}
      <div data-account={user.id} style={{ height: '100%' }}>
        <Outlet />
        <ReminderScheduler />
      </div>
      <SyncToasts />
    </WorkspaceProvider>
  );
}
