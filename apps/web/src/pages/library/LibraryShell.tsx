import { AppShell } from '@ombrail/ui';
import type { ReactNode } from 'react';
import { useRailNavigation, useTabNavigation } from '../../lib/navigation';

/**
 * The library's screens in their root container (the shell's widths follow
 * it, not the window), with the rail and the tab bar leading where they say.
 */
export function LibraryShell({ banner, mobileTop, children }: { banner?: ReactNode; mobileTop: ReactNode; children: ReactNode }) {
  const rail = useRailNavigation();
  const tabs = useTabNavigation();
  return (
    <div className="om-root">
      <AppShell current="library" binder={false} sync="local" {...rail} onTabNavigate={tabs.onNavigate} banner={banner} mobileTop={mobileTop}>
        {children}
      </AppShell>
    </div>
  );
}
