import { Outlet, useRouterState } from '@tanstack/react-router';
import { CommandPalette } from '../project/palette/CommandPalette';
import { SyncToasts } from '../components/SyncToasts';
import { useFrameDue } from '../lib/last-frame';
import { readLastUser, useUser } from '../lib/session';
import { WorkspaceProvider } from '../lib/workspace';

/**
 * The frame of every signed-in page. The local workspace is keyed by the
 * account, so switching accounts builds a new one; while it opens, the page's
 * own frame shows when its route has one (the library's), unless the last
 * start's picture of it still does. The command palette keeps the daily
 * reminder running.
 */
export function SignedInLayout() {
  const user = useUser();
  const Frame = useRouterState({ select: (state) => state.matches.at(-1)?.staticData.frame });
  // The picture is the device's last account's: another account draws its frame.
  const frameDue = useFrameDue(() => readLastUser()?.id === user.id);
  return (
    <WorkspaceProvider
      key={user.id}
      userId={user.id}
      opening={
        Frame &&
        frameDue && (
          <div className="om-frame" data-account={user.id}>
            <Frame />
          </div>
        )
      }
    >
      <div className="om-frame" data-account={user.id}>
        <Outlet />
        <CommandPalette />
      </div>
      <SyncToasts />
    </WorkspaceProvider>
  );
}
