import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import {
  backoffDelay,
  classifyError,
  deterministicIds,
  docKind,
  docNameOf,
  failureCode,
  groupByDoc,
  isPermanentError,
  isRejected,
  merge,
  mergeOnto,
  pacer,
  readableUpdates,
  takeChunk,
  squashUpdates,
} from './helpers';
import { newId } from '../ids/ids';
import { CodedError, isNetworkError } from '../shared/errors';
import { SyncStoppedError } from './engine';
import { PushNotAcceptedError } from './project-sync';
import type { OutboxItem } from './types';

describe('failures', () => {
  /** A failure as the transport throws it: its status, its code when the server named one. */
  const failure = (status: number, code?: string, extra: object = {}) => Object.assign(code === undefined ? new Error('x') : new CodedError(code), { status, ...extra });

  it.each([
    [failure(0, 'network_error'), 'network', false, false, 'network_error'],
    [{ status: 0 }, 'network', false, false, 'http_0'],
    [new SyncStoppedError(), 'network', false, false, 'sync_stopped'],
    [failure(401, 'unauthenticated'), 'auth', false, false, 'unauthenticated'],
    [failure(403, 'forbidden', { docName: 'doc:x' }), 'server', true, true, 'forbidden'],
    [failure(404), 'server', true, true, 'http_404'],
    [{ status: 404, code: 'not_found' }, 'server', true, true, 'http_404'],
    [failure(408), 'server', false, false, 'http_408'],
    [failure(429), 'server', false, false, 'http_429'],
    [failure(500, ''), 'server', false, false, 'http_500'],
    [failure(507), 'server', false, true, 'http_507'],
    [new PushNotAcceptedError(), 'server', false, false, 'push_not_accepted'],
    [new Error('boom'), 'server', false, false, 'unknown'],
    [null, 'server', false, false, 'unknown'],
  ])('%o', (error, kind, permanent, rejected, code) => {
    expect(classifyError(error)).toBe(kind);
    expect(isNetworkError(error)).toBe(kind === 'network');
    expect(isPermanentError(error)).toBe(permanent);
    expect(isRejected(error)).toBe(rejected);
    expect(failureCode(error)).toBe(code);
  });

  it('reads the named document only when it is a non-empty text', () => {
    expect(docNameOf({ docName: 'doc:x' })).toBe('doc:x');
    expect(docNameOf({ docName: '' })).toBeNull();
    expect(docNameOf('doc:x')).toBeNull();
  });

  it.each([
    [1, 0, undefined, 1000],
    [2, 0, undefined, 2000],
    [3, 0, undefined, 4000],
    [1, 0.9999999, undefined, 1250],
    [7, 0, undefined, 60_000],
    [30, 0.9999999, undefined, 60_000],
    [1, 0, { retryAfter: 120 }, 120_000],
    [3, 0, { retryAfter: 1 }, 4000],
    [0, 0, { retryAfter: -5 }, 1000],
  ])('backoff of attempt %i with random %f and %j is %i', (attempt, random, error, delay) => {
    expect(backoffDelay(attempt, () => random, error)).toBe(delay);
  });
});

const item = (id: string, docName: string, size: number): OutboxItem => ({
  id,
  docName,
  projectId: 'p',
  update: new Uint8Array(size),
  hlc: `h${id}`,
  createdAt: 0,
  seq: 0,
});

describe('outbox chunks', () => {
  it('takes the longest leading run within the limit, and always the first', async () => {
    const items = [item('a', 'd', 8), item('b', 'd', 4), item('c', 'd', 1)];
    expect((await takeChunk(items, 10)).map((i) => i.id)).toEqual(['a']);
    expect((await takeChunk(items, 13)).map((i) => i.id)).toEqual(['a', 'b', 'c']);
    expect((await takeChunk([item('big', 'd', 3 * 1024 * 1024), item('b', 'd', 1)], 2 * 1024 * 1024)).map((i) => i.id)).toEqual(['big']);
    expect(await takeChunk([], 10)).toEqual([]);
  });

  it('groups by document in order of first appearance', () => {
    const docs = groupByDoc([item('1', 'x', 1), item('2', 'y', 1), item('3', 'x', 1)]);
    expect(docs.map((d) => [d.docName, d.updates.map((u) => u.id)])).toEqual([
      ['x', ['1', '3']],
      ['y', ['2']],
    ]);
    expect(docs[0]!.updates[0]!.hlc).toBe('h1');
  });
});

