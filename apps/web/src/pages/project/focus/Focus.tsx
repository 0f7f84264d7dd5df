// Focus mode: the scene alone, full screen, with the day's words and the
// work and break timer. Only the timer bar redraws with the clock; the text is
// drawn once per document.
import { isId, type BinderNodeData, type ProjectStructure, type TextMode } from '@ombrail/core';
import { SceneEditor, type SceneCounts } from '@ombrail/editor';
import '@ombrail/editor/editor.css';
import { useT } from '@ombrail/i18n/react';
import { FocusBar, SyncIndicator } from '@ombrail/ui';
import { useRouter } from '@tanstack/react-router';
import { memo, useCallback, useEffect, useRef, type CSSProperties } from 'react';
import type * as Y from 'yjs';
import { PendingScreen } from '../../../components/screens';
import { usePlatform } from '../../../lib/platform';
import { usePageTitle } from '../../../lib/title';
import { reportBackgroundError, type WritingPreferences } from '../../../lib/local';
import { usePreferences, useProject } from '../../../lib/hooks';
import { ModeNotice } from '../writing/EditorCollab';
import { chapterOf, inTrash, isTextNode } from '../../../project/frame/model';
import { ProjectNotFound } from '../../../project/frame/ProjectNotFound';
import { SaveFailedNotice } from '../../../project/frame/SaveFailedNotice';
import { pageLook, TextSkeleton } from '../writing/SceneWriter';
import { useTextInMode } from '../writing/useCollabText';
import { useDisplaySync } from '../../../project/frame/useDisplaySync';
import { useSceneWiring, type SceneWiringProps } from '../writing/useSceneWiring';
import { clock, usePomodoro } from './usePomodoro';
import { useSessionFigure, useWritingSession, type FiguresSource } from '../writing/useWritingSession';

const BOX: CSSProperties = { maxWidth: 640, margin: '0 auto', padding: '0 16px', width: '100%', boxSizing: 'border-box' };

/** `/p/$projectId/n/$nodeId/focus`. */
export function FocusPage({ projectId, nodeId }: { projectId: string; nodeId: string }) {
  // An address that cannot name a project or a node never reaches the store.
  if (!isId(projectId)) return <ProjectNotFound />;
  if (!isId(nodeId)) return <ProjectNotFound projectId={projectId} />;
  return <FocusGate projectId={projectId} nodeId={nodeId} />;
}

/** A text that focus mode can show: a scene or note with a text, outside the trash. */
function focusable(structure: ProjectStructure, node: BinderNodeData): boolean {
  return isTextNode(node) && node.docId !== null && !inTrash(structure, node.id);
}

function FocusGate({ projectId, nodeId }: { projectId: string; nodeId: string }) {
  const router = useRouter();
  const { structure } = useProject(projectId);
  const node = structure?.node(nodeId);
  const elsewhere = structure != null && node !== undefined && !focusable(structure, node);

  useEffect(() => {
    if (!elsewhere) return;
    void router.navigate({ to: '/p/$projectId/n/$nodeId', params: { projectId, nodeId }, replace: true });
  }, [router, elsewhere, projectId, nodeId]);

  if (structure === undefined) return <PendingScreen />;
  if (structure === null) return <ProjectNotFound />;
  if (node === undefined) return <ProjectNotFound projectId={projectId} />;
  if (elsewhere) return <PendingScreen />;
  return <FocusScreen key={node.docId} projectId={projectId} structure={structure} node={node} docId={node.docId!} />;
}

/**
 * Full screen on entering, left on leaving. In the desktop build it is the
 * window's own: the web view's full screen would take Escape, f and F as
 * "leave full screen" and the writer would lose those keys. In a browser the
 * whole page asks for it; where Escape cannot be kept from the browser (no
 * Keyboard Lock), the first Escape leaves full screen and the next one reaches
 * the page. A request refused for want of a gesture is made again at the
 * writer's first key or click.
 */
