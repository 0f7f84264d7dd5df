// What keeping everything on disk costs. A push of one keystroke and a pull
// on a server that holds 1,000 projects' worth of state, beside the same
// requests on an empty server (goal: within 1.5×); keeping a 50 MiB upload
// beside writing the same bytes to a file and syncing it (goal: within 2×),
// and the whole upload beside the same request to a route that keeps
// nothing, which shows what the transfer itself costs. Both
// servers keep their state in a folder, synced at every commit; requests
// alternate between them so that a busy machine slows both alike.
import { closeSync, fsyncSync, mkdtempSync, openSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, bench, describe } from 'vitest';
import * as Y from 'yjs';
import { AccountServer } from '@ombrail/account-server';

const PROJECTS = 1_000;
const UPDATES_PER_PROJECT = 50;
const ROUNDS = 200;
const UPLOAD_BYTES = 50 * 1024 * 1024;
const UPLOADS = 5;
const MINE = '0000000000000000000000mine';

const figures: string[] = [];

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const ms = (value: number) => `${value.toFixed(2)} ms`;
const line = (label: string, figure: number, baseline: number, baselineLabel: string, goal: number) =>
  `  ${label}: ${ms(figure)} beside ${ms(baseline)} ${baselineLabel}: ${(figure / baseline).toFixed(2)}× (goal ≤ ${goal}×)`;

function update(text: string): string {
  const doc = new Y.Doc();
  doc.getText('t').insert(0, text);
  return Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64');
}

/**
 * A folder holding 1,000 projects of other accounts, each with members, an
 * update log, a snapshot and a version: written in the old file form, which
 * the server moves into its database in one go at start.
 */
function crowdedFolder(): string {
  const folder = mkdtempSync(join(tmpdir(), 'ombrail-bench-full-'));
  const snapshot = update('x'.repeat(4_000));
  const users = Array.from({ length: PROJECTS }, (_, i) => ({ id: `u${i}`, name: `U${i}`, email: `u${i}@example.test`, salt: 's', passwordHash: '00' }));
  const projects = users.map((user, i) => {
    const id = String(i).padStart(26, '0');
    const doc = `doc:${id}`;
    const log = Array.from({ length: UPDATES_PER_PROJECT }, (_, n) => ({ seq: n + 2, docName: doc, data: update(`k${n}`), hlc: `h${n}`, deviceId: 'd', userId: user.id, key: `d|${n}` }));
    return {
      id,
      fields: { title: `Projet ${i}` },
      ownerId: user.id,
      members: [[user.id, 'owner'], [users[(i + 1) % PROJECTS]!.id, 'coauthor']],
      seq: UPDATES_PER_PROJECT + 1,
      log,
      pushed: Object.fromEntries(log.map((entry) => [entry.key, entry.seq])),
      snapshots: { [doc]: { data: snapshot, seq: 1, hlc: 'h' } },
      createdAt: '2026-01-01T00:00:00Z',
      updatedAt: '2026-01-01T00:00:00Z',
    };
  });
  const versions = projects.map((project) => ({ id: `v${project.id}`, projectId: project.id, docName: `doc:${project.id}`, kind: 'auto', label: null, words: 1, snapshot, takenAt: 't', deviceName: null, authorName: null }));
  const docProject = Object.fromEntries(projects.map((project) => [`doc:${project.id}`, project.id]));
  writeFileSync(join(folder, 'account-server.json'), JSON.stringify({ users, projects, versions, docProject }));
  return folder;
}

interface Client {
  server: AccountServer;
  call(method: string, path: string, body?: unknown): Promise<unknown>;
  token: string;
}

async function client(folder: string): Promise<Client> {
  const server = await AccountServer.start({ folder, verifyOnRegistration: true });
  let token = '';
  const call = async (method: string, path: string, body?: unknown) => {
    const form = body instanceof FormData;
    const answer = await fetch(`${server.url}/api/v1${path}`, {
      method,
      headers: { ...(form ? {} : { 'Content-Type': 'application/json' }), ...(token ? { Authorization: `Bearer ${token}` } : {}) },
      body: body === undefined ? undefined : form ? body : JSON.stringify(body),
    });
    if (!answer.ok) throw new Error(`${method} ${path}: ${answer.status}`);
    return answer.json();
  };
  const device = { name: 'Banc', platform: 'linux', app_version: 'b' };
  const registered = (await call('POST', '/auth/register', { name: 'B', email: 'bench@example.test', password: 'long enough!!', locale: 'fr', device })) as { data: { token: string } };
  token = registered.data.token;
  await call('PUT', `/projects/${MINE}`, { title: 'Banc' });
  return { server, call, token };
}

