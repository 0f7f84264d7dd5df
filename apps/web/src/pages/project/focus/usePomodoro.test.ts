// @vitest-environment happy-dom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clock, usePomodoro } from './usePomodoro';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('clock', () => {
  it.each([
    [1500, '25:00'],
    [65, '1:05'],
    [0, '0:00'],
    [59.6, '1:00'],
    [-3, '0:00'],
    [754, '12:34'],
  ])('%d seconds', (seconds, shown) => {
    expect(clock(seconds)).toBe(shown);
  });
});

describe('usePomodoro', () => {
  const seconds = (n: number) =>
    act(() => {
      vi.advanceTimersByTime(n * 1000);
    });

  it('counts the work phase down to 0:01, then starts the break at its full length, and loops', () => {
    const hook = renderHook(() => usePomodoro(25, 5));
    expect([hook.result.current.phase, clock(hook.result.current.remaining)]).toEqual(['work', '25:00']);
    seconds(1499);
    expect(clock(hook.result.current.remaining)).toBe('0:01');
    seconds(1);
    expect([hook.result.current.phase, clock(hook.result.current.remaining)]).toEqual(['break', '5:00']);
    seconds(300);
    expect([hook.result.current.phase, clock(hook.result.current.remaining)]).toEqual(['work', '25:00']);
  });

  it('pauses with the time kept and resumes from it', () => {
    const hook = renderHook(() => usePomodoro(25, 5));
    seconds(1500 - 754);
    act(() => hook.result.current.setRunning(false));
    seconds(90);
    expect(clock(hook.result.current.remaining)).toBe('12:34');
    act(() => hook.result.current.setRunning(true));
    seconds(1);
    expect(clock(hook.result.current.remaining)).toBe('12:33');
  });

  it('starts the current phase again when the durations change', () => {
    const hook = renderHook(({ work, rest }) => usePomodoro(work, rest), { initialProps: { work: 25, rest: 5 } });
    seconds(1500 + 30);
    expect(hook.result.current.phase).toBe('break');
    hook.rerender({ work: 25, rest: 10 });
    expect([hook.result.current.phase, clock(hook.result.current.remaining)]).toEqual(['break', '10:00']);
  });
});