function useFullScreen(): void {
  const windowFullScreen = usePlatform().fullScreen;
  useEffect(() => {
    if (windowFullScreen) {
      // A refusal changes nothing visible: the screen already fills the window.
      windowFullScreen(true).catch(() => undefined);
      return () => {
        // The same: leaving full screen refused changes nothing the writer loses.
        windowFullScreen(false).catch(() => undefined);
      };
    }
    if (typeof document === 'undefined' || !document.fullscreenEnabled) return undefined;
    const root = document.documentElement;
    const keyboard = (navigator as Navigator & { keyboard?: { lock?: (keys: string[]) => Promise<void>; unlock?: () => void } }).keyboard;
    let left = false;
    let armed = false;

    const lock = () => {
      keyboard?.lock?.(['Escape']).then(
        () => {
          if (left) keyboard.unlock?.();
        },
        () => undefined,
      );
    };
    const request = (retry: boolean) => {
      root.requestFullscreen().then(
        () => {
          // Granted after the screen left: undone at once.
          if (left) void document.exitFullscreen().catch(() => undefined);
          else lock();
        },
        () => {
          if (retry && !left) arm();
        },
      );
    };
    const onGesture = (event: Event) => {
      if (event instanceof KeyboardEvent && event.key === 'Escape') return;
      disarm();
      if (!document.fullscreenElement) request(false);
    };
    const arm = () => {
      armed = true;
      window.addEventListener('keydown', onGesture, true);
      window.addEventListener('pointerdown', onGesture, true);
    };
    const disarm = () => {
      if (!armed) return;
      armed = false;
      window.removeEventListener('keydown', onGesture, true);
      window.removeEventListener('pointerdown', onGesture, true);
    };

    if (!document.fullscreenElement) request(true);
    else lock();
    return () => {
      left = true;
      disarm();
      keyboard?.unlock?.();
      // Already out of full screen: nothing to undo.
      if (document.fullscreenElement) void document.exitFullscreen().catch(() => undefined);
    };
  }, [windowFullScreen]);
}

/** Open menus and dialogs: an Escape pressed while one shows is theirs. */
const TAKES_ESCAPE = '.om-se-pop, [role="menu"], [role="listbox"], [role="dialog"], [aria-modal="true"]';

/**
 * Escape leaves focus mode, unless a menu or dialog was open when it was
 * pressed, something outside the text prevented its default, or a
 * composition is under way. The text itself prevents the default of every
 * Escape, so only what was open before the key tells a menu's Escape apart.
 */
function useEscapeLeaves(leave: () => void): void {
  const latest = useRef(leave);
  latest.current = leave;
  useEffect(() => {
    const taken = new WeakSet<Event>();
    const before = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && document.querySelector(TAKES_ESCAPE)) taken.add(event);
    };
    const after = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.isComposing || taken.has(event)) return;
      const inText = event.target instanceof Element && event.target.closest('.ProseMirror') !== null;
      if (event.defaultPrevented && !inText) return;
      latest.current();
    };
    window.addEventListener('keydown', before, true);
    window.addEventListener('keydown', after);
    return () => {
      window.removeEventListener('keydown', before, true);
      window.removeEventListener('keydown', after);
    };
  }, []);
}

interface FocusScreenProps {
  projectId: string;
  structure: ProjectStructure;
  node: BinderNodeData;
  docId: string;
}

