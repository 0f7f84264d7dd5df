import { useT } from '@ombrail/i18n/react';
import type { ReactNode } from 'react';
import { Icon } from '../../Icon';
import type { IconName } from '../../icons';
import { AppShell, type AppShellProps } from '../../layout/shell';
import { navLink, type NavigationProps } from '../../layout/nav';
import { MobileTopBar } from '../../layout/topbars';

export type SettingsSection = 'account' | 'prefs' | 'sync' | 'security' | 'notif' | 'data' | 'desktop';

/** Every settings section with its icon, in the order the side list shows them. */
export const SETTINGS_SECTIONS: readonly { id: SettingsSection; icon: IconName }[] = [
  { id: 'account', icon: 'user' },
  { id: 'prefs', icon: 'type' },
  { id: 'sync', icon: 'refresh-cw' },
  { id: 'security', icon: 'shield' },
  { id: 'notif', icon: 'bell' },
  { id: 'data', icon: 'download' },
  { id: 'desktop', icon: 'monitor' },
];

/** The sections a web page offers when its caller names none: the desktop's only where it runs. */
const WEB_SECTIONS: readonly SettingsSection[] = SETTINGS_SECTIONS.map((section) => section.id).filter((id) => id !== 'desktop');

/** The offered sections in the side list's fixed order, whatever order the caller gave. */
export function offeredSections(sections: readonly SettingsSection[] = WEB_SECTIONS): (typeof SETTINGS_SECTIONS)[number][] {
  return SETTINGS_SECTIONS.filter((section) => sections.includes(section.id));
}

/** The application shell's props that the settings template leaves to its caller. */
export type SettingsShellProps = Omit<AppShellProps, 'children' | 'current' | 'binder' | 'tab' | 'mobileTop'>;

export interface SettingsLayoutProps extends NavigationProps<SettingsSection> {
  current: SettingsSection;
  /** The section's title, already translated. */
  title: string;
  sections?: readonly SettingsSection[];
  mobileTop?: ReactNode;
  shell?: SettingsShellProps;
  children?: ReactNode;
}

/** Every settings page: the shell, the list of sections on the side and the current section's body. */
export function SettingsLayout({ current, title, sections, mobileTop, shell, hrefFor, onNavigate, children }: SettingsLayoutProps) {
  const t = useT();
  const links = { hrefFor, onNavigate };
  return (
    <div className="om-root">
      <AppShell {...shell} current="settings" binder={false} tab="more" mobileTop={mobileTop ?? <MobileTopBar title={title} />}>
        <div className="om-wrap">
          <div className="om-settings">
            <nav className="om-settings-nav" aria-label={t('ui.settingsLayout.label')}>
              <h2 className="om-h4">{t('ui.settingsLayout.title')}</h2>
              {offeredSections(sections).map(({ id, icon }) => (
                <a key={id} className="om-side-item" {...navLink(id, links, current)}>
                  <Icon name={icon} size={18} />
                  {t(`ui.settingsLayout.sections.${id}`)}
                </a>
              ))}
            </nav>
            <div className="om-settings-body">
              <h1 className="om-settings-title">{title}</h1>
              {children}
            </div>
          </div>
        </div>
      </AppShell>
    </div>
  );
}
