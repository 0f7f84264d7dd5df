// The library's layout, and the frame it shows while its page and the
// workspace load. Both are in the first bundle: a signed-in start draws the
// frame from its first frame on, before any server answer, and its shelves as
// soon as the local store opened ahead has listed the projects.
import { useT } from '@ombrail/i18n/react';
import { Button, MenuButton, NotificationBell as BellButton, PageHead, SearchField, Tooltip } from '@ombrail/ui';
import { useSearch } from '@tanstack/react-router';
import { useEffect, useMemo, useReducer, type ReactNode } from 'react';
import { ConnectivityBanner } from '../../components/ConnectivityBanner';
import { afterPaint } from '../../lib/browser';
import type { RouteLink } from '../../lib/navigation';
import { keepFrame } from '../../lib/last-frame';
import { isOfflineUser, readLastUser, useUser } from '../../lib/session';
import { useStart, type EarlyShelves, type ShelvesAhead } from '../../lib/start';
import { EmailNotices } from './EmailNotices';
import { LibraryShell } from './LibraryShell';
import { useRouteLink } from './links';
import { LibraryStats } from './LibraryStats';
import { resumeCandidate, summarize } from './model';
import { LibraryShelves } from './Shelves';
import { ShelvesLayout, ShelvesLoading } from './ShelvesLayout';

export interface LibraryLayoutProps {
  banner: ReactNode;
  mobileTop: ReactNode;
  sub?: string | undefined;
  actions: ReactNode;
  /** Between the heading and the shelves: notices, the day's figures. */
  notices: ReactNode;
  shelves: ReactNode;
  /** Nothing in the page column to act on yet: it is told as loading, and kept from the keyboard and the pointer. */
  busy?: boolean;
  /** Dialogs, outside the page column. */
  children?: ReactNode;
}

/** The library page's layout: one for the page and its frame, so that the page arriving moves nothing. */
export function LibraryLayout({ banner, mobileTop, sub, actions, notices, shelves, busy = false, children }: LibraryLayoutProps) {
  const t = useT();
  return (
    <LibraryShell banner={banner} mobileTop={mobileTop}>
      {busy && (
        <span className="om-sr" role="status">
          {t('common.loading')}
        </span>
      )}
      <div className="om-wrap" {...(busy ? { inert: true, 'aria-hidden': true } : {})}>
        <PageHead title={t('library.title')} {...(sub !== undefined ? { sub } : {})} actions={actions} />
        {notices}
        {shelves}
      </div>
      {children}
    </LibraryShell>
  );
}

const nothing = () => undefined;

/** The line under the heading before the projects are counted: kept, so that their count moves nothing. */
export const SUB_LINE = '\u00a0';

/** The bell as the page draws it (components/NotificationBell), its count not yet read. */
function FrameBell({ size }: { size: 'sm' | 'md' }) {
  return (
    <div className="om-bell-wrap">
      <BellButton size={size} />
    </div>
  );
}

export interface LibraryHeadActionsProps {
  search: ReactNode;
  bell: ReactNode;
  /** The new-project link's address and click; none while nothing can be followed. */
  newProject?: RouteLink | undefined;
  account: ReactNode;
}

/** The page head's actions in their order, the page and its frame each giving the live or idle parts. */
export function LibraryHeadActions({ search, bell, newProject, account }: LibraryHeadActionsProps) {
  const t = useT();
  return (
    <>
      {search}
      <span className="om-hide-sm">{bell}</span>
      <span className="om-hide-sm">
        <Tooltip label={t('library.soon')}>
          <Button variant="secondary" icon="upload" disabled>
            {t('library.import')}
          </Button>
        </Tooltip>
      </span>
      <Button as="a" icon="plus" {...(newProject ?? {})}>
        {t('library.newProject')}
      </Button>
      {account}
    </>
  );
}

/** The page head's actions as the page draws them, none of them working yet. */
function FrameActions() {
  const t = useT();
  return (
    <LibraryHeadActions
      search={<SearchField size="sm" kbd={null} placeholder={t('library.searchPlaceholder')} value="" disabled />}
      bell={<FrameBell size="sm" />}
      account={
        <span style={{ display: 'inline-flex' }}>
          <MenuButton icon="user-round" label={t('library.account')} items={[]} align="end" />
        </span>
      }
    />
  );
}

