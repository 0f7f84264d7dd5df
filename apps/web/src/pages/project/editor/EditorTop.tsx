import { useT } from '@ombrail/i18n/react';
import { Button, EditorStatusBar, IconButton, MenuButton, MobileTopBar, ProjectTopBar, SyncIndicator, type BreadcrumbItem, type MenuEntry, type Person, type SyncState } from '@ombrail/ui';
import { useMemo } from 'react';
import { NotificationBell } from '../../../components/NotificationBell';
import { useMediaQuery } from '../../../lib/browser';
import { CommentsButton } from '../comments/CommentsPane';
import { TypingNote } from '../writing/EditorCollab';
import { useSessionFigure, type FiguresSource } from '../writing/useWritingSession';

export interface EditorTopOptions {
  crumbs: readonly BreadcrumbItem[];
  onCrumbNavigate: (href: string) => void;
  sync: SyncState;
  syncDetail: string | undefined;
  people: Person[];
  typing: string[];
  binderOpen: boolean;
  onToggleBinder: () => void;
  /** The inspector shows in a sheet (a narrow window) and there is one. */
  inspectorButton: boolean;
  /** Stable: opens the inspector's sheet. */
  openInspector: () => void;
  /** The open node is a text outside the trash: comments and focus mode are offered. */
  writing: boolean;
  openComments: number;
  showComments: () => void;
  go: (path: string) => void;
  focusAddress: string;
  onShare: () => void;
  moreItems: MenuEntry[];
}

/**
 * The project's top bar over the editor, the same element while nothing it
 * shows changes: a count report leaves it alone.
 */
export function useEditorTop(o: EditorTopOptions) {
  const t = useT();
  const { crumbs, onCrumbNavigate, sync, syncDetail, people, typing, binderOpen, onToggleBinder, inspectorButton, openInspector, writing, openComments, showComments, go, focusAddress, onShare, moreItems } = o;
  return useMemo(
    () => (
      <ProjectTopBar
        crumbs={crumbs}
        sync={sync}
        syncDetail={syncDetail}
        people={people}
        binderOpen={binderOpen}
        onToggleBinder={onToggleBinder}
        onCrumbNavigate={onCrumbNavigate}
        actions={
          <>
            {inspectorButton && <IconButton icon="sliders-horizontal" size="sm" label={t('project.editor.inspector')} onClick={() => openInspector()} />}
            {writing && <CommentsButton open={openComments} onClick={() => showComments()} />}
            {writing && <IconButton icon="maximize-2" size="sm" label={t('project.editor.focus')} onClick={() => go(focusAddress)} />}
            <TypingNote names={typing} />
            <NotificationBell />
            <Button variant="secondary" size="sm" icon="user-plus" className="om-hide-md" onClick={onShare}>
              {t('share.action')}
            </Button>
            {moreItems.length > 0 && <MenuButton icon="more-vertical" label={t('project.editor.more')} items={moreItems} align="end" size="sm" />}
          </>
        }
      />
    ),
    [crumbs, onCrumbNavigate, sync, syncDetail, people, typing, binderOpen, onToggleBinder, inspectorButton, openInspector, writing, openComments, showComments, go, focusAddress, onShare, moreItems, t],
  );
}

export interface EditorMobileTopProps {
  title: string;
  /** The chapter's title, under the title. */
  chapter: string | undefined;
  /** The open text's figures (its words follow the title); null for a container. */
  figures: FiguresSource | null;
  backHref: string;
  onBack: () => void;
  sync: SyncState;
  syncDetail: string | undefined;
  onBinder: () => void;
  /** Null: no inspector for this node. */
  onInspector: (() => void) | null;
  moreItems: MenuEntry[];
}

/** The widths where the phone-sized top bar shows (the shell hides it from 768 px on). */
const PHONE = '(max-width: 767.98px)';

/**
 * The top bar of a phone-sized window. Its words follow the counts while it
 * shows: a count report redraws the title alone, never the buttons beside
 * it. Drawn hidden in a wider window, it reads the words when it is drawn
 * for another reason and is not drawn again at each report.
 */
export function EditorMobileTop({ title, chapter, figures, backHref, onBack, sync, syncDetail, onBinder, onInspector, moreItems }: EditorMobileTopProps) {
  const t = useT();
  const phone = useMediaQuery(PHONE);
  const source = useMemo(() => (!figures ? NO_FIGURES : phone ? figures : { get: figures.get, subscribe: NO_FIGURES.subscribe }), [figures, phone]);
  const words = useSessionFigure(source, (shown) => (figures ? shown.counts.scene : -1));
  const sub = [chapter, words >= 0 ? t('common.words', { n: words }) : undefined].filter(Boolean).join(' · ') || undefined;
  const actions = useMemo(
    () => (
      <>
        <SyncIndicator state={sync} detail={syncDetail} compact />
        <NotificationBell compact />
        <IconButton icon="list-tree" label={t('project.editor.binder')} onClick={onBinder} />
        {onInspector && <IconButton icon="sliders-horizontal" label={t('project.editor.inspector')} onClick={onInspector} />}
        {moreItems.length > 0 && <MenuButton icon="more-vertical" label={t('project.editor.more')} items={moreItems} align="end" size="md" />}
      </>
    ),
    [sync, syncDetail, onBinder, onInspector, moreItems, t],
  );
  return <MobileTopBar title={title} sub={sub} backHref={backHref} onBack={onBack} actions={actions} />;
}

const NO_FIGURES: FiguresSource = {
  get: () => ({ counts: { scene: 0, selection: 0 }, pending: 0, today: 0, goal: null }),
  subscribe: () => () => undefined,
};

export interface EditorStatusProps {
  figures: FiguresSource;
  /** The structure's manuscript total. */
  manuscriptWords: number;
  /** The scene's words as the structure holds them, for a scene in the manuscript; else null. */
  storedWords: number | null;
  /** The preferences' daily goal, for a day whose figure has none. */
  dailyGoal: number | undefined;
  sync: SyncState;
}

/**
 * The status bar under the text, drawn again at each count report on its
 * own. The structure receives a scene's words at rest; the book total
 * follows the typing.
 */
export function EditorStatus({ figures, manuscriptWords, storedWords, dailyGoal, sync }: EditorStatusProps) {
  const scene = useSessionFigure(figures, (shown) => shown.counts.scene);
  const selection = useSessionFigure(figures, (shown) => shown.counts.selection);
  const today = useSessionFigure(figures, (shown) => shown.today + shown.pending);
  const goal = useSessionFigure(figures, (shown) => shown.goal ?? dailyGoal ?? null);
  return (
    <EditorStatusBar
      wordsScene={scene}
      selection={selection}
      wordsTotal={manuscriptWords + (storedWords !== null ? scene - storedWords : 0)}
      today={today}
      goal={goal ?? undefined}
      sync={sync}
    />
  );
}
