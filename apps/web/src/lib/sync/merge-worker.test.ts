// @vitest-environment node
import { beforeAll, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { workerMerger, type MergeWorker } from './merge-worker';

function updates(): Uint8Array[] {
  const doc = new Y.Doc();
  const found: Uint8Array[] = [];
  doc.on('update', (update: Uint8Array) => void found.push(update));
  doc.getText('t').insert(0, 'Il était ');
  doc.getMap('nodes').set('a', 'titre');
  doc.getText('t').insert(9, 'une fois.');
  return found;
}

interface Scope {
  onmessage: ((event: { data: unknown }) => void) | null;
  postMessage(message: unknown): void;
}

const scope: Scope = { onmessage: null, postMessage: () => undefined };
beforeAll(async () => {
  const held = globalThis as unknown as { self?: unknown };
  const own = held.self;
  held.self = scope;
  await import('./merge.worker');
  held.self = own;
});

/**
 * The worker's own script run behind a stand-in for the page's Worker: each
 * message crosses in a task of its own, and answers can be held back to
 * come out of order.
 */
function scriptWorker() {
  const log = { spawned: 0, terminated: 0, posted: 0 };
  let hold = false;
  const heldBack: (() => void)[] = [];
  const spawn = (): MergeWorker => {
    log.spawned += 1;
    const worker: MergeWorker = {
      onmessage: null,
      onerror: null,
      postMessage: (message) => {
        log.posted += 1;
        const copy = structuredClone(message);
        setTimeout(() => scope.onmessage!({ data: copy }), 0);
      },
      terminate: () => void (log.terminated += 1),
    };
    scope.postMessage = (message) => {
      const answer = () => worker.onmessage?.({ data: message } as MessageEvent);
      if (hold) heldBack.push(answer);
      else setTimeout(answer, 0);
    };
    return worker;
  };
  return {
    log,
    spawn,
    hold: (on: boolean) => void (hold = on),
    release: () => heldBack.splice(0).reverse().forEach((answer) => answer()),
  };
}

describe('workerMerger', () => {
  it('merges in one worker, started at the first merge, each answer reaching its own caller', async () => {
    const script = scriptWorker();
    const merger = workerMerger(script.spawn);
    const list = updates();
    expect(script.log.spawned).toBe(0);
    expect(await merger(list)).toEqual(Y.mergeUpdates(list));
    script.hold(true);
    const first = merger(list.slice(0, 2));
    const second = merger(list.slice(1));
    await new Promise((resolve) => setTimeout(resolve, 10));
    script.release(); // the second answer comes back first
    expect(await first).toEqual(Y.mergeUpdates(list.slice(0, 2)));
    expect(await second).toEqual(Y.mergeUpdates(list.slice(1)));
    expect(script.log).toEqual({ spawned: 1, terminated: 0, posted: 3 });
  });

  it('merges on the page where there is no worker, and when the worker cannot start', async () => {
    const list = updates();
    for (const spawn of [() => null, () => { throw new Error('refusé'); }]) {
      expect(await workerMerger(spawn)(list)).toEqual(Y.mergeUpdates(list));
    }
  });

  it('merges on the page from the moment its worker fails, the merges under way included', async () => {
    let worker: MergeWorker | undefined;
    const spawn = () =>
      (worker = { onmessage: null, onerror: null, postMessage: () => undefined, terminate: () => undefined } satisfies MergeWorker);
    const merger = workerMerger(spawn);
    const list = updates();
    const pending = merger(list);
    worker!.onerror!(new Event('error') as ErrorEvent);
    expect(await pending).toEqual(Y.mergeUpdates(list));
    let posted = false;
    worker!.postMessage = () => void (posted = true);
    expect(await merger(list)).toEqual(Y.mergeUpdates(list));
    expect(posted).toBe(false);
  });

  it('gives the page’s own error for a damaged update the worker refused', async () => {
    const script = scriptWorker();
    const merger = workerMerger(script.spawn);
    const damaged = [updates()[0]!, Uint8Array.of(255, 255, 255, 255)];
    let expected: unknown;
    try {
      Y.mergeUpdates(damaged);
    } catch (error) {
      expected = error;
    }
    expect(expected).toBeInstanceOf(Error);
    await expect(merger(damaged)).rejects.toThrow((expected as Error).message);
    // The worker is kept for the next merge.
    const list = updates();
    expect(await merger(list)).toEqual(Y.mergeUpdates(list));
    expect(script.log.spawned).toBe(1);
  });
});