function FocusScreen({ projectId, structure, node, docId }: FocusScreenProps) {
  const t = useT();
  const router = useRouter();
  const nodeId = node.id;
  const [prefs, updatePrefs] = usePreferences();
  const sync = useDisplaySync(projectId);
  const session = useWritingSession(projectId, nodeId, structure);
  const { writer } = useSceneWiring(projectId, structure, nodeId, docId, { onLocalEdit: session.onLocalEdit });
  const mode = writer.textMode;
  const doc = useTextInMode(projectId, docId, mode);

  usePageTitle(t('project.focus.pageTitle', { title: node.title || t('project.untitled.scene') }));
  useFullScreen();
  const leave = useCallback(() => {
    void router.navigate({ to: '/p/$projectId/n/$nodeId', params: { projectId, nodeId } });
  }, [router, projectId, nodeId]);
  useEscapeLeaves(leave);

  const setTypewriter = useCallback(
    (on: boolean) => void updatePrefs({ typewriter: on }).catch(reportBackgroundError),
    [updatePrefs],
  );

  const meta = structure.meta();
  const caption = [meta.title, chapterOf(structure, nodeId)?.title, node.title].filter((part) => part).join(' · ');

  return (
    <div className="om-root om-focus" style={{ minHeight: '100dvh' }}>
      <div className="om-focus-top">
        <span className="om-muted">{caption}</span>
        <SyncIndicator state={sync.display} detail={sync.detail} />
      </div>
      {sync.saveFailed && (
        <div style={BOX}>
          <SaveFailedNotice />
        </div>
      )}
      {mode !== null && mode !== 'direct' && (
        <div style={BOX}>
          <ModeNotice mode={mode} />
        </div>
      )}
      <div className="om-focus-scroll">
        {doc && mode !== null ? (
          <FocusText
            doc={doc}
            language={meta.language}
            title={node.title}
            prefs={prefs}
            onCounts={session.onCounts}
            entities={writer.entities}
            trackChanges={writer.trackChanges}
            author={writer.author}
            onMentions={writer.onMentions}
            onLocalEdit={writer.onLocalEdit}
            mode={mode}
          />
        ) : (
          <TextSkeleton line={18} box={{ ...BOX, marginTop: 48 }} />
        )}
      </div>
      <FocusTimer
        prefs={prefs}
        figures={session.figures}
        dailyGoal={prefs.dailyGoal ?? undefined}
        typewriter={prefs.typewriter}
        onTypewriterChange={setTypewriter}
        onExit={leave}
      />
    </div>
  );
}

/** Only what the text shows of the wiring: presence coming and going never redraws it. */
interface FocusTextProps extends Pick<SceneWiringProps, 'entities' | 'trackChanges' | 'author' | 'onMentions' | 'onLocalEdit'> {
  doc: Y.Doc;
  language: string;
  title: string;
  prefs: WritingPreferences;
  onCounts: (counts: SceneCounts) => void;
  /** The wiring's mode, once known. */
  mode: TextMode;
}

/** Drawn again only when the text's own settings change, never with the counts or the clock. */
const FocusText = memo(function FocusText(props: FocusTextProps) {
  const { prefs } = props;
  return (
    <SceneEditor
      doc={props.doc}
      language={props.language}
      scene={props.title}
      size="lg"
      {...pageLook(prefs)}
      typewriter={prefs.typewriter}
      dimNeighbours={prefs.dimNeighbours}
      autoFocus
      onCounts={props.onCounts}
      entities={props.entities}
      trackChanges={props.trackChanges}
      author={props.author}
      onMentions={props.onMentions}
      textMode={props.mode}
      onLocalEdit={props.onLocalEdit}
    />
  );
});

interface FocusTimerProps {
  prefs: WritingPreferences;
  /** The session's figures: the words written here follow the counts in the bar alone. */
  figures: FiguresSource;
  /** The preferences' daily goal, for a day whose figure has none. */
  dailyGoal: number | undefined;
  typewriter: boolean;
  onTypewriterChange: (on: boolean) => void;
  onExit: () => void;
}

/** The only part that redraws every second, and with the words the writer adds. */
function FocusTimer({ prefs, figures, dailyGoal, typewriter, onTypewriterChange, onExit }: FocusTimerProps) {
  const t = useT();
  const today = useSessionFigure(figures, (shown) => shown.today + shown.pending);
  const goal = useSessionFigure(figures, (shown) => shown.goal ?? dailyGoal ?? null);
  const pomodoro = usePomodoro(prefs.sessionMinutes, prefs.breakMinutes);
  const phase =
    pomodoro.phase === 'work'
      ? t('project.focus.phaseWork', { minutes: prefs.sessionMinutes })
      : t('project.focus.phaseBreak', { minutes: prefs.breakMinutes });
  return (
    <div className="om-focus-bar-wrap">
      <FocusBar
        today={today}
        goal={goal ?? undefined}
        minutes={clock(pomodoro.remaining)}
        running={pomodoro.running}
        onRunningChange={pomodoro.setRunning}
        typewriter={typewriter}
        onTypewriterChange={onTypewriterChange}
        onExit={onExit}
      />
      <div className="om-sr" role="status" aria-live="polite">
        {phase}
      </div>
    </div>
  );
}
