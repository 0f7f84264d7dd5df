// A day of offline typing coming back online: 10,000 and 50,000 one-character
// edits in one scene on device A, in the memory and the SQLite store, then A
// syncs and B pulls over the loopback account server. Bodies on the wire
// (headers not counted) beside the floor, the update from the scene before
// to the scene after in Yjs's own encoding; A's cycle and its longest task on
// the page's thread (goals: under 1 s for 50,000, no task over 50 ms); B's
// convergence; and the requests one later keystroke takes each side (goal 2).
import { contentOf, nodeFromJson, plainText } from '@ombrail/core';
import { MemoryStorage, SqliteStorage, type StorageAdapter } from '@ombrail/storage';
import { afterAll, bench, describe } from 'vitest';
import * as Y from 'yjs';
import { CommandHost, hostDriver } from '../../../packages/storage/test/command-host';
import { AccountServer } from '../src/account-server';
import { SimDevice } from '../test/sync-device';

const PROJECT = '0000000000000000000000000p';
const DOC = 'doc:000000000000000000000000d1';
const EDITS = [10_000, 50_000];

interface Traffic {
  requests: number;
  sent: number;
  received: number;
  /** Of `sent`, what compaction snapshots took. */
  snapshots: number;
}

const zero = (traffic: Traffic) => Object.assign(traffic, { requests: 0, sent: 0, received: 0, snapshots: 0 });

/** A fetch that counts requests and body bytes both ways. */
function counted(traffic: Traffic): typeof fetch {
  return async (input, init) => {
    traffic.requests += 1;
    if (typeof init?.body === 'string') {
      traffic.sent += Buffer.byteLength(init.body);
      if (String(input).includes('/sync/snapshot')) traffic.snapshots += Buffer.byteLength(init.body);
    }
    const answer = await fetch(input, init);
    traffic.received += (await answer.clone().arrayBuffer()).byteLength;
    return answer;
  };
}

/** The longest stretch the thread stayed busy while `work` ran, seen from a timer chain. */
async function longestTask<T>(work: () => Promise<T>): Promise<{ result: T; longest: number }> {
  let longest = 0;
  let last = performance.now();
  let running = true;
  const beat = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (running) setTimeout(beat, 0);
  };
  setTimeout(beat, 0);
  try {
    return { result: await work(), longest };
  } finally {
    running = false;
  }
}

const figures = new Map<string, string[]>();
let host: CommandHost | null = null;
let stores = 0;

function storage(kind: 'memory' | 'sqlite'): StorageAdapter {
  if (kind === 'memory') return new MemoryStorage();
  host ??= CommandHost.start();
  return new SqliteStorage(hostDriver(host, `bench-${(stores += 1)}`));
}

const ratio = (bytes: number, floor: number) => `${bytes} bytes, ${(bytes / floor).toFixed(2)}× the floor (goal ≤ 3×)`;

async function run(kind: 'memory' | 'sqlite', edits: number): Promise<void> {
  const server = await AccountServer.start();
  const up: Traffic = { requests: 0, sent: 0, received: 0, snapshots: 0 };
  const down: Traffic = { requests: 0, sent: 0, received: 0, snapshots: 0 };
  const a = await SimDevice.sign(server, { email: 'a@example.org', name: 'A', fetch: counted(up), storage: storage(kind) });
  const b = await SimDevice.sign(server, { email: 'a@example.org', name: 'B', fetch: counted(down), storage: storage(kind) });
  try {
    await a.api.putProject(PROJECT, { title: 'Banc' });
    await a.engine.syncNow();
    await b.engine.syncNow();
    const doc = await a.doc(PROJECT, DOC);
    await a.edit(PROJECT, DOC, () => contentOf(doc).insert(0, [nodeFromJson({ type: 'paragraph', content: [{ type: 'text', text: 'Il pleuvait.' }] })]));
    await a.engine.syncNow();
    await b.engine.syncNow();
    const initial = Y.encodeStateAsUpdate(doc);
    const text = () => ((contentOf(doc).get(0) as Y.XmlElement).get(0) as Y.XmlText);

    a.engine.setOnline(false);
    for (let i = 0; i < edits; i++) await a.edit(PROJECT, DOC, () => text().insert(text().length, 'abcdefghijklmnopqrstuvwxyz'[i % 26]!));
    const floor = Y.encodeStateAsUpdate(doc, Y.encodeStateVectorFromUpdate(initial)).byteLength;

    zero(up);
    zero(down);
    a.engine.setOnline(true);
    const started = performance.now();
    const { longest } = await longestTask(() => a.engine.syncNow());
    const cycle = performance.now() - started;
    const left = await a.storage.outboxSize();
    const upFigures = { ...up };

    const pulled = performance.now();
    await b.engine.syncNow();
    const converged = performance.now() - pulled;
    const same = plainText(await b.doc(PROJECT, DOC)) === plainText(doc);
    const downFigures = { ...down };

    // One keystroke once both are online and even.
    zero(up);
    zero(down);
    await a.edit(PROJECT, DOC, () => text().insert(0, '«'));
    await a.engine.syncNow();
    await b.engine.syncNow();
    const seen = plainText(await b.doc(PROJECT, DOC)).startsWith('«');

    figures.set(`${kind} ${edits}`, [
      `${edits} one-character offline edits, ${kind} store (floor: ${floor} bytes, the scene's update from before to after)`,
      `  A → server: ${ratio(upFigures.sent, floor)}, of which the compaction snapshot ${upFigures.snapshots}; answers ${upFigures.received} bytes; ${upFigures.requests} requests; outbox left: ${left}`,
      `  server → B: ${ratio(downFigures.received, floor)}; ${downFigures.requests} requests; converged: ${same}`,
      `  A's cycle: ${cycle.toFixed(0)} ms (goal < 1000 ms at 50,000), longest task ${longest.toFixed(1)} ms (goal ≤ 50 ms); B's convergence: ${converged.toFixed(0)} ms`,
      `  one keystroke afterwards: A ${up.requests} requests, B ${down.requests} requests (goal ≤ 2 each), seen by B: ${seen}`,
    ]);
  } finally {
    await a.close();
    await b.close();
    await server.close();
  }
}

const once = { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 };
describe('a long offline session back online', () => {
  for (const kind of ['memory', 'sqlite'] as const) {
    for (const edits of EDITS) bench(`${edits} one-character edits, ${kind} store`, () => run(kind, edits), once);
  }
});

afterAll(async () => {
  await host?.stop();
  console.log(['', ...[...figures.values()].flat(), ''].join('\n'));
});
