import { afterAll, bench, describe } from 'vitest';
import * as Y from 'yjs';
import { CommandHost, hostDriver } from '../test/command-host';
import { MemoryStorage } from '../src/memory/memory-storage';
import { SqliteStorage } from '../src/sqlite/sqlite-storage';
import type { StorageAdapter } from '../src/types';

// The page's typical life of a document: 10,000 keystrokes stored with their
// outbox rows, the outbox read back (and acknowledged) in bounded pages as a
// push does, then one compaction of everything written.

const UPDATES = 10_000;
const PAGE = { maxBytes: 8 * 1024, limit: 500 };
const DOC = 'doc:01hzzzzzzzzzzzzzzzzzzzzzzz';

function typing(count: number): { updates: Uint8Array[]; snapshot: Uint8Array } {
  const doc = new Y.Doc();
  const updates: Uint8Array[] = [];
  doc.on('update', (update: Uint8Array) => updates.push(update));
  const text = doc.getText('content');
  for (let i = 0; i < count; i += 1) text.insert(text.length, i % 7 === 6 ? ' ' : 'a');
  return { updates, snapshot: Y.encodeStateAsUpdate(doc) };
}

const { updates, snapshot } = typing(UPDATES);
const bytes = updates.reduce((sum, u) => sum + u.byteLength, 0);

const rate = (count: number, ms: number): string => `${Math.round((count / ms) * 1000).toLocaleString('en')}/s`;

async function workload(label: string, store: StorageAdapter): Promise<void> {
  let start = performance.now();
  for (const update of updates) await store.appendUpdate(DOC, update, { projectId: 'p', hlc: '0lx9k2a3b-0000-device' });
  const append = performance.now() - start;

  start = performance.now();
  let pages = 0;
  let read = 0;
  for (;;) {
    const page = await store.outboxEntries({ projectId: 'p', ...PAGE });
    if (page.length === 0) break;
    pages += 1;
    read += page.length;
    await store.ackOutbox(page.map((entry) => entry.id));
  }
  const paging = performance.now() - start;

  const { seq } = await store.loadDoc(DOC);
  start = performance.now();
  await store.compactDoc(DOC, snapshot, { upToSeq: seq });
  const compact = performance.now() - start;

  console.log(
    `${label}: append ${UPDATES.toLocaleString('en')} updates (${bytes.toLocaleString('en')} bytes) with outbox rows ` +
      `${append.toFixed(0)} ms (${rate(UPDATES, append)}); ` +
      `outbox read and acknowledged in ${pages} pages of ≤ ${PAGE.limit} entries / ${PAGE.maxBytes} bytes ` +
      `${paging.toFixed(0)} ms (${rate(read, paging)} entries); ` +
      `compaction of ${UPDATES.toLocaleString('en')} updates ${compact.toFixed(1)} ms`,
  );
}

const once = { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 };

describe('storage: 10,000 updates, bounded outbox pages, one compaction', () => {
  const host = CommandHost.start();
  let run = 0;
  afterAll(async () => {
    await host.stop();
  });

  bench(
    'SqliteStorage over the native command host',
    async () => {
      const store = new SqliteStorage(hostDriver(host, `bench-${(run += 1)}`));
      await workload('SqliteStorage (command host)', store);
      await store.destroy();
    },
    once,
  );

  bench(
    'MemoryStorage',
    async () => {
      const store = new MemoryStorage();
      await workload('MemoryStorage', store);
      await store.destroy();
    },
    once,
  );
});
