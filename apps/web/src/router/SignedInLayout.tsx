import { Outlet, useRouterState } from '@tanstack/react-router';
import { CommandPalette } from '../project/palette/CommandPalette';
import { SyncToasts } from '../components/SyncToasts';
import { useUser } from '../lib/session';
import { WorkspaceProvider } from '../lib/workspace';

/**
 * The frame of every signed-in page. The local workspace is keyed by the
 * account, so switching accounts builds a new one; while it opens, the page's
 * own frame shows when its route has one (the library's). The command
 * palette keeps the daily reminder running.
 */
export function SignedInLayout() {
  const user = useUser();
  const Frame = useRouterState({ select: (state) => state.matches.at(-1)?.staticData.frame });
  return (
    <WorkspaceProvider
      key={user.id}
      userId={user.id}
      opening={
        Frame && (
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
