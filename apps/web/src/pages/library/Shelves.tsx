import { useFormat, useT } from '@ombrail/i18n/react';
import { Alert, Button, EmptyState, ProjectCard, Segmented, Skeleton, Tabs, Tooltip, type IconName, type MenuEntry } from '@ombrail/ui';
import type { ProjectRecord } from '@ombrail/storage';
import { memo, startTransition, useEffect, useMemo, useState } from 'react';
import { useWorkspace } from '../../lib/workspace';
import { ActionMenu } from './ActionMenu';
import { useRouteLink, type RouteLink } from './links';
import {
  collaboratorsOf,
  inTab,
  isCoverTone,
  isProjectType,
  isShared,
  LIBRARY_TABS,
  matchesQuery,
  projectPath,
  type LibrarySummary,
  type LibraryTab,
  type LibraryView,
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
}

/** Memoised: the page re-renders on every keystroke of its search box, the shelves only when the query they get changes. */
export const LibraryShelves = memo(function LibraryShelves({ projects, summary, query, onAction, newProjectLink, view, onView }: LibraryShelvesProps) {
  const t = useT();
  const [tab, setTab] = useState<LibraryTab>('all');
  const q = query.trim();
  const countOf = (id: LibraryTab) => {
    const n = summary?.counts[id];
    if (n === undefined) return undefined;
    return id === 'archived' || id === 'trash' ? (n === 0 ? undefined : n) : n;
  };
  const shown = useMemo(() => projects?.filter((p) => inTab(p, tab) && matchesQuery(p, q)), [projects, tab, q]);
  const tabName = t(`library.tabs.${tab}`);

  let body;
  if (projects === undefined || shown === undefined) {
    body = (
      <div className="om-lib-grid" aria-busy="true">
        <span className="om-sr" role="status">
          {t('common.loading')}
        </span>
        {[0, 1, 2].map((i) => (
          <Skeleton key={i} height={240} radius={8} />
        ))}
      </div>
    );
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
  } else if (shown.length === 0) {
    const empty = q === '' ? EMPTY[tab] : { icon: 'search' as const, title: 'library.empty.search', text: 'library.empty.searchText' };
    body = (
      <EmptyState icon={empty.icon} title={t(empty.title, { q })}>
        {t(empty.text)}
      </EmptyState>
    );
  } else {
    body = (
      <>
        {tab === 'trash' && <Alert tone="info">{t('library.trashInfo')}</Alert>}
        <ProjectShelf projects={shown} view={view} onAction={onAction} />
      </>
    );
  }

  return (
    <section>
      <div className="om-row" style={{ justifyContent: 'space-between', gap: 12, flexWrap: 'wrap' }}>
        <Tabs
          label={t('library.tabs.label')}
          value={tab}
          onChange={(id) => setTab(id as LibraryTab)}
          items={LIBRARY_TABS.map((id) => ({ id, label: t(`library.tabs.${id}`), count: countOf(id) }))}
        />
        <Segmented
          size="sm"
          label={t('library.view.label')}
          value={view}
          onChange={(id) => onView(id as LibraryView)}
          items={[
            { id: 'grid', icon: 'layout-grid', title: t('library.view.grid') },
            { id: 'list', icon: 'layout-list', title: t('library.view.list') },
          ]}
        />
      </div>
      <div role="tabpanel" aria-label={tabName}>
        <h2 className="om-sr">{tabName}</h2>
        {body}
      </div>
    </section>
  );
});

export interface ProjectShelfProps {
  projects: readonly ProjectRecord[];
  view: LibraryView;
  onAction: OnProjectAction;
}

/** Cards drawn in a list's first frame, about a screenful; the rest follow in a render that yields to input. */
export const FIRST_CARDS = 48;

function useStaged<T>(items: readonly T[]): readonly T[] {
  const [whole, setWhole] = useState<readonly T[] | null>(null);
  useEffect(() => {
    if (items.length > FIRST_CARDS) startTransition(() => setWhole(items));
  }, [items]);
  return whole === items || items.length <= FIRST_CARDS ? items : items.slice(0, FIRST_CARDS);
}

export function ProjectShelf({ projects: all, view, onAction }: ProjectShelfProps) {
  const projects = useStaged(all);
  const t = useT();
  const format = useFormat();
  const link = useRouteLink();
  const { userId } = useWorkspace();
  const entry = (action: ProjectAction, icon: IconName, p: ProjectRecord, danger = false): MenuEntry => ({
    icon,
    label: t(`library.actions.${action}`),
    onSelect: () => onAction(action, p),
    ...(danger ? { danger } : {}),
  });
  const itemsOf = (p: ProjectRecord): MenuEntry[] => {
    if (isShared(p)) return [entry('open', 'folder-open', p), entry('duplicate', 'copy', p)];
    if (p.trashedAt !== null) return [entry('restore', 'undo-2', p)];
    return [
      entry('open', 'folder-open', p),
      p.archived ? entry('unarchive', 'undo-2', p) : entry('archive', 'archive', p),
      entry('duplicate', 'copy', p),
      '-',
      entry('trash', 'trash-2', p, true),
    ];
  };
  return (
    <div className={view === 'grid' ? 'om-lib-grid' : undefined} style={view === 'list' ? { display: 'flex', flexDirection: 'column', gap: 16 } : undefined}>
      {projects.map((p) => {
        const collaborators = collaboratorsOf(p, userId);
        return (
          <ProjectCard
            key={p.id}
            layout={view === 'grid' ? 'grid' : 'row'}
            statusDot={false}
            p={{
              id: p.id,
              title: p.title,
              kind: t(`library.types.${isProjectType(p.type) ? p.type : 'blank'}`),
              words: p.words,
              ...(p.wordGoal !== null ? { goal: p.wordGoal } : {}),
              updated: format.relative(p.updatedAt),
              tone: isCoverTone(p.coverTone) ? p.coverTone : 'blue',
              status: 'Brouillon',
              sync: 'local',
              shared: collaborators.length,
            }}
            href={link(projectPath(p)).href}
            onOpen={() => onAction('open', p)}
            collaborators={collaborators}
            actions={<ActionMenu label={t('library.actions.menu', { title: p.title })} items={itemsOf(p)} />}
          />
        );
      })}
    </div>
  );
}
