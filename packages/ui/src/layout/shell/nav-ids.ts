import type { IconName } from '../../icons';

export type RailId = 'library' | 'write' | 'plan' | 'entities' | 'research' | 'scan' | 'stats' | 'export' | 'settings';
/** A rail entry, the account, or an entry the application adds (`notifications`, `activity`…). */
export type RailTarget = RailId | 'account' | (string & {});
export type TabId = 'library' | 'write' | 'plan' | 'scan' | 'more';

/** An entry the application adds to the rail; `label` is already translated. */
export interface RailItem {
  id: string;
  icon: IconName;
  label: string;
}

/** The rail's fixed entries in order; settings and the account come last, apart. */
export const RAIL_ENTRIES: readonly { id: Exclude<RailId, 'settings'>; icon: IconName }[] = [
  { id: 'library', icon: 'library' },
  { id: 'write', icon: 'feather' },
  { id: 'plan', icon: 'layout-grid' },
  { id: 'entities', icon: 'users' },
  { id: 'research', icon: 'book-marked' },
  { id: 'scan', icon: 'scan-line' },
  { id: 'stats', icon: 'chart-column' },
  { id: 'export', icon: 'file-down' },
];

export const TAB_ENTRIES: readonly { id: TabId; icon: IconName }[] = [
  { id: 'library', icon: 'library' },
  { id: 'write', icon: 'feather' },
  { id: 'plan', icon: 'layout-grid' },
  { id: 'scan', icon: 'scan-line' },
  { id: 'more', icon: 'more-horizontal' },
];

export const isTabId = (id: string): id is TabId => TAB_ENTRIES.some((entry) => entry.id === id);
