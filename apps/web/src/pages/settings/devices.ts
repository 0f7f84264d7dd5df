import type { IconName } from '@ombrail/ui';

/** The icon of a device's platform, in the security and sync pages' device lists. */
export const PLATFORM_ICONS: Record<string, IconName> = {
  web: 'globe',
  windows: 'monitor',
  macos: 'laptop',
  linux: 'monitor',
  ios: 'smartphone',
  android: 'smartphone',
};
