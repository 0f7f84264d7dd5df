import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CollabPace } from './pace';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('CollabPace', () => {
  it('polls every 2 s while a follower signals, back to 5 s 30 s after its last signal', async () => {
    const engine = { setPollMs: vi.fn(), nudge: vi.fn() };
    const pace = new CollabPace({ now: Date.now, onError: vi.fn() });
    pace.attach(engine);
    expect(pace.nudge()).toBe(false);
    expect(engine.nudge).not.toHaveBeenCalled();

    pace.peerActive();
    expect(engine.setPollMs).toHaveBeenLastCalledWith(2000);
    expect(pace.nudge()).toBe(true);
    expect(engine.nudge).toHaveBeenCalledWith(400);
    await vi.advanceTimersByTimeAsync(20_000);
    pace.peerActive();
    await vi.advanceTimersByTimeAsync(29_999);
    expect(engine.setPollMs).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(engine.setPollMs).toHaveBeenLastCalledWith(5000);
    pace.close();
  });

  it('reports an engine that throws and goes on', () => {
    const onError = vi.fn();
    const pace = new CollabPace({ now: Date.now, onError });
    pace.attach({ setPollMs: () => { throw new Error('invalide'); }, nudge: vi.fn() });
    pace.setActive('p', true);
    expect(onError).toHaveBeenCalledTimes(1);
    expect(pace.localActive()).toBe(true);
  });
});
