import { MobileTopBar, SettingsLayout, type SettingsSection } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { useMemo, type ReactNode } from 'react';
import { useHref, useRailNavigation, useSettingsNavigation, useTabNavigation, settingsSections } from '../../lib/navigation';
import { usePlatform } from '../../lib/platform';
import { useUser } from '../../lib/session';
import { usePageTitle } from '../../lib/title';

/**
 * The one frame of every settings page: the settings template bound to the
 * router, with this platform's sections, the rail and tabs of the signed-in
 * screens, and a back link home on narrow windows.
 */
export function SettingsFrame({ current, title, children }: { current: SettingsSection; title: string; children?: ReactNode }) {
  usePageTitle(title);
  const desktop = usePlatform().kind === 'desktop';
  const sections = useMemo(() => settingsSections(desktop).map(({ id }) => id as SettingsSection), [desktop]);
  const navigation = useSettingsNavigation(desktop);
  const rail = useRailNavigation();
  const tabs = useTabNavigation();
  const user = useUser();
  const router = useRouter();
  const href = useHref();
  const mobileTop = <MobileTopBar title={title} backHref={href('/')} onBack={() => void router.navigate({ to: '/' })} />;
  return (
    <SettingsLayout
      current={current}
      title={title}
      sections={sections}
      hrefFor={navigation.hrefFor}
      onNavigate={navigation.onNavigate}
      mobileTop={mobileTop}
      shell={{ ...rail, onTabNavigate: tabs.onNavigate, user: { name: user.name } }}
    >
      {children}
    </SettingsLayout>
  );
}
