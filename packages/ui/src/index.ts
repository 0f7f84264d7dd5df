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
export * from './base/floating';
export * from './base/keys';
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
export * from './templates/settings';
export { richText } from './templates/rich';
export { mentionParts, type MessagePart } from './writing/comments/mentions';
export type { Comment, CommentFilter, CommentItem, CommentReply, CommentThreadData } from './writing/comments/types';
export { CommentThread, type CommentThreadProps } from './writing/comments/CommentThread';
export { CommentsPanel, type CommentsPanelProps } from './writing/comments/CommentsPanel';
export type { ConflictVersion, DiffSegment, RevisionChange, Version } from './writing/versions/types';
export * from './writing/versions/VersionList';
export * from './writing/versions/DiffView';
export * from './writing/versions/ConflictCompare';
export * from './writing/versions/RevisionList';
export { BELL_MAX, NotificationBell, type NotificationBellProps } from './studio/collab/NotificationBell';
export * from './studio/collab/rows';
export * from './studio/account/rows';
export * from './studio/security/pickers';
export * from './studio/security/RecoveryPhrase';
export * from './layout/shell';
export * from './organize/binder';
export { MenuButton, type MenuButtonProps } from './organize/MenuButton';
export * from './organize/corkboard-moves';
export { Corkboard, chaptersOf, onActivate, type CorkboardProps } from './organize/Corkboard';
export { IndexCard, type CardProps, type IndexCardProps } from './organize/IndexCard';
export { Timeline, type TimelineProps } from './organize/Timeline';
export { InlineText, type InlineTextProps } from './organize/InlineText';
export { OutlineTable, type OutlineTableProps } from './organize/OutlineTable';
export { Outliner, type OutlinerProps } from './organize/Outliner';
export { Inspector, type InspectorProps } from './organize/Inspector';
export { parseDayTime, parseGoal } from './organize/inspector-text';
export * from './organize/entities';
export * from './organize/items';
export * from './organize/types';
export * from './writing/surface';
