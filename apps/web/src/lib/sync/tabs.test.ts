import { BroadcastChannel } from 'node:worker_threads';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeLocks } from './fake-locks.fixture';
import { TabCoordinator, syncLockName, type TabChannel, type TabEnv, type TabLockManager, type TabMessage } from './tabs';

const tabs: TabCoordinator[] = [];
afterEach(() => {
  for (const tab of tabs.splice(0)) tab.close();
});

function tab(env: TabEnv, onError = vi.fn()) {
  const coordinator = new TabCoordinator(env, syncLockName('u1'), onError);
  tabs.push(coordinator);
  return coordinator;
}

const nodeChannel = (name: string) => new BroadcastChannel(name) as unknown as TabChannel;

function received(coordinator: TabCoordinator): TabMessage[] {
  const messages: TabMessage[] = [];
  coordinator.subscribe((message) => messages.push(message));
  return messages;
}

describe('TabCoordinator', () => {
  it('elects exactly one leader and hands over when it closes', async () => {
    const env: TabEnv = { locks: new FakeLocks(), channel: nodeChannel };
    const [a, b, c] = [tab(env), tab(env), tab(env)];
    const took = { b: vi.fn(), c: vi.fn() };
    expect(await a.lead(vi.fn())).toBe(true);
    expect(await b.lead(took.b)).toBe(false);
    expect(await c.lead(took.c)).toBe(false);

    a.close();
    await vi.waitFor(() => expect(took.b).toHaveBeenCalledTimes(1));
    expect(took.c).not.toHaveBeenCalled();
    c.close(); // a waiting tab that closes never leads
    b.close();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(took.c).not.toHaveBeenCalled();
  });

  it('carries messages to the other tabs of the account only', async () => {
    const env: TabEnv = { locks: new FakeLocks(), channel: nodeChannel };
    const [leader, follower] = [tab(env), tab(env)];
    await leader.lead(vi.fn());
    await follower.lead(vi.fn());
    const atLeader = received(leader);
    const atFollower = received(follower);
    const stranger = new BroadcastChannel(syncLockName('u1'));
    leader.post({ type: 'state', state: { status: 'synced' } });
    follower.post({ type: 'kick', id: 'd:1' });
    stranger.postMessage('not a message');
    stranger.postMessage({ kind: 'no type' });
    await vi.waitFor(() => expect(atFollower).toHaveLength(1));
    await vi.waitFor(() => expect(atLeader).toHaveLength(1));
    stranger.close();
    expect(atFollower).toEqual([{ type: 'state', state: { status: 'synced' } }]);
    expect(atLeader).toEqual([{ type: 'kick', id: 'd:1' }]);
  });

  it('without Web Locks, every tab leads and opens no channel', async () => {
    const channel = vi.fn(nodeChannel);
    const env: TabEnv = { locks: null, channel };
    const [a, b] = [tab(env), tab(env)];
    expect(a.coordinated).toBe(false);
    expect(await a.lead(vi.fn())).toBe(true);
    expect(await b.lead(vi.fn())).toBe(true);
    a.post({ type: 'projects' });
    expect(channel).not.toHaveBeenCalled();
  });

  it('reports a failed lock request and does not lead', async () => {
    const onError = vi.fn();
    const locks: TabLockManager = { request: () => Promise.reject(new Error('SecurityError')) };
    expect(await tab({ locks, channel: null }, onError).lead(vi.fn())).toBe(false);
    expect(onError).toHaveBeenCalledWith(new Error('SecurityError'));
  });
});
