// Project files and statistics: a 50 MiB PDF through `upload` (store write,
// then the send to the loopback account server) beside a raw `fetch` POST of
// the same form; reading it back from the store and from the server; and the
// merged statistics of 400 days × 20 projects beside the bare store read.
// The store is the real SQLite store over the native command host when it is
// built, else the memory store (the figures say which).
import { createApiClient, type ApiClient } from '@ombrail/api-client';
import { newId, writingStats } from '@ombrail/core';
import { MemoryStorage, SqliteStorage, type StorageAdapter } from '@ombrail/storage';
import { AccountServer } from '@ombrail/account-server';
import { existsSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { afterAll, test } from 'vitest';
import { CommandHost, commandHostPath, hostDriver } from '../../../packages/storage/test/command-host';
import { AssetsService } from '../src/lib/organisation/assets';
import { MAX_ASSET_BYTES, SERVER_STATS_KEY } from '../src/lib/organisation/constants';
import { WritingStatsSync, statsKey, type TotalsByKey } from '../src/lib/organisation/stats';
import { shiftDay as addDays } from '@ombrail/core';

const DAYS = 400;
const PROJECTS = 20;
const TODAY = '2026-06-15';

const host = existsSync(commandHostPath()) ? CommandHost.start() : null;
const storeKind = host ? 'SQLite (command host)' : 'memory';
const storage: StorageAdapter = host ? new SqliteStorage(hostDriver(host, 'ombrail-bench-organisation')) : new MemoryStorage();
let server: AccountServer | null = null;

afterAll(async () => {
  if (host) storage.close();
  await server?.close();
  await host?.stop();
});

const ms = (value: number) => `${value.toFixed(1).padStart(9)} ms`;
async function timed<T>(work: () => Promise<T>): Promise<[number, T]> {
  const start = performance.now();
  const value = await work();
  return [performance.now() - start, value];
}
async function median(runs: number, measure: () => Promise<number>): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < runs; i += 1) times.push(await measure());
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)]!;
}

async function account(): Promise<{ api: ApiClient; token: string; projectId: string }> {
  server = await AccountServer.start();
  let token = '';
  const api = createApiClient({ baseUrl: server.url, auth: { kind: 'token', getToken: () => token } });
  const device = { name: 'Banc', platform: 'linux' as const, app_version: 'bench' };
  const answer = await api.register({ name: 'Banc', email: 'banc@example.org', password: 'correct horse battery', locale: 'fr', marketing_opt_in: false, device });
  token = (answer as { token?: string }).token ?? '';
  const projectId = newId();
  await api.putProject(projectId, { title: 'Banc' } as Parameters<ApiClient['putProject']>[1]);
  return { api, token, projectId };
}

function pdfOf(size: number): Uint8Array {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i += 4096) bytes[i] = i & 0xff;
  bytes.set(new TextEncoder().encode('%PDF-1.7\n'));
  return bytes;
}

