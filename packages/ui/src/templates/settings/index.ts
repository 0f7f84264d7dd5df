export { SETTINGS_SECTIONS, SettingsLayout, offeredSections, type SettingsLayoutProps, type SettingsSection, type SettingsShellProps } from './SettingsLayout';
