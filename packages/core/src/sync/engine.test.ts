import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emptyPage, engineFixture, httpError, summary } from './engine.fixture';

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
});
afterEach(() => {
  vi.useRealTimers();
});

/** Lets the awaited steps of a cycle run without moving the clock. */
const settle = () => vi.advanceTimersByTimeAsync(0);

describe('cycles', () => {
  it('collapses requests made during a cycle into one queued cycle', async () => {
    const { engine, transport } = engineFixture();
    let release!: () => void;
    transport.status.mockImplementationOnce(() => new Promise((resolve) => (release = () => resolve(null))));
    const first = engine.syncNow();
    await settle();
    const later = [engine.syncNow(), engine.syncNow(), engine.syncNow()];
    expect(later[0]).toBe(later[2]);
    release();
    await Promise.all([first, ...later]);
    expect(transport.status).toHaveBeenCalledTimes(2);
  });

  it('polls after a cycle and moves the pending poll with the interval', async () => {
    const { engine, transport } = engineFixture();
    engine.start();
    await settle();
    expect(transport.status).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000);
    engine.setPollMs(2000);
    await vi.advanceTimersByTimeAsync(999);
    expect(transport.status).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(transport.status).toHaveBeenCalledTimes(2);
    // Past already: at once; then back to 5000 counted from the end of that cycle.
    await vi.advanceTimersByTimeAsync(1000);
    engine.setPollMs(2000);
    engine.setPollMs(5000);
    await vi.advanceTimersByTimeAsync(3999);
    expect(transport.status).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(transport.status).toHaveBeenCalledTimes(3);
    await engine.stop();
  });

  it('refuses bad intervals and delays', () => {
    const { engine } = engineFixture();
    expect(() => engine.setPollMs(0)).toThrow('invalid_poll_ms');
    expect(() => engine.setPollMs(Number.NaN)).toThrow('invalid_poll_ms');
    expect(() => engine.nudge(-1)).toThrow('invalid_delay');
    expect(() => engine.setPollMs(5000)).not.toThrow();
  });

  it('brings a poll forward with a nudge, never a timer due earlier', async () => {
    const { engine, transport } = engineFixture();
    engine.start();
    await settle();
    await vi.advanceTimersByTimeAsync(2000);
    engine.nudge(400);
    await vi.advanceTimersByTimeAsync(400);
    expect(transport.status).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(4900);
    engine.nudge(400);
    await vi.advanceTimersByTimeAsync(100);
    expect(transport.status).toHaveBeenCalledTimes(3);
    await engine.stop();
  });

  it('applies a nudge made during a cycle at its end, but never to a retry', async () => {
    const { engine, transport } = engineFixture();
    engine.start();
    await settle();
    let release!: (value: null) => void;
    transport.status.mockImplementationOnce(() => new Promise((resolve) => (release = resolve)));
    await vi.advanceTimersByTimeAsync(5000);
    engine.nudge(400);
    release(null);
    await vi.advanceTimersByTimeAsync(399);
    expect(transport.status).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(transport.status).toHaveBeenCalledTimes(3);

    let fail!: (error: Error) => void;
    transport.status.mockImplementationOnce(() => new Promise((_, reject) => (fail = reject)));
    await vi.advanceTimersByTimeAsync(5000);
    engine.nudge(400);
    fail(httpError(500));
    await vi.advanceTimersByTimeAsync(999);
    expect(transport.status).toHaveBeenCalledTimes(4);
    engine.nudge(10);
    await vi.advanceTimersByTimeAsync(1);
    expect(transport.status).toHaveBeenCalledTimes(5);
    await engine.stop();
  });

  it('stops at a 401 until a cycle is asked for again', async () => {
    const { engine, transport, events } = engineFixture();
    transport.status.mockRejectedValueOnce(httpError(401, { code: 'unauthenticated' }));
    engine.start();
    await settle();
    expect(engine.state()).toMatchObject({ status: 'error', error: 'unauthenticated' });
    expect(events).toEqual([{ type: 'unauthorized' }]);
    engine.setOnline(false);
    engine.setOnline(true);
    engine.nudge(0);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(transport.status).toHaveBeenCalledTimes(1);
    await engine.syncNow();
    expect(engine.state().status).toBe('synced');
    await vi.advanceTimersByTimeAsync(5000);
    expect(transport.status).toHaveBeenCalledTimes(3);
    await engine.stop();
  });

  it('backs off network failures and starts again at once when the network returns', async () => {
    const { engine, transport } = engineFixture();
    transport.status.mockRejectedValue(httpError(0));
    engine.start();
    await settle();
    expect(engine.state().status).toBe('offline');
    const times: number[] = [];
    transport.status.mockImplementation(async () => {
      times.push(Date.now());
      throw httpError(0);
    });
    const start = Date.now();
    await vi.advanceTimersByTimeAsync(1000 + 2000 + 4000 + 8000 + 16000);
    expect(times.map((t) => t - start)).toEqual([1000, 3000, 7000, 15000, 31000]);
    engine.setOnline(false);
    transport.status.mockResolvedValue(null);
    engine.setOnline(true);
    await settle();
    expect(engine.state().status).toBe('synced');
    await engine.stop();
  });

  it('makes no server call while hidden', async () => {
    const { engine, transport, store } = engineFixture({ isVisible: () => false });
    store.add({ docName: 'doc:x', projectId: 'p', update: new Uint8Array([0, 0]), hlc: 'h' });
    engine.start();
    await vi.advanceTimersByTimeAsync(15_000);
    expect(transport.status).not.toHaveBeenCalled();
    expect(engine.state().pending).toBe(1);
    await engine.stop();
  });
});

