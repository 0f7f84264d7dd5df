import { LOCAL_ORIGIN } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { DocPool, type PoolHooks } from './pool';
import { SaveTracker } from './save-tracker';
import { loadDocUpdate } from './stored-docs';

const name = (key: string) => `doc:${key}`;

function pool(storage = new MemoryStorage(), hooks: Partial<PoolHooks<Y.Doc>> = {}, grace?: number) {
  const setup = vi.fn((_key: string, doc: Y.Doc) => doc);
  return { storage, setup, pool: new DocPool<Y.Doc>(storage, name, { setup, ...hooks }, grace) };
}

const write = (doc: Y.Doc, text: string) => doc.transact(() => doc.getText('t').insert(0, text), LOCAL_ORIGIN);

async function storedText(storage: MemoryStorage, key: string): Promise<string> {
  const update = await loadDocUpdate(storage, name(key));
  const doc = new Y.Doc();
  if (update) Y.applyUpdate(doc, update);
  return doc.getText('t').toString();
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('DocPool', () => {
  it('shares one document, writes it at the last release and destroys it 2000 ms later', async () => {
    const { pool: docs, storage, setup } = pool();
    const [a, b] = await Promise.all([docs.acquire('k'), docs.acquire('k')]);
    expect(a.doc).toBe(b.doc);
    expect(setup).toHaveBeenCalledTimes(1);
    write(a.doc, 'nuit');
    await a.release();
    await a.release(); // counts once: b still holds it
    expect(a.doc.isDestroyed).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(a.doc.isDestroyed).toBe(false);

    await b.release();
    expect(await storedText(storage, 'k')).toBe('nuit');
    await vi.advanceTimersByTimeAsync(1999);
    expect(a.doc.isDestroyed).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(a.doc.isDestroyed).toBe(true);
    expect(docs.liveDoc('k')).toBeUndefined();
  });

  it('gives the same live document back when acquired again within the grace delay', async () => {
    const { pool: docs, setup } = pool();
    const first = await docs.acquire('k');
    await first.release();
    await vi.advanceTimersByTimeAsync(1000);
    const again = await docs.acquire('k');
    expect(again.doc).toBe(first.doc);
    expect(setup).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(again.doc.isDestroyed).toBe(false);
  });

  it('leaves the key free after a failed opening', async () => {
    const storage = new MemoryStorage();
    let refuse = true;
    const docs = new DocPool<string>(storage, name, {
      setup: () => {
        if (refuse) throw new Error('absent');
        return 'ok';
      },
    });
    await expect(docs.acquire('k')).rejects.toThrow('absent');
    expect(docs.get('k')).toBeUndefined();
    refuse = false;
    expect((await docs.acquire('k')).value).toBe('ok');
  });

  it('with no grace delay, resolves the last release once the document is destroyed', async () => {
    const { pool: docs } = pool(undefined, {}, 0);
    const handle = await docs.acquire('k');
    await handle.release();
    expect(handle.doc.isDestroyed).toBe(true);
  });

  it('opens a key that is closing as a new document holding the last writes', async () => {
    let open!: () => void;
    const gate = new Promise<void>((resolve) => (open = resolve));
    const { pool: docs } = pool(undefined, { teardown: () => gate }, 0);
    const handle = await docs.acquire('k');
    write(handle.doc, 'avant');
    const releasing = handle.release();
    await vi.advanceTimersByTimeAsync(0); // the close is under way, held in its teardown
    const opening = docs.acquire('k');
    open();
    const next = await opening;
    await releasing;
    expect(next.doc).not.toBe(handle.doc);
    expect(next.doc.getText('t').toString()).toBe('avant');
  });

  it('closes only idle, opened documents on closeIfIdle', async () => {
    const { pool: docs } = pool();
    const handle = await docs.acquire('k');
    expect(await docs.closeIfIdle('k')).toBe(false);
    const opening = docs.acquire('other');
    expect(await docs.closeIfIdle('other')).toBe(false);
    await (await opening).release();
    await handle.release();
    expect(await docs.closeIfIdle('k')).toBe(true);
    expect(handle.doc.isDestroyed).toBe(true);
  });

  it('after an eviction, old handles release without closing the new document', async () => {
    const { pool: docs } = pool();
    const old = await docs.acquire('k');
    await docs.evict('k');
    expect(old.doc.isDestroyed).toBe(true);
    const fresh = await docs.acquire('k');
    await old.release();
    await vi.advanceTimersByTimeAsync(5000);
    expect(fresh.doc.isDestroyed).toBe(false);
    expect(docs.liveDoc('k')?.doc).toBe(fresh.doc);
  });

  it('keeps a document whose write fails open until a pool flush succeeds', async () => {
    const storage = new MemoryStorage();
    const append = vi.spyOn(storage, 'appendUpdate').mockRejectedValue(new Error('disque plein'));
    const onWriteError = vi.fn();
    const { pool: docs } = pool(storage, { onWriteError });
    const handle = await docs.acquire('k');
    write(handle.doc, 'x');
    const released = handle.release().catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(1000); // the persistence's own retries
    expect(await released).toEqual(new Error('disque plein'));
    expect(onWriteError).toHaveBeenCalled();
    expect(docs.pending()).toBe(1);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(handle.doc.isDestroyed).toBe(false);

    append.mockRestore();
    await docs.flush();
    expect(docs.pending()).toBe(0);
    await vi.advanceTimersByTimeAsync(2000);
    expect(handle.doc.isDestroyed).toBe(true);
  });
});

describe('SaveTracker', () => {
  it('returns the same state object while nothing changed', () => {
    let pending = 0;
    const tracker = new SaveTracker(() => pending, () => undefined, async () => undefined);
    const first = tracker.state();
    expect(tracker.state()).toBe(first);
    pending = 2;
    expect(tracker.state()).not.toBe(first);
    expect(tracker.state()).toEqual({ pending: 2, error: null });
  });

  it('retries after 1, 5, 15, 30 and 30 s, and starts again at 1 s after a success', async () => {
    const retry = vi.fn<() => Promise<void>>().mockRejectedValue(new Error('encore'));
    const emit = vi.fn();
    const tracker = new SaveTracker(() => 0, emit, retry);
    tracker.failed(new Error('disque plein'));
    const at: number[] = [];
    const start = Date.now();
    retry.mockImplementation(async () => {
      at.push(Date.now() - start);
      throw new Error('encore');
    });
    await vi.advanceTimersByTimeAsync(81_000);
    expect(at).toEqual([1000, 6000, 21_000, 51_000, 81_000]);
    expect(emit).toHaveBeenCalledTimes(1);
    expect(tracker.state().error).toBeInstanceOf(Error);

    retry.mockResolvedValue(undefined);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(tracker.state().error).toBeNull();
    retry.mockClear();
    tracker.failed(new Error('de nouveau'));
    await vi.advanceTimersByTimeAsync(1000);
    expect(retry).toHaveBeenCalledTimes(1);
    tracker.dispose();
  });

  it('announces the first unsaved write, or a failure, with the change itself, then waits for its re-read', async () => {
    let pending = 0;
    const emit = vi.fn();
    const tracker = new SaveTracker(() => pending, emit, async () => undefined);
    tracker.changed();
    expect(emit).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(0);
    pending = 1;
    tracker.changed();
    expect(emit).toHaveBeenCalledTimes(1);
    // Still unsaved: no second announcement before the re-read.
    pending = 2;
    tracker.changed();
    expect(emit).toHaveBeenCalledTimes(1);
    pending = 0;
    await vi.advanceTimersByTimeAsync(250);
    expect(emit).toHaveBeenCalledTimes(2);
    tracker.failed(new Error('disque plein'));
    expect(emit).toHaveBeenCalledTimes(3);
    expect(tracker.state().error).toBeInstanceOf(Error);
    tracker.dispose();
  });

  it('announces at most once per 250 ms', async () => {
    let pending = 1;
    const emit = vi.fn();
    const tracker = new SaveTracker(() => pending, emit, async () => undefined);
    tracker.changed();
    await vi.advanceTimersByTimeAsync(0);
    expect(emit).toHaveBeenCalledTimes(1);
    pending = 2;
    tracker.changed();
    await vi.advanceTimersByTimeAsync(249);
    expect(emit).toHaveBeenCalledTimes(1);
    pending = 0;
    await vi.advanceTimersByTimeAsync(1);
    expect(emit).toHaveBeenCalledTimes(2);
    expect(tracker.state()).toEqual({ pending: 0, error: null });
    tracker.dispose();
  });
});