async function timed(work: () => Promise<unknown>): Promise<number> {
  const started = performance.now();
  await work();
  return performance.now() - started;
}

async function requests(): Promise<void> {
  const emptyFolder = mkdtempSync(join(tmpdir(), 'ombrail-bench-empty-'));
  const fullFolder = crowdedFolder();
  const empty = await client(emptyFolder);
  const full = await client(fullFolder);
  try {
    const times = { emptyPush: [] as number[], fullPush: [] as number[], emptyPull: [] as number[], fullPull: [] as number[] };
    for (let round = 0; round < ROUNDS; round += 1) {
      const body = { project_id: MINE, docs: [{ name: `doc:${MINE}`, updates: [{ id: `o${round}`, data: update('a'), hlc: `h${round}` }] }] };
      const pull = `/sync/pull?project=${MINE}&since=${round}`;
      // Each goes first every other round, so neither gains from following the other.
      const pair = round % 2 === 0 ? ([empty, full] as const) : ([full, empty] as const);
      for (const side of pair) (side === empty ? times.emptyPush : times.fullPush).push(await timed(() => side.call('POST', '/sync/push', body)));
      for (const side of pair) (side === empty ? times.emptyPull : times.fullPull).push(await timed(() => side.call('GET', pull)));
    }
    figures.push(
      `requests, median of ${ROUNDS} (${PROJECTS} projects of ${UPDATES_PER_PROJECT} updates, a snapshot and a version each)`,
      line('push of one keystroke', median(times.fullPush), median(times.emptyPush), 'on an empty server', 1.5),
      line('pull of one update', median(times.fullPull), median(times.emptyPull), 'on an empty server', 1.5),
    );
  } finally {
    await empty.server.close();
    await full.server.close();
    rmSync(emptyFolder, { recursive: true, force: true });
    rmSync(fullFolder, { recursive: true, force: true });
  }
}

/** The bare cost of keeping the bytes: one file written and synced. */
function rawWrite(folder: string, data: Buffer, name: string): void {
  const fd = openSync(join(folder, name), 'w');
  try {
    for (let at = 0; at < data.byteLength; ) at += writeSync(fd, data, at);
    fsyncSync(fd);
  } finally {
    closeSync(fd);
  }
}

async function upload(): Promise<void> {
  const folder = mkdtempSync(join(tmpdir(), 'ombrail-bench-upload-'));
  const { server, call } = await client(join(folder, 'state'));
  try {
    const pdf = Buffer.alloc(UPLOAD_BYTES, 0x25);
    const form = (id: string) => {
      const data = new FormData();
      data.append('id', id);
      data.append('kind', 'pdf');
      data.append('file', new Blob([pdf], { type: 'application/pdf' }), 'gros.pdf');
      return data;
    };
    const keeping: number[] = [];
    const uploads: number[] = [];
    const discarded: number[] = [];
    const writes: number[] = [];
    for (let round = 0; round < UPLOADS; round += 1) {
      // Held once it has arrived in full: from its release to its answer is what keeping it costs.
      const gate = server.gate('POST', '/projects/:id/assets');
      let released = 0;
      void gate.arrived.then(() => {
        released = performance.now();
        gate.release();
      });
      uploads.push(await timed(() => call('POST', `/projects/${MINE}/assets`, form(`pdf${round}`))));
      keeping.push(performance.now() - released);
      // The same request to an address that keeps nothing: the cost of the transfer alone.
      server.http.once('POST', '/api/v1/discard', { status: 200, body: {} });
      discarded.push(await timed(() => call('POST', '/discard', form(`x${round}`))));
      writes.push(await timed(async () => rawWrite(folder, pdf, `raw${round}`)));
      // The test server records every request it answers: let the bodies go.
      server.http.requests.length = 0;
    }
    figures.push(
      `upload, median of ${UPLOADS}`,
      line(`keeping a ${UPLOAD_BYTES / 1024 / 1024} MiB upload, once received`, median(keeping), median(writes), 'for a raw file write and sync', 2),
      `  the whole upload over loopback: ${ms(median(uploads))} beside ${ms(median(discarded))} for the same request kept nowhere`,
    );
  } finally {
    await server.close();
    rmSync(folder, { recursive: true, force: true });
  }
}

const once = { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 };
describe('the account server on disk', () => {
  bench(`push and pull beside ${PROJECTS} stored projects`, requests, once);
  bench('a 50 MiB upload', upload, once);
});

afterAll(() => {
  console.log(['', ...figures, ''].join('\n'));
});
