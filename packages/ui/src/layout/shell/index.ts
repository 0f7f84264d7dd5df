export { AppShell, type AppShellProps } from './AppShell';
export { PageHead, type PageHeadProps } from './PageHead';
export { Rail, type RailProps } from './Rail';
export { TabBar, type TabBarProps } from './TabBar';
export type { RailId, RailItem, RailTarget, TabId } from './nav-ids';
