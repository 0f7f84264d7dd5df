// `/notifications`: the bell's panel as a page, where a small screen has no
// room for the panel under the bell.
import { useT } from '@ombrail/i18n/react';
import { AppShell, MobileTopBar } from '@ombrail/ui';
import { useRailNavigation, useTabNavigation } from '../../lib/navigation';
import { usePageTitle } from '../../lib/title';
import { NotificationsPanel } from '../../components/notifications/NotificationsPanel';

export function NotificationsPage() {
  const t = useT();
  const rail = useRailNavigation();
  const tabs = useTabNavigation();
  usePageTitle(t('notifications.title'));
  return (
    <div className="om-root">
      <AppShell current="notifications" binder={false} {...rail} onTabNavigate={tabs.onNavigate} mobileTop={<MobileTopBar title={t('notifications.title')} back={false} />}>
        <div className="om-wrap">
          <div style={{ maxWidth: 720, width: '100%' }}>
            <NotificationsPanel level={1} />
          </div>
        </div>
      </AppShell>
    </div>
  );
}
