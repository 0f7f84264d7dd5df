import { useRelativeTimes, useT } from '@ombrail/i18n/react';
import { Alert, Button, EmptyState, ProjectCard, Tooltip, type IconName, type MenuEntry } from '@ombrail/ui';
import type { ProjectType } from '@ombrail/core';
import type { ProjectRecord } from '@ombrail/storage';
import { memo, startTransition, useEffect, useMemo, useRef, useState } from 'react';
import { useUser } from '../../lib/session';
import type { LibraryView } from '../../lib/start';
import { ActionMenu } from './ActionMenu';
import { useRouteLink, type RouteLink } from './links';
import { ShelvesLayout, ShelvesLoading } from './ShelvesLayout';
import {
  collaboratorsOf,
  inTab,
  isCoverTone,
  isProjectType,
  isShared,
  matchesQuery,
  PROJECT_ACTIONS,
  PROJECT_TYPES,
  sameRecord,
  entryPath,
  type LibrarySummary,
  type LibraryTab,
  type ProjectAction,
} from './model';

export type OnProjectAction = (action: ProjectAction, project: ProjectRecord) => void;

const EMPTY: Record<LibraryTab, { icon: IconName; title: string; text: string }> = {
  all: { icon: 'feather', title: 'library.empty.mine', text: 'library.empty.mineText' },
  mine: { icon: 'feather', title: 'library.empty.mine', text: 'library.empty.mineText' },
  shared: { icon: 'users', title: 'library.empty.shared', text: 'library.empty.sharedText' },
  archived: { icon: 'archive', title: 'library.empty.archived', text: 'library.empty.archivedText' },
  trash: { icon: 'trash-2', title: 'library.empty.trash', text: 'library.trashInfo' },
};

export interface LibraryShelvesProps {
  projects: ProjectRecord[] | undefined;
  summary: LibrarySummary | undefined;
  query: string;
  onAction: OnProjectAction;
  newProjectLink: RouteLink;
  view: LibraryView;
  onView: (view: LibraryView) => void;
  /** The frame drawn while the page loads: a screenful of cards, nothing below (nothing in it acts, and the page soon takes its place). */
  screenfulOnly?: boolean;
}

/** Memoised: the page re-renders on every keystroke of its search box, the shelves only when the query they get changes. */
export const LibraryShelves = memo(function LibraryShelves({ projects, summary, query, onAction, newProjectLink, view, onView, screenfulOnly = false }: LibraryShelvesProps) {
  const t = useT();
  const [tab, setTab] = useState<LibraryTab>('all');
  const q = query.trim();
  const countOf = (id: LibraryTab) => {
    const n = summary?.counts[id];
    if (n === undefined) return undefined;
    return id === 'archived' || id === 'trash' ? (n === 0 ? undefined : n) : n;
  };
  // The tab decides which cards are built; the search only which of them show.
  const inThisTab = useMemo(() => projects?.filter((p) => inTab(p, tab)), [projects, tab]);
  const shown = useMemo(() => (q === '' ? undefined : new Set(inThisTab?.filter((p) => matchesQuery(p, q)))), [inThisTab, q]);
  const shownCount = shown?.size ?? inThisTab?.length;

  let body;
  if (inThisTab === undefined || shownCount === undefined) {
    body = <ShelvesLoading />;
  } else if (summary?.count === 0 && (tab === 'all' || tab === 'mine') && q === '') {
    body = (
      <EmptyState
        icon="feather"
        title={t('library.empty.title')}
        action={
          <>
            <Button as="a" icon="plus" href={newProjectLink.href} onClick={newProjectLink.onClick}>
              {t('library.newProject')}
            </Button>
            <Tooltip label={t('library.soon')}>
              <Button variant="secondary" icon="upload" disabled>
                {t('library.empty.import')}
              </Button>
            </Tooltip>
          </>
        }
      >
        {t('library.empty.text')}
      </EmptyState>
    );
  } else {
    const empty = shownCount > 0 ? null : q === '' ? EMPTY[tab] : { icon: 'search' as const, title: 'library.empty.search', text: 'library.empty.searchText' };
    body = (
      <>
        {empty ? (
          <EmptyState icon={empty.icon} title={t(empty.title, { q })}>
            {t(empty.text)}
          </EmptyState>
        ) : (
          tab === 'trash' && <Alert tone="info">{t('library.trashInfo')}</Alert>
        )}
        {/* Kept while a search matches nothing, so that the next key does not build every card again. */}
        {inThisTab.length > 0 && <ProjectShelf key={tab} projects={inThisTab} view={view} onAction={onAction} screenfulOnly={screenfulOnly} {...(shown ? { shown } : {})} />}
      </>
    );
  }

  return (
    <ShelvesLayout tab={tab} onTab={setTab} countOf={countOf} view={view} onView={onView}>
      {body}
    </ShelvesLayout>
  );
});

export interface ProjectShelfProps {
  projects: readonly ProjectRecord[];
  view: LibraryView;
  onAction: OnProjectAction;
  /** The projects the search keeps; the others stay built but hidden, so a keystroke rebuilds no card. All when absent. */
  shown?: ReadonlySet<ProjectRecord>;
  /** Draws the first screenful only. */
  screenfulOnly?: boolean;
}

/**
 * About as many cards as the window can show at once, counted high: grid
 * columns at their narrowest (168 px and a 16 px gap) and grid cards shorter
 * than any is (300 px); list rows of at least 100 px.
 */
