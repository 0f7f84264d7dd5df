import { useT } from '@ombrail/i18n/react';
import type { ProjectRecord } from '@ombrail/storage';
import { Alert, Button, Modal, SearchField } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { startTransition, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { ConnectivityBanner } from '../../components/ConnectivityBanner';
import { LogoutDialog } from '../../components/LogoutDialog';
import { NotificationBell } from '../../components/NotificationBell';
import { afterPaint } from '../../lib/browser';
import { FormAlert, useFormErrors } from '../../lib/errors';
import { isOfflineUser, useLogout, useUser } from '../../lib/session';
import { isLibraryView, useStart, VIEW_KEY, type LibraryView, type ShelvesAhead } from '../../lib/start';
import { usePageTitle } from '../../lib/title';
import { useProjects, useWritingToday } from '../../lib/hooks';
import { useWorkspace } from '../../lib/workspace';
import { ActionMenu } from './ActionMenu';
import { EmailNotices } from './EmailNotices';
import { LibraryStats } from './LibraryStats';
import { useRouteLink } from './links';
import { entryPath, resumeCandidate, summarize, type ProjectAction } from './model';
import { keepPictureOncePainted, LibraryHeadActions, LibraryLayout, SUB_LINE } from './LibraryFrame';
import { LibraryShelves } from './Shelves';

type Notice = { tone: 'success' | 'danger'; text: string };

/** The account's choice of grid or list, kept in its own database. */
function useLibraryView(ahead: ShelvesAhead | null): [LibraryView, (view: LibraryView) => void] {
  const workspace = useWorkspace();
  const first = ahead?.view ?? 'grid';
  const [view, setView] = useState<LibraryView>(first);
  // A choice made while the stored one is still on its way is the one that stays.
  const chosen = useRef(false);
  useEffect(() => {
    let alive = true;
    chosen.current = false;
    setView(first);
    workspace.storage.getSetting(VIEW_KEY).then(
      (stored) => {
        if (alive && !chosen.current && isLibraryView(stored)) setView(stored);
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [workspace]);
  const choose = useCallback(
    (next: LibraryView) => {
      chosen.current = true;
      setView(next);
      // The view changes either way; only remembering it for the next start failed.
      workspace.storage.setSetting(VIEW_KEY, next).catch(() => undefined);
    },
    [workspace],
  );
  return [view, choose];
}

/**
 * The search box keeps its own text: a keystroke draws the box alone. The
 * page follows with the shelves once that frame is painted, in a render that
 * yields to the next key, so filtering never holds back the typed letter.
 */
function LibrarySearch({ onSearch }: { onSearch: (query: string) => void }) {
  const t = useT();
  const [value, setValue] = useState('');
  const change = (next: string) => {
    setValue(next);
    afterPaint(() => startTransition(() => onSearch(next)));
  };
  return <SearchField id="library-search" size="sm" kbd={null} placeholder={t('library.searchPlaceholder')} value={value} onChange={change} />;
}

export function LibraryPage({ emailVerified }: { emailVerified?: '1' | '0' }) {
  const t = useT();
  usePageTitle(t('library.title'));
  const router = useRouter();
  const workspace = useWorkspace();
  // The first mount after the start draws the view the frame drew until its own read answers.
  const early = useStart().shelves;
  const [ahead] = useState(() => early.forPage(workspace.userId));
  useEffect(() => early.pageMounted(), [early]);
  const { projects, reload } = useProjects();
  // The page's first showing after the start keeps the next start's picture
  // once its shelves are painted: arriving in place of the last start's
  // picture no frame was drawn, and a frame drawn may have given way to the
  // page before it kept one (its shelves still read, or its paint's task not
  // yet run).
  const [firstAfterStart] = useState(() => !early.pageHasMounted);
  const shelvesShown = projects !== undefined;
  useEffect(() => {
    if (!firstAfterStart || !shelvesShown) return undefined;
    return keepPictureOncePainted(workspace.userId, true);
  }, [firstAfterStart, shelvesShown, workspace.userId]);
  const today = useWritingToday();
  const link = useRouteLink();
  const logout = useLogout();
  const logoutErrors = useFormErrors(logout.error);
  // Opened offline after a restart, the system may well have a network.
  const unreachable = isOfflineUser(useUser());
  const [view, setView] = useLibraryView(ahead);
  const [query, setQuery] = useState('');
  const [notice, setNotice] = useState<Notice | null>(null);
  const [toTrash, setToTrash] = useState<ProjectRecord | null>(null);
  const [loggingOut, setLoggingOut] = useState(false);
  const running = useRef(false);

  const summary = useMemo(() => (projects ? summarize(projects) : undefined), [projects]);
  const resume = useMemo(() => (projects ? resumeCandidate(projects) : undefined), [projects]);
  const newProjectPath = summary?.count === 0 ? '/onboarding' : '/projects/new';
  const newProjectLink = useMemo(() => link(newProjectPath), [link, newProjectPath]);

  // One action at a time: a second one asked for meanwhile (a double click) is dropped.
  const run = async (call: () => Promise<unknown>, done: string) => {
    if (running.current) return;
    running.current = true;
    try {
      await call();
      await reload();
      setNotice({ tone: 'success', text: done });
    } catch {
      setNotice({ tone: 'danger', text: t('library.failed') });
    } finally {
      running.current = false;
    }
  };

  const onAction = (action: ProjectAction, p: ProjectRecord) => {
    const title = p.title;
    switch (action) {
      case 'open':
        void router.navigate({ to: entryPath(p) });
        return;
      case 'archive':
        return void run(() => workspace.setArchived(p.id, true), t('library.done.archived', { title }));
      case 'unarchive':
        return void run(() => workspace.setArchived(p.id, false), t('library.done.unarchived', { title }));
      case 'duplicate':
        return void run(
          () => workspace.duplicateProject(p.id, { title: t('library.copyTitle', { title }) }),
          t('library.done.duplicated', { title }),
        );
      case 'trash':
        setToTrash(p);
        return;
      case 'restore':
        return void run(() => workspace.restoreProject(p.id), t('library.done.restored', { title }));
    }
  };

  // The shelves skip the renders of a keystroke: they get one lasting callback.
  const latestAction = useRef(onAction);
  latestAction.current = onAction;
  const onShelfAction = useCallback((action: ProjectAction, p: ProjectRecord) => latestAction.current(action, p), []);

  const confirmTrash = () => {
    const p = toTrash;
    setToTrash(null);
    if (p) void run(() => workspace.trashProject(p.id), t('library.done.trashed', { title: p.title }));
  };

  const accountMenu = (
    <ActionMenu
      icon="user-round"
      label={t('library.account')}
      items={[
        { icon: 'user', label: t('app.home.account'), onSelect: () => void router.navigate({ to: '/settings/account' }) },
        { icon: 'shield', label: t('app.home.security'), onSelect: () => void router.navigate({ to: '/settings/security' }) },
        '-',
        { icon: 'log-out', label: t('app.home.logout'), onSelect: () => setLoggingOut(true) },
      ]}
    />
  );

  const focusSearch = () => document.getElementById('library-search')?.focus();

  return (
    <LibraryLayout
      banner={<ConnectivityBanner unreachable={unreachable} />}
      mobileTop={
        <div className="om-row">
          <Button variant="ghost" icon="search" aria-label={t('library.search')} onClick={focusSearch} />
          <Button as="a" variant="ghost" icon="plus" aria-label={t('library.newProject')} href={link('/projects/new').href} onClick={link('/projects/new').onClick} />
          <NotificationBell compact />
        </div>
      }
      sub={summary ? t('library.sub', { count: summary.count, words: summary.words }) : SUB_LINE}
      actions={
        <LibraryHeadActions
          search={<LibrarySearch onSearch={setQuery} />}
          bell={<NotificationBell />}
          newProject={newProjectLink}
          account={accountMenu}
        />
      }
      notices={
        <>
          <EmailNotices {...(emailVerified !== undefined ? { emailVerified } : {})} />
          <FormAlert {...(logoutErrors.message !== undefined ? { message: logoutErrors.message } : {})} />
          {notice && (
            <Alert tone={notice.tone} onClose={() => setNotice(null)}>
              {notice.text}
            </Alert>
          )}
          {projects !== undefined && <LibraryStats today={today} resume={resume} />}
        </>
      }
      shelves={
        <LibraryShelves
          projects={projects}
          summary={summary}
          query={query}
          onAction={onShelfAction}
          newProjectLink={newProjectLink}
          view={view}
          onView={setView}
        />
      }
    >
      <Modal
        open={toTrash !== null}
        title={t('library.confirmTrash.title', { title: toTrash?.title ?? '' })}
        onClose={() => setToTrash(null)}
        actions={
          <>
            <Button variant="ghost" onClick={() => setToTrash(null)}>
              {t('common.cancel')}
            </Button>
            <Button variant="danger" icon="trash-2" onClick={confirmTrash}>
              {t('library.actions.trash')}
            </Button>
          </>
        }
      >
        {t('library.confirmTrash.text')}
      </Modal>
      <LogoutDialog open={loggingOut} onClose={() => setLoggingOut(false)} logout={logout} />
    </LibraryLayout>
  );
}
