import { ApiError, type WirePresenceEntry } from '@ombrail/api-client';
import { createPresenceSession } from '@ombrail/core';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeLocks } from '../sync/fake-locks.fixture';
import { TabCoordinator, type TabEnv, type TabLockManager } from '../sync/tabs';
import { PresenceRuntime, presenceLockName } from './runtime';

const LOCK = presenceLockName('u1', 'p1');
const other = (user: string): WirePresenceEntry => ({
  user: { id: user, name: user, role: 'coauthor', color: 'presence-2' },
  device_id: 'd1',
  doc_name: null,
  awareness: null,
  typing: false,
  last_seen_at: new Date().toISOString(),
});

interface Setup {
  locks?: TabLockManager | null;
  answer?: () => Promise<WirePresenceEntry[]>;
  visible?: boolean;
}

const runtimes: PresenceRuntime[] = [];
const others: TabCoordinator[] = [];

function start({ locks = null, answer = async () => [], visible = true }: Setup = {}) {
  const page = { visible, online: true, onVisible: () => undefined as void };
  const calls: { kind: 'heartbeat' | 'presence'; at: number }[] = [];
  const api = {
    heartbeat: vi.fn(async () => {
      calls.push({ kind: 'heartbeat', at: Date.now() });
      return answer();
    }),
    presence: vi.fn(async () => {
      calls.push({ kind: 'presence', at: Date.now() });
      return answer();
    }),
  };
  const session = createPresenceSession({ projectId: 'p1', self: { id: 'u1', name: 'Ana', color: 'presence-1' } });
  const onActive = vi.fn();
  const onError = vi.fn();
  const tabs: TabEnv = { locks, channel: null };
  const runtime = new PresenceRuntime({
    projectId: 'p1',
    lockName: LOCK,
    api,
    tabs,
    session,
    isVisible: () => page.visible,
    isOnline: () => page.online,
    onVisibilityChange: (listener) => {
      page.onVisible = listener;
      return () => undefined;
    },
    onActive,
    onChange: vi.fn(),
    onError,
  });
  runtimes.push(runtime);
  const setVisible = (value: boolean) => {
    page.visible = value;
    page.onVisible();
  };
  return { runtime, calls, api, session, onActive, onError, page, setVisible };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
});
afterEach(() => {
  for (const runtime of runtimes.splice(0)) runtime.stop();
  for (const tab of others.splice(0)) tab.close();
  vi.useRealTimers();
});

const seconds = (calls: { at: number }[]) => calls.map((call) => (call.at - 1_000_000) / 1000);
const every = (step: number, to: number, from = 0) => Array.from({ length: (to - from) / step + 1 }, (_, i) => from + i * step);

describe('PresenceRuntime cadence', () => {
  it.each([
    { name: 'holder alone: 2 s while warming up, then 10 s', anotherTab: false, withOther: false, kind: 'heartbeat', expected: [...every(2, 30), 40, 50, 60] },
    { name: 'holder with another member: 2 s throughout', anotherTab: false, withOther: true, kind: 'heartbeat', expected: every(2, 60) },
    { name: 'reading tab: 10 s throughout', anotherTab: true, withOther: true, kind: 'presence', expected: every(10, 60) },
  ])('$name', async ({ anotherTab, withOther, kind, expected }) => {
    const locks = new FakeLocks();
    if (anotherTab) {
      const holder = new TabCoordinator({ locks, channel: null }, LOCK, vi.fn());
      others.push(holder);
      expect(await holder.lead(vi.fn())).toBe(true);
    }
    const { calls } = start({ locks, answer: async () => (withOther ? [other('u2')] : []) });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(new Set(calls.map((call) => call.kind))).toEqual(new Set([kind]));
    expect(seconds(calls)).toEqual(expected);
  });

  it('without Web Locks the tab beats at once as the holder', async () => {
    const { calls } = start({ locks: null });
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual([{ kind: 'heartbeat', at: 1_000_000 }]);
  });
});

describe('PresenceRuntime visibility', () => {
  it('a hidden tab makes no call, gives the lock up, checks every 10 s and beats at once when visible', async () => {
    const locks = new FakeLocks();
    const { calls, setVisible, onActive } = start({ locks, answer: async () => [other('u2')] });
    await vi.advanceTimersByTimeAsync(4_000);
    expect(calls.length).toBe(3);
    expect(onActive).toHaveBeenLastCalledWith(true);

    setVisible(false);
    await vi.advanceTimersByTimeAsync(0);
    // The lock is free again: another tab takes it at once.
    const next = new TabCoordinator({ locks, channel: null }, LOCK, vi.fn());
    others.push(next);
    expect(await next.lead(vi.fn())).toBe(true);
    next.close();

    await vi.advanceTimersByTimeAsync(35_000);
    expect(calls.length).toBe(3);
    expect(onActive).toHaveBeenLastCalledWith(false);
    expect(onActive.mock.calls.filter(([active]) => active === false)).toHaveLength(1);

    setVisible(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.length).toBe(4);
    expect(calls[3]!.kind).toBe('heartbeat');
  });

  it('a tab hidden at opening checks every 10 s without a call', async () => {
    const { calls, page } = start({ visible: false, locks: new FakeLocks() });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(calls).toEqual([]);
    page.visible = true; // visible again without the event: the next check requests the lock
    await vi.advanceTimersByTimeAsync(10_000);
    await vi.waitFor(() => expect(calls.map((call) => call.kind)).toEqual(['heartbeat']));
  });

  it('ignores the grant of a lock request given up meanwhile', async () => {
    let grant: (() => void) | null = null;
    const locks: TabLockManager = {
      request: (_name, _options, callback) =>
        new Promise((resolve) => {
          grant = () => resolve(callback({}));
        }),
    };
    const { calls, setVisible } = start({ locks });
    setVisible(false);
    grant!();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls).toEqual([]);
  });
});

describe('PresenceRuntime failures', () => {
  it('403 empties the others, ends activity once and stops calling', async () => {
    let refuse = false;
    const { calls, session, onActive, onError } = start({
      answer: async () => {
        if (refuse) throw new ApiError({ status: 403, code: 'forbidden' });
        return [other('u2')];
      },
    });
    await vi.advanceTimersByTimeAsync(2_000);
    expect(session.others()).toHaveLength(1);
    refuse = true;
    await vi.advanceTimersByTimeAsync(2_000);
    expect(session.others()).toEqual([]);
    expect(onActive.mock.calls.filter(([active]) => active === false)).toHaveLength(1);
    const count = calls.length;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(calls.length).toBe(count);
    expect(onError).not.toHaveBeenCalled();
  });

  it('no network is silent and retried at the cadence; other failures are reported', async () => {
    const failures = [new ApiError({ status: 0, code: 'network' }), new ApiError({ status: 500, code: 'server_error' })];
    const { calls, onError } = start({
      answer: async () => {
        const failure = failures.shift();
        if (failure) throw failure;
        return [];
      },
    });
    await vi.advanceTimersByTimeAsync(4_000);
    expect(calls).toHaveLength(3);
    expect(onError).toHaveBeenCalledTimes(1);
    expect(onError.mock.calls[0]![0]).toMatchObject({ status: 500 });
  });
});
