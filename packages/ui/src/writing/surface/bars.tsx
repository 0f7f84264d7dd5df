import { useFormat, useT } from '@ombrail/i18n/react';
import { Button } from '../../base/actions';
import { GoalRing, Progress } from '../../base/display';
import { SyncIndicator } from '../../base/feedback';
import { Icon } from '../../Icon';
import type { SyncState } from '../../types';
import { cx } from '../../utils';
import { useControllable } from '../controllable';
import { parseClock } from './commands';

export interface EditorStatusBarProps {
  wordsScene?: number;
  wordsTotal?: number;
  today?: number;
  goal?: number;
  sync?: SyncState;
  selection?: number;
}

export function EditorStatusBar({ wordsScene = 0, wordsTotal = 0, today = 0, goal, sync = 'synced', selection }: EditorStatusBarProps) {
  const t = useT();
  const format = useFormat();
  return (
    <div className="om-statusbar">
      <span className="om-num">
        {t('common.words', { n: wordsScene })}
        {selection !== undefined && selection !== 0 && (
          <>
            {' · '}
            <strong>{format.number(selection)}</strong> {t('ui.editorStatusBar.selected', { n: selection })}
          </>
        )}
      </span>
      <span className="om-statusbar-sep" aria-hidden="true" />
      <span className="om-num om-hide-sm">{t('ui.editorStatusBar.book', { words: t('common.words', { n: wordsTotal }) })}</span>
      {goal !== undefined && goal !== 0 && (
        <span className="om-statusbar-goal">
          <GoalRing value={today} goal={goal} size={22} showText={false} />
          <span className="om-num">{t('ui.editorStatusBar.today', { value: format.number(today), goal: format.number(goal) })}</span>
        </span>
      )}
      <span className="om-grow" />
      <SyncIndicator state={sync} />
    </div>
  );
}

export interface FocusBarProps {
  today?: number;
  goal?: number;
  minutes?: string;
  running?: boolean;
  defaultRunning?: boolean;
  onRunningChange?: (running: boolean) => void;
  typewriter?: boolean;
  defaultTypewriter?: boolean;
  onTypewriterChange?: (on: boolean) => void;
  onExit?: () => void;
}

export function FocusBar({
  today = 0,
  goal,
  minutes = '25:00',
  running,
  defaultRunning = true,
  onRunningChange,
  typewriter,
  defaultTypewriter = true,
  onTypewriterChange,
  onExit,
}: FocusBarProps) {
  const t = useT();
  const format = useFormat();
  const [isRunning, setRunning] = useControllable(running, defaultRunning, onRunningChange);
  const [isTypewriter, setTypewriter] = useControllable(typewriter, defaultTypewriter, onTypewriterChange);
  return (
    <div className="om-focusbar om-inkzone" role="toolbar" aria-label={t('ui.focusBar.label')}>
      {goal !== undefined && goal !== 0 && (
        <>
          <GoalRing value={today} goal={goal} size={28} showText={false} />
          <span className="om-num">{`${format.number(today)} / ${format.number(goal)}`}</span>
          <span className="om-focusbar-sep" aria-hidden="true" />
        </>
      )}
      <Icon name="timer" size={16} />
      <span className="om-num">{minutes}</span>
      <button
        type="button"
        className="om-focus-btn"
        aria-label={isRunning ? t('ui.focusBar.pauseLabel') : t('ui.focusBar.resume')}
        onClick={() => setRunning(!isRunning)}
      >
        {isRunning ? t('ui.focusBar.pause') : t('ui.focusBar.resume')}
      </button>
      <span className="om-focusbar-sep om-focus-opt" aria-hidden="true" />
      <button type="button" className="om-focus-btn om-focus-opt" aria-pressed={isTypewriter} onClick={() => setTypewriter(!isTypewriter)}>
        <Icon name="align-left" size={16} />
        {t('ui.focusBar.typewriter')}
      </button>
      <button type="button" className="om-focus-btn" onClick={onExit}>
        <Icon name="minimize-2" size={16} />
        {t('ui.focusBar.exit')}
        <kbd className="om-kbd om-focus-opt">{t('ui.focusBar.escape')}</kbd>
      </button>
    </div>
  );
}

export interface PomodoroTimerProps {
  phase?: string;
  remaining?: string;
  total?: number;
  breakMinutes?: number;
  done?: number;
  sessions?: number;
  running?: boolean;
  defaultRunning?: boolean;
  onRunningChange?: (running: boolean) => void;
  onSkip?: () => void;
}

export function PomodoroTimer({
  phase,
  remaining,
  total = 25,
  breakMinutes = 5,
  done = 0,
  sessions = 4,
  running,
  defaultRunning = true,
  onRunningChange,
  onSkip,
}: PomodoroTimerProps) {
  const t = useT();
  const [isRunning, setRunning] = useControllable(running, defaultRunning, onRunningChange);
  const left = remaining ?? `${total}:00`;
  const elapsed = Math.round(Math.max(0, total - parseClock(left)) * 100) / 100;
  return (
    <div className="om-pomo">
      <div className="om-row">
        <span className="om-overline">{t('ui.pomodoroTimer.title', { phase: phase ?? t('ui.pomodoroTimer.writing') })}</span>
        <span role="img" aria-label={t('ui.pomodoroTimer.sessions', { done, total: sessions })}>
          {Array.from({ length: Math.max(0, sessions) }, (_, index) => (
            <span key={index} className={cx('om-pomo-dot', index < done && 'om-pomo-dot--on')} />
          ))}
        </span>
      </div>
      <div className="om-pomo-time">{left}</div>
      <Progress value={elapsed} max={total} label={t('ui.pomodoroTimer.elapsed')} />
      <div className="om-row">
        <Button variant="secondary" size="sm" icon="timer" onClick={() => setRunning(!isRunning)}>
          {isRunning ? t('ui.pomodoroTimer.pause') : t('ui.pomodoroTimer.resume')}
        </Button>
        <Button variant="ghost" size="sm" onClick={onSkip}>
          {t('ui.pomodoroTimer.skip')}
        </Button>
        <span className="om-grow" />
        <span className="om-caption">{t('ui.pomodoroTimer.cycle', { work: total, rest: breakMinutes })}</span>
      </div>
    </div>
  );
}
