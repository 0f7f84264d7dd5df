// A day of offline typing coming back online: 10,000 and 50,000 one-character
// edits in one scene on device A, in the memory and the SQLite store, then A
// syncs and B pulls over the loopback account server. Bodies on the wire
// (headers not counted) beside the floor, the update from the scene before
// to the scene after in Yjs's own encoding; A's cycle and its longest task on
// the page's thread (goals: under 1 s for 50,000, no task over 50 ms); B's
// convergence; and the requests one later keystroke takes each side (goal 2).
// Times are given as min / median / max over the runs, each beside two bare
// figures of the same run: the store alone reading the outbox page by page as
// the engine does, and the longest gap of the same timer chain on an idle
// thread (what a busy machine adds to any task).
import { OUTBOX_PAGE, OUTBOX_PAGE_BYTES, contentOf, nodeFromJson, plainText } from '@ombrail/core';
import { MemoryStorage, SqliteStorage, type StorageAdapter } from '@ombrail/storage';
import { afterAll, bench, describe } from 'vitest';
import * as Y from 'yjs';
import { CommandHost, hostDriver } from '../../../packages/storage/test/command-host';
import { AccountServer } from '@ombrail/account-server';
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

/** The longest gap of the timer chain while the thread has nothing to do, over `ms`. */
async function idleGap(ms: number): Promise<number> {
  const { longest } = await longestTask(() => new Promise((resolve) => setTimeout(resolve, ms)));
  return longest;
}

/** The store alone reading a project's whole outbox in the engine's pages. */
async function bareRead(store: StorageAdapter, projectId: string): Promise<number> {
  const started = performance.now();
  let after: string | undefined;
  for (;;) {
    const page = await store.outboxEntries({ projectId, limit: OUTBOX_PAGE, maxBytes: OUTBOX_PAGE_BYTES, after });
    if (page.length === 0) return performance.now() - started;
    after = page.at(-1)!.id;
  }
}

interface Run {
  lines: string[];
  cycle: number;
  longest: number;
  converged: number;
  bare: number;
  idle: number;
}

const runs = new Map<string, Run[]>();

function spread(values: number[], digits = 0): string {
  const sorted = [...values].sort((x, y) => x - y);
  const median = sorted[Math.floor(sorted.length / 2)]!;
  return [sorted[0]!, median, sorted.at(-1)!].map((value) => value.toFixed(digits)).join(' / ');
}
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
    // Under the same timer chain as the cycle, which costs the thread too.
    const { result: bare } = await longestTask(() => bareRead(a.storage, PROJECT));

    zero(up);
    zero(down);
    a.engine.setOnline(true);
    const started = performance.now();
    const { longest } = await longestTask(() => a.engine.syncNow());
    const cycle = performance.now() - started;
    const idle = await idleGap(Math.min(cycle, 1000));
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

    const key = `${kind} ${edits}`;
    runs.set(key, [
      ...(runs.get(key) ?? []),
      {
        lines: [
          `${edits} one-character offline edits, ${kind} store (floor: ${floor} bytes, the scene's update from before to after)`,
          `  A → server: ${ratio(upFigures.sent, floor)}, of which the compaction snapshot ${upFigures.snapshots}; answers ${upFigures.received} bytes; ${upFigures.requests} requests; outbox left: ${left}`,
          `  server → B: ${ratio(downFigures.received, floor)}; ${downFigures.requests} requests; converged: ${same}`,
          `  one keystroke afterwards: A ${up.requests} requests, B ${down.requests} requests (goal ≤ 2 each), seen by B: ${seen}`,
        ],
        cycle,
        longest,
        converged,
        bare,
        idle,
      },
    ]);
  } finally {
    await a.close();
    await b.close();
    await server.close();
  }
}

// One timed iteration; the bench library runs the function twice more to
// learn whether it answers a promise, and each of those runs is a whole run
// too: every one is counted, three in all.
const once = { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 };
describe('a long offline session back online', () => {
  for (const kind of ['memory', 'sqlite'] as const) {
    for (const edits of EDITS) bench(`${edits} one-character edits, ${kind} store`, () => run(kind, edits), once);
  }
});

afterAll(async () => {
  await host?.stop();
  const lines = [...runs.values()].flatMap((all) => [
    ...all.at(-1)!.lines,
    `  times over ${all.length} runs, min / median / max:`,
    `    A's cycle: ${spread(all.map((run) => run.cycle))} ms (goal < 1000 ms at 50,000); bare: the store reading the outbox ${spread(all.map((run) => run.bare))} ms`,
    `    longest task: ${spread(all.map((run) => run.longest), 1)} ms (goal ≤ 50 ms); bare: an idle thread's longest gap ${spread(all.map((run) => run.idle), 1)} ms`,
    `    B's convergence: ${spread(all.map((run) => run.converged))} ms`,
  ]);
  console.log(['', ...lines, ''].join('\n'));
});