describe('updates', () => {
  const doc = new Y.Doc();
  const updates: Uint8Array[] = [];
  doc.on('update', (u: Uint8Array) => updates.push(u));
  doc.getText('t').insert(0, 'a');
  doc.getText('t').insert(1, 'b');

  it('answers a single update itself and merges several', () => {
    expect(merge([null, updates[0]!, undefined])).toBe(updates[0]);
    expect(merge([])).toBeNull();
    const merged = new Y.Doc();
    Y.applyUpdate(merged, merge(updates)!);
    expect(merged.getText('t').toString()).toBe('ab');
  });

  it.each([0, 1, 15, 17, 300])('advances a base by %i updates to the document a plain merge gives', async (count) => {
    const writer = new Y.Doc();
    const map = writer.getMap<string>('nodes');
    const text = writer.getText('body');
    for (let i = 0; i < 50; i += 1) map.set(`n${i}`, `titre ${i}`);
    text.insert(0, 'Il était une fois.');
    const base = Y.encodeStateAsUpdate(writer);
    const later: Uint8Array[] = [];
    writer.on('update', (update: Uint8Array) => later.push(update));
    for (let i = 0; i < count; i += 1) {
      // Writes, overwrites and deletions, as a binder and a text see them.
      if (i % 3 === 0) map.set(`n${i % 60}`, `autre ${i}`);
      else if (i % 3 === 1) text.insert(text.length, ` mot${i}`);
      else map.delete(`n${i % 50}`);
    }
    const read = (update: Uint8Array) => {
      const doc = new Y.Doc();
      Y.applyUpdate(doc, update);
      return { nodes: doc.getMap('nodes').toJSON(), body: doc.getText('body').toString(), vector: [...Y.decodeStateVector(Y.encodeStateVector(doc))] };
    };
    const advanced = await mergeOnto(base, later, async () => undefined);
    expect(read(advanced)).toEqual(read(merge([base, ...later])!));
    expect(read(advanced)).toEqual(read(Y.encodeStateAsUpdate(writer)));
    // The last merge, into the base, goes where it is told (a worker), alone.
    const asked: Uint8Array[][] = [];
    const away = await mergeOnto(base, later, async () => undefined, async (pair) => {
      asked.push(pair);
      return Y.mergeUpdates(pair);
    });
    expect(asked).toHaveLength(count === 0 ? 0 : 1);
    expect(asked[0]?.[0]).toBe(count === 0 ? undefined : base);
    expect(away).toEqual(count === 0 ? base : advanced);
  });

  it('keeps the updates that apply, in order', () => {
    const garbage = new Uint8Array([255, 255, 255, 1]);
    expect(readableUpdates(new Uint8Array([0, 0]), [updates[0]!, garbage, updates[1]!])).toEqual([updates[0], updates[1]]);
  });

  it('classes documents by prefix', () => {
    expect([docKind('doc:a'), docKind('project:a'), docKind('comments:a'), docKind('x')]).toEqual(['text', 'structure', null, null]);
  });
});

describe('pacer', () => {
  const busy = (ms: number) => {
    const until = performance.now() + ms;
    while (performance.now() < until);
  };
  /** Whether `pace` gave the page a turn: microtasks alone never reach past one. */
  const yielded = async (pace: () => Promise<void>) => {
    let done = false;
    const paced = pace().then(() => (done = true));
    for (let tick = 0; tick < 20; tick += 1) await Promise.resolve();
    const turned = !done;
    await paced;
    return turned;
  };

  it('gives the page a turn once a slice of one task is spent, and starts a new slice after any turn the page had', async () => {
    const pace = pacer(200);
    expect(await yielded(pace)).toBe(false);
    busy(250);
    expect(await yielded(pace)).toBe(true);
    busy(250);
    // An answer awaited is a turn already: no yield of its own. (A timer
    // that is not due at once lets the loop take its messages first.)
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(await yielded(pace)).toBe(false);
  });
});

describe('deterministicIds', () => {
  it('gives the same ids for the same seed and time', () => {
    const next = deterministicIds('abc', 0);
    expect(next()).toBe('00000000000g0y4ckw0ymc691y');
    expect(next()).toBe('0000000000hxpg6vygpgptb4pg');
    const again = deterministicIds('abc', 0);
    expect([again(), again()]).toEqual(['00000000000g0y4ckw0ymc691y', '0000000000hxpg6vygpgptb4pg']);
    // The time prefix is the one the package's own ids carry.
    expect(deterministicIds('abd', 1_700_000_000_000.9)().slice(0, 10)).toBe(newId(1_700_000_000_000).slice(0, 10));
  });
});

describe('squashUpdates read from the open document', () => {
  it('gives what the whole state gives, and a plain merge when the document lacks a change', async () => {
    const doc = new Y.Doc();
    const text = doc.getText('t');
    text.insert(0, 'Il pleuvait sur Brest. '.repeat(200));
    const before = Y.encodeStateAsUpdate(doc);
    const updates: Uint8Array[] = [];
    doc.on('update', (update: Uint8Array) => updates.push(update));
    for (const char of 'Et la mer montait.') text.insert(text.length, char);
    text.delete(0, 3);
    const fromDoc = await squashUpdates(updates, doc);
    expect(fromDoc).toEqual(await squashUpdates(updates, Y.encodeStateAsUpdate(doc)));
    // A replica holding the text from before the keys ends equal to the document.
    const replica = new Y.Doc();
    Y.applyUpdate(replica, before);
    Y.applyUpdate(replica, fromDoc);
    expect(replica.getText('t').toString()).toBe(text.toString());
    // A change the open document never saw: merged as it stands.
    const other = new Y.Doc();
    other.getText('t').insert(0, 'ailleurs');
    const foreign = Y.encodeStateAsUpdate(other);
    expect(await squashUpdates([...updates, foreign], doc)).toEqual(Y.mergeUpdates([...updates, foreign]));
  });
});