/**
 * Keeps what the page shows, once painted and in a task of its own, as the
 * picture the next start of `userId` shows first (when `keeps`, and while
 * that account is the device's last); `painted` runs right after the paint.
 * Returns what stops it: a later drawing in its place is not this one.
 */
export function keepPictureOncePainted(userId: string, keeps: boolean, painted?: () => void): () => void {
  let mounted = true;
  afterPaint(() => {
    painted?.();
    setTimeout(() => {
      const root = document.getElementById('root');
      if (mounted && keeps && root && readLastUser()?.id === userId) keepFrame(root, userId, '.om-pcard');
    }, 0);
  });
  return () => {
    mounted = false;
  };
}

/**
 * The shelves read ahead of the workspace once they are there (undefined
 * while read, or when none were read), and whether the read is still under way.
 */
function useShelvesAhead(early: EarlyShelves, userId: string): { shelves: ShelvesAhead | undefined; reading: boolean } {
  const read = early.read(userId);
  // The read keeps its answer: the frame only needs drawing again once it is there.
  const [, answered] = useReducer((count: number) => count + 1, 0);
  useEffect(() => {
    if (!read || read.value !== undefined) return undefined;
    let alive = true;
    void read.shelves.then(() => {
      if (alive) answered();
    });
    return () => {
      alive = false;
    };
  }, [read]);
  // The workspace opened while the page's module still loads (the frame is
  // drawn again meanwhile): the start's read, which the page's first drawing
  // takes too, keeps the shelves in place of a loading one.
  if (!read) return { shelves: early.forPage(userId) ?? undefined, reading: false };
  return { shelves: read.value ?? undefined, reading: read.value === undefined };
}

/**
 * The library while its page and the workspace load: the shell, the heading,
 * the notices about the account, and the shelves, with the writer's projects
 * once read from the local store (an empty shelf until then), in the page's
 * own layout. Nothing in it acts yet.
 */
export function LibraryFrame() {
  const t = useT();
  const user = useUser();
  const search = useSearch({ strict: false }) as { email_verified?: '1' | '0' };
  const unreachable = isOfflineUser(user);
  const early = useStart().shelves;
  const read = useShelvesAhead(early, user.id);
  const ahead = read.shelves;
  // Once its shelves are painted (or none are read ahead), the workspace's
  // code may load. Drawn with the writer's shelves, the frame becomes the
  // picture the next start shows first, before the page's code has run (a
  // loading shelf never replaces a picture that had them). The frame drawn
  // again once the workspace has opened shows the same read: it keeps the
  // picture still, so that the workspace opening between the frame's drawing
  // and its paint (a slow machine) does not leave the next start an older one.
  const settled = !read.reading;
  const keeps = ahead !== undefined;
  useEffect(() => {
    if (!settled) return undefined;
    // Kept after the mark: the workspace's code, which the mark lets load, is
    // asked for first and arrives while the picture is written.
    return keepPictureOncePainted(user.id, keeps, () => early.markDrawn());
  }, [early, settled, keeps, user.id]);
  const summary = useMemo(() => (ahead ? summarize(ahead.projects) : undefined), [ahead]);
  const newProjectLink = useRouteLink()(summary?.count === 0 ? '/onboarding' : '/projects/new');
  return (
    <LibraryLayout
      busy
      sub={summary ? t('library.sub', { count: summary.count, words: summary.words }) : SUB_LINE}
      banner={<ConnectivityBanner unreachable={unreachable} />}
      mobileTop={
        <div className="om-row" inert aria-hidden>
          <Button variant="ghost" icon="search" aria-label={t('library.search')} disabled />
          <Button variant="ghost" icon="plus" aria-label={t('library.newProject')} disabled />
          <FrameBell size="md" />
        </div>
      }
      actions={<FrameActions />}
      notices={
        <>
          <EmailNotices {...(search.email_verified !== undefined ? { emailVerified: search.email_verified } : {})} />
          {ahead && <LibraryStats today={undefined} resume={resumeCandidate(ahead.projects)} scenes={false} />}
        </>
      }
      shelves={
        ahead ? (
          <LibraryShelves
            projects={ahead.projects}
            summary={summary}
            query=""
            onAction={nothing}
            newProjectLink={newProjectLink}
            view={ahead.view ?? 'grid'}
            onView={nothing}
            screenfulOnly
          />
        ) : (
          <ShelvesLayout tab="all" onTab={nothing} countOf={nothing} view="grid" onView={nothing}>
            <ShelvesLoading />
          </ShelvesLayout>
        )
      }
    />
  );
}
