export { cx, formatNumber, initialsOf, pageList, type PageEntry } from './utils';
export {
  COVER_COLORS,
  COVER_TONES,
  coverColors,
  type CoverColors,
  type CoverTone,
  type LabelIndex,
  type Person,
  type PresenceColor,
  type Status,
  type SyncState,
} from './types';
export { ICONS, ICON_NAMES, type IconName } from './icons';
export { Icon, type IconProps } from './Icon';
export * from './base/actions';
export * from './base/brand';
export * from './base/display';
export * from './base/feedback';
export * from './base/navigation';
export { describedBy, useControllable } from './forms/state';
export * from './forms/fields';
export * from './forms/special';
export * from './forms/choices';
export { isPlainClick, navLink, type NavigationProps, type NavLinkAttributes } from './layout/nav';
export * from './layout/topbars';
export * from './layout/palette';
export * from './layout/charts';
export * from './layout/stats';
export * from './templates/auth';
export { richText } from './templates/rich';
export * from './layout/shell';
export * from './organize/binder';
export { MenuButton, type MenuButtonProps } from './organize/MenuButton';