describe('status, projects and actions', () => {
  it('keeps the projects through 304 answers and still pushes and pulls them', async () => {
    const { engine, transport, host } = engineFixture();
    transport.status.mockResolvedValueOnce({ etag: 'e1', projects: [summary('p', 3)], conflictStrategy: 'crdt' }).mockResolvedValue(null);
    transport.pull.mockImplementation(async () => emptyPage(3));
    await engine.syncNow();
    host.edit('p', 'doc:x', 'h', (doc) => doc.getText('t').insert(0, 'a'));
    await engine.syncNow();
    expect(transport.status.mock.calls.map(([etag]) => etag)).toEqual([null, 'e1']);
    expect(transport.push).toHaveBeenCalledTimes(1);
    expect(transport.pull).toHaveBeenCalledTimes(1);
  });

  it.each([
    { change: 'only what a push moves', patch: { seq: 3, updatedAt: 9 }, applied: false },
    { change: 'the title', patch: { seq: 3, title: 'Le Phare' }, applied: true },
    { change: 'the words', patch: { words: 12 }, applied: true },
    { change: 'the role', patch: { role: 'editor' as const }, applied: true },
    { change: 'the members', patch: { members: [{ id: 'u2', name: 'Lou', role: 'editor' as const, color: 'sage' }] }, applied: true },
  ])('hands the device a known project again when the status changes $change: $applied', async ({ patch, applied }) => {
    const { engine, transport, host } = engineFixture();
    const apply = vi.spyOn(host, 'applyProjectSummary');
    transport.status
      .mockResolvedValueOnce({ etag: 'e1', projects: [summary('p', 0)], conflictStrategy: 'crdt' })
      .mockResolvedValueOnce({ etag: 'e2', projects: [{ ...summary('p', 0), ...patch }], conflictStrategy: 'crdt' });
    await engine.syncNow();
    await engine.syncNow();
    expect(apply).toHaveBeenCalledTimes(applied ? 2 : 1);
    // The sequence number counts all the same: the new one is pulled.
    if ('seq' in patch) expect(transport.pull).toHaveBeenCalledWith('p', 0, null);
  });

  it('keeps a vanished project with pending sends and removes one without', async () => {
    const { engine, transport, store, host, events } = engineFixture();
    transport.status
      .mockResolvedValueOnce({ etag: 'e1', projects: [summary('a', 0), summary('b', 0)], conflictStrategy: 'crdt' })
      .mockResolvedValue({ etag: 'e2', projects: [], conflictStrategy: 'crdt' });
    await engine.syncNow();
    await store.addAction({ id: 'x', type: 'conflict.resolve', projectId: 'a', createdAt: 0, conflictId: 'c', resolution: 'local' });
    transport.resolveConflict.mockRejectedValue(httpError(503));
    await engine.syncNow();
    expect(host.removed).toEqual(['b']);
    expect(events.filter((e) => e.type.startsWith('project-'))).toEqual([
      { type: 'project-added', projectId: 'a' },
      { type: 'project-added', projectId: 'b' },
      { type: 'project-orphaned', projectId: 'a' },
      { type: 'project-removed', projectId: 'b' },
    ]);
  });

  it('drops an action refused for good, keeps one refused for space and those behind it', async () => {
    const { engine, transport, store, events, errors } = engineFixture();
    const resolve = (id: string) => ({ id, type: 'conflict.resolve' as const, projectId: 'p', createdAt: 0, conflictId: id, resolution: 'local' as const });
    await store.addAction(resolve('a'));
    await store.addAction(resolve('b'));
    await store.addAction(resolve('c'));
    transport.resolveConflict.mockRejectedValueOnce(httpError(422, { code: 'invalid' })).mockRejectedValueOnce(httpError(507, { code: 'quota_exceeded' }));
    await engine.syncNow();
    expect(store.actions.map((a) => a.id)).toEqual(['b', 'c']);
    expect(errors).toHaveLength(1);
    expect(events).toContainEqual({ type: 'error', projectId: 'p', code: 'invalid' });
    expect(engine.state()).toMatchObject({ status: 'error', error: 'quota_exceeded', pending: 2 });
  });

  it('reads the queued actions once a cycle; one queued while they leave is sent and counted by the cycle it wakes', async () => {
    const { engine, transport, store } = engineFixture();
    const resolve = (id: string) => ({ id, type: 'conflict.resolve' as const, projectId: 'p', createdAt: 0, conflictId: id, resolution: 'local' as const });
    const lists = vi.spyOn(store, 'listActions');
    await store.addAction(resolve('a'));
    let woken: Promise<void> | undefined;
    transport.resolveConflict.mockImplementationOnce(async () => {
      // As the page does: the action stored, then a cycle asked for.
      await store.addAction(resolve('b'));
      woken = engine.syncNow();
    });
    await engine.syncNow();
    expect(lists).toHaveBeenCalledTimes(1);
    await woken;
    expect(lists).toHaveBeenCalledTimes(2);
    expect(transport.resolveConflict).toHaveBeenCalledTimes(2);
    expect(store.actions).toEqual([]);
    expect(engine.state()).toMatchObject({ status: 'synced', pending: 0 });
  });

  it('drops a before-merge version the server refuses for good, and counts it no more', async () => {
    const { engine, transport, store, events } = engineFixture();
    const version = { id: 'v', docName: 'doc:x', kind: 'before_merge' as const, label: null, words: 1, takenAt: 0, snapshot: new Uint8Array([1]) };
    await store.addAction({ id: 'a', type: 'version.create', projectId: 'p', createdAt: 0, version });
    transport.createVersion.mockRejectedValue(httpError(403, { code: 'forbidden' }));
    await engine.syncNow();
    await engine.syncNow();
    expect(transport.createVersion).toHaveBeenCalledTimes(1);
    expect(store.actions).toEqual([]);
    expect(events).toContainEqual({ type: 'error', projectId: 'p', code: 'forbidden' });
    expect(engine.state().pending).toBe(0);
  });

  it('tries the other projects after one fails, then fails the cycle with the first', async () => {
    const { engine, transport, host, events } = engineFixture();
    transport.status.mockResolvedValue({ etag: 'e', projects: [summary('a', 5), summary('b', 0)], conflictStrategy: 'crdt' });
    transport.pull.mockRejectedValue(httpError(500, { code: 'server_error' }));
    host.edit('b', 'doc:y', 'h', (doc) => doc.getText('t').insert(0, 'b'));
    await engine.syncNow();
    expect(transport.push).toHaveBeenCalledWith('b', expect.anything());
    expect(events).toContainEqual({ type: 'error', projectId: 'a', code: 'server_error' });
    expect(engine.state().status).toBe('error');
  });

  it('retries parked documents in the cycle that brings a new role', async () => {
    const { engine, transport, host } = engineFixture();
    transport.status
      .mockResolvedValueOnce({ etag: 'e1', projects: [summary('p', 0, 'viewer')], conflictStrategy: 'crdt' })
      .mockResolvedValueOnce({ etag: 'e2', projects: [summary('p', 0, 'editor')], conflictStrategy: 'crdt' });
    host.edit('p', 'doc:x', 'h', (doc) => doc.getText('t').insert(0, 'a'));
    transport.push.mockRejectedValueOnce(httpError(403, { code: 'forbidden' }));
    await engine.syncNow();
    await engine.syncNow();
    expect(transport.push).toHaveBeenCalledTimes(2);
  });
});
