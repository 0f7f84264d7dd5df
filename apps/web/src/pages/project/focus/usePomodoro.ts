import { useEffect, useRef, useState } from 'react';

export type PomodoroPhase = 'work' | 'break';

export interface Pomodoro {
  phase: PomodoroPhase;
  /** Seconds left in the phase; never 0 on screen: after 1 the next phase starts. */
  remaining: number;
  running: boolean;
  setRunning: (running: boolean) => void;
}

/** Whole seconds as minutes and two-digit seconds: 1500 gives 25:00, 65 gives 1:05. */
export function clock(seconds: number): string {
  const whole = Math.max(0, Math.round(Number.isFinite(seconds) ? seconds : 0));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

/** The work and break timer of focus mode; it runs from the start and loops until the screen leaves. */
export function usePomodoro(sessionMinutes: number, breakMinutes: number): Pomodoro {
  const lengths = useRef({ work: sessionMinutes * 60, break: breakMinutes * 60 });
  lengths.current = { work: sessionMinutes * 60, break: breakMinutes * 60 };
  const durations = `${sessionMinutes}/${breakMinutes}`;
  const [timer, setTimer] = useState({ durations, phase: 'work' as PomodoroPhase, remaining: sessionMinutes * 60 });
  const [running, setRunning] = useState(true);

  // New durations in the preferences: the current phase starts again from its new length.
  if (timer.durations !== durations) {
    setTimer({ durations, phase: timer.phase, remaining: lengths.current[timer.phase] });
  }

  useEffect(() => {
    if (!running) return;
    const id = setInterval(() => {
      setTimer((current) => {
        if (current.remaining > 1) return { ...current, remaining: current.remaining - 1 };
        const phase: PomodoroPhase = current.phase === 'work' ? 'break' : 'work';
        return { durations: current.durations, phase, remaining: lengths.current[phase] };
      });
    }, 1000);
    return () => clearInterval(id);
  }, [running]);

  return { phase: timer.phase, remaining: timer.remaining, running, setRunning };
}