test('project files and statistics figures', async () => {
  const rows: [string, number][] = [];
  const { api, token, projectId } = await account();
  const pdf = pdfOf(MAX_ASSET_BYTES);
  const file = { name: 'big.pdf', type: 'application/pdf', size: pdf.byteLength, arrayBuffer: async () => pdf.slice().buffer };
  const errors: unknown[] = [];
  let online = false;
  const assets = new AssetsService({
    storage,
    api,
    now: Date.now,
    onError: (error) => errors.push(error),
    online: () => online,
    addWebSource: () => Promise.reject(new Error('unused')),
  });

  const rawPost = () =>
    timed(async () => {
      const form = new FormData();
      form.append('id', newId());
      form.append('kind', 'pdf');
      form.append('file', new Blob([pdf as Uint8Array<ArrayBuffer>], { type: 'application/pdf' }), 'raw.pdf');
      const answer = await fetch(`${server!.url}/api/v1/projects/${projectId}/assets`, { method: 'POST', body: form, headers: { Authorization: `Bearer ${token}` } });
      if (!answer.ok) throw new Error(`raw POST: ${answer.status}`);
    });
  rows.push(['baseline: raw fetch POST of the 50 MiB form (median of 3)', await median(3, async () => (await rawPost())[0])]);

  const [stored, id] = await timed(() => assets.upload(projectId, file, 'pdf'));
  rows.push([`upload, offline: read + store write (${storeKind})`, stored]);
  online = true;
  const [sent] = await timed(() => assets.flushQueue());
  rows.push(['flushQueue: store read + send + mark uploaded', sent]);
  const sendOnly = () =>
    timed(() => api.uploadAsset(projectId, { id: newId(), kind: 'pdf', file: new Blob([pdf as Uint8Array<ArrayBuffer>], { type: 'application/pdf' }), name: 'b.pdf' }));
  rows.push(['send alone: the client upload of the same bytes (median of 3)', await median(3, async () => (await sendOnly())[0])]);
  // The upload answers once the file is stored; the send follows in the background.
  const [whole] = await timed(async () => {
    await assets.upload(projectId, file, 'pdf');
    await assets.settled();
  });
  rows.push(['upload, online: read + store write + send', whole]);
  if (errors.length > 0) throw errors[0] as Error;

  const [localRead] = await timed(() => assets.load(id));
  rows.push(['load from the store', localRead]);
  // A device that never kept the file: downloaded, not stored (no project given).
  const elsewhere = new AssetsService({
    storage: new MemoryStorage(),
    api,
    now: Date.now,
    onError: (error) => errors.push(error),
    online: () => true,
    addWebSource: () => Promise.reject(new Error('unused')),
  });
  const [download, downloaded] = await timed(() => elsewhere.load(id));
  if (!downloaded) throw new Error('nothing downloaded');
  rows.push(['load on another device: download', download]);

  // 400 days × 20 projects on this device, and the same keys from the server.
  const sums: TotalsByKey = {};
  const pushed: TotalsByKey = {};
  const inMemory = new MemoryStorage();
  for (let d = 0; d < DAYS; d += 1) {
    const day = addDays(TODAY, -d);
    for (let p = 0; p < PROJECTS; p += 1) {
      const projectKey = `p${p}`;
      const row = { day, projectId: projectKey, words: 100 + p, seconds: 60 };
      await storage.addWritingDay(row);
      await inMemory.addWritingDay(row);
      sums[statsKey(day, projectKey)] = { words: 150 + p, seconds: 90 };
      pushed[statsKey(day, projectKey)] = { words: 100 + p, seconds: 60 };
    }
  }
  await storage.setSetting(SERVER_STATS_KEY, { server: sums, pushed });
  await inMemory.setSetting(SERVER_STATS_KEY, { server: sums, pushed });
  const from = addDays(TODAY, -(DAYS - 1));
  // The same on the memory store: what the merge itself costs.
  rows.push([
    'baseline: memory store, both reads',
    await median(7, async () => (await timed(() => Promise.all([inMemory.writingDays(from, TODAY), inMemory.getSetting(SERVER_STATS_KEY)])))[0]),
  ]);
  const overMemory = new WritingStatsSync({ storage: inMemory, api: null, now: Date.now, onError: () => undefined, changed: () => undefined });
  rows.push(['memory store: days (merged)', await median(7, async () => (await timed(() => overMemory.days(from, TODAY)))[0])]);
  rows.push([
    `baseline: bare store read of ${DAYS * PROJECTS} writing days`,
    await median(7, async () => (await timed(() => storage.writingDays(from, TODAY)))[0]),
  ]);
  rows.push([
    `baseline: bare store read of the server sums (${DAYS * PROJECTS} keys)`,
    await median(7, async () => (await timed(() => storage.getSetting(SERVER_STATS_KEY)))[0]),
  ]);
  const sync = new WritingStatsSync({ storage, api: null, now: Date.now, onError: () => undefined, changed: () => undefined });
  rows.push([
    'days (merged with the server sums)',
    await median(7, async () => (await timed(() => sync.days(from, TODAY)))[0]),
  ]);
  const days = await sync.days(from, TODAY);
  rows.push([
    'writingStats of those days',
    await median(7, async () => (await timed(async () => writingStats({ days, today: TODAY, dailyGoal: 500, weekStartsOn: 1 })))[0]),
  ]);

  console.log(`store: ${storeKind}; send goal ≤ 1.5 × raw POST; statistics goal < 10 ms`);
  console.log(rows.map(([label, time]) => `${label.padEnd(60)} ${ms(time)}`).join('\n'));
});