export function screenful(view: LibraryView, width = window.innerWidth, height = window.innerHeight): number {
  return view === 'grid' ? Math.ceil(width / 184) * Math.ceil(height / 300) : Math.ceil(height / 100);
}

/**
 * A long shelf's first display draws a screenful, then the rest a screenful
 * at a time, each in a task of its own that yields to input and lets the
 * page paint between them: no one task builds hundreds of cards. Only the
 * first display: a shelf once drawn in full stays so when its list changes,
 * or a writer scrolled down would lose their place. `grow` false keeps the
 * first screenful.
 */
function useFirstScreenful<T>(items: readonly T[], view: LibraryView, grow = true): readonly T[] {
  const [step] = useState(() => screenful(view));
  const [drawn, setDrawn] = useState(step);
  const whole = useRef(false);
  if (drawn >= items.length && grow) whole.current = true;
  useEffect(() => {
    if (whole.current || !grow) return undefined;
    const next = setTimeout(() => startTransition(() => setDrawn((count) => count + step)));
    return () => clearTimeout(next);
  }, [drawn, grow, step]);
  return whole.current ? items : items.slice(0, drawn);
}

/** The texts every card of a shelf shares, translated once for the list rather than per card. */
interface ShelfTexts {
  actions: Record<ProjectAction, string>;
  kinds: Record<ProjectType, string>;
}

function useShelfTexts(): ShelfTexts {
  const t = useT();
  return useMemo(
    () => ({
      actions: Object.fromEntries(PROJECT_ACTIONS.map((a) => [a, t(`library.actions.${a}`)])) as Record<ProjectAction, string>,
      kinds: Object.fromEntries(PROJECT_TYPES.map((type) => [type, t(`library.types.${type}`)])) as Record<ProjectType, string>,
    }),
    [t],
  );
}

export function ProjectShelf({ projects: all, view, onAction, shown, screenfulOnly = false }: ProjectShelfProps) {
  const projects = useFirstScreenful(all, view, !screenfulOnly);
  const texts = useShelfTexts();
  const link = useRouteLink();
  const userId = useUser().id;
  const layout = view === 'grid' ? 'grid' : 'row';
  // The drawn cards' times, read by one clock for the shelf (not one per card), one line each.
  const updated = useRelativeTimes(useMemo(() => projects.map((p) => p.updatedAt), [projects])).split('\n');
  return (
    <div className={view === 'grid' ? 'om-lib-shelf om-lib-grid' : 'om-lib-shelf'} style={view === 'list' ? { display: 'flex', flexDirection: 'column', gap: 16 } : undefined}>
      {projects.map((p, i) => (
        // The wrapper leaves the card to the grid; hiding it is all a search does to a card.
        <div key={p.id} style={shown === undefined || shown.has(p) ? CELL : HIDDEN}>
          <ShelfCard project={p} updated={updated[i]!} layout={layout} texts={texts} link={link} userId={userId} onAction={onAction} />
        </div>
      ))}
    </div>
  );
}

const CELL = { display: 'contents' } as const;
const HIDDEN = { display: 'none' } as const;

interface ShelfCardProps {
  project: ProjectRecord;
  /** When it was last changed, as a relative time. */
  updated: string;
  layout: 'grid' | 'row';
  texts: ShelfTexts;
  link: (path: string) => RouteLink;
  userId: string;
  onAction: OnProjectAction;
}

/**
 * Memoised: drawn again only when its project's record reads differently, the
 * layout or the language changes, or its time reads differently. A list read
 * again (after a sync) holds new records: the same values draw nothing again.
 */
const ShelfCard = memo(function ShelfCard({ project: p, updated, layout, texts, link, userId, onAction }: ShelfCardProps) {
  const t = useT();
  const collaborators = collaboratorsOf(p, userId);
  const entry = (action: ProjectAction, icon: IconName, danger = false): MenuEntry => ({
    icon,
    label: texts.actions[action],
    onSelect: () => onAction(action, p),
    ...(danger ? { danger } : {}),
  });
  const items: MenuEntry[] = isShared(p)
    ? [entry('open', 'folder-open'), entry('duplicate', 'copy')]
    : p.trashedAt !== null
      ? [entry('restore', 'undo-2')]
      : [
          entry('open', 'folder-open'),
          p.archived ? entry('unarchive', 'undo-2') : entry('archive', 'archive'),
          entry('duplicate', 'copy'),
          '-',
          entry('trash', 'trash-2', true),
        ];
  return (
    <ProjectCard
      layout={layout}
      statusDot={false}
      p={{
        id: p.id,
        title: p.title,
        kind: texts.kinds[isProjectType(p.type) ? p.type : 'blank'],
        words: p.words,
        ...(p.wordGoal !== null ? { goal: p.wordGoal } : {}),
        updated,
        tone: isCoverTone(p.coverTone) ? p.coverTone : 'blue',
        status: 'Brouillon',
        sync: 'local',
        shared: collaborators.length,
      }}
      href={link(entryPath(p)).href}
      onOpen={() => onAction('open', p)}
      collaborators={collaborators}
      actions={<ActionMenu label={t('library.actions.menu', { title: p.title })} items={items} />}
    />
  );
}, sameCard);

function sameCard(before: ShelfCardProps, after: ShelfCardProps): boolean {
  return (
    before.updated === after.updated &&
    before.layout === after.layout &&
    before.texts === after.texts &&
    before.link === after.link &&
    before.userId === after.userId &&
    before.onAction === after.onAction &&
    sameRecord(before.project, after.project)
  );
}
