// The workspace's own cost when opening a large project cold, split into the
// store's read, the documents' apply, and the rest (pool set-up and library
// card), beside a bare persisted document of the same project; the same with
// 300 uncompacted updates after the snapshot; a reopen within the grace
// delay; and a keystroke on one device seen on another over the loopback
// account server.
import { createApiClient } from '@ombrail/api-client';
import { CONTENT_FIELD, LOCAL_ORIGIN, ProjectStructure, newId, projectDocName } from '@ombrail/core';
import { MemoryStorage, SqliteStorage, persistDoc, type StorageAdapter } from '@ombrail/storage';
import { AccountServer } from '@ombrail/account-server';
import { existsSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { afterAll, test } from 'vitest';
import * as Y from 'yjs';
import { CommandHost, commandHostPath, hostDriver } from '../../../packages/storage/test/command-host';
import { recordFrom } from '../src/lib/local/records';
import { writeNewDoc } from '../src/lib/local/stored-docs';
import { createWorkspace, type Workspace } from '../src/lib/workspace/workspace';

const NODES = 2013;
const UNCOMPACTED = 300;
const host = existsSync(commandHostPath()) ? CommandHost.start() : null;
afterAll(async () => {
  await host?.stop();
});

function openStore(name: string): StorageAdapter {
  if (!host) throw new Error(`build the command host first: ${commandHostPath()}`);
  return new SqliteStorage(hostDriver(host, name));
}

async function median(runs: number, measure: () => Promise<number>): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < runs; i += 1) times.push(await measure());
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)]!;
}

/** A binder of NODES nodes (chapters of scenes, then notes), stored as one snapshot with its card. */
async function seed(name: string): Promise<{ projectId: string; bytes: number }> {
  const storage = openStore(name);
  const doc = new Y.Doc();
  const structure = ProjectStructure.create(doc, { title: 'Banc', type: 'blank', language: 'fr' }, 1);
  const projectId = structure.meta().id;
  const { manuscript, research } = structure.roots();
  let made = doc.getMap('nodes').size;
  for (let c = 0; made < 1600; c += 1) {
    const chapter = structure.addNode({ type: 'chapter', title: `Chapitre ${c + 1}`, position: { parentId: manuscript } });
    made += 1;
    for (let s = 0; s < 15 && made < 1600; s += 1, made += 1) structure.addNode({ type: 'scene', title: `Scène ${c + 1}.${s + 1}`, position: { parentId: chapter } });
  }
  for (; made < NODES; made += 1) structure.addNode({ type: 'note', title: `Note ${made}`, position: { parentId: research } });
  const bytes = Y.encodeStateAsUpdate(doc).byteLength;
  await writeNewDoc(storage, projectDocName(projectId), doc, { projectId });
  await storage.putProject(recordFrom(projectId, structure, undefined, 1));
  structure.dispose();
  storage.close();
  return { projectId, bytes };
}

const partsOf = (stored: { snapshot: Uint8Array | null; updates: Uint8Array[] }) => (stored.snapshot ? [stored.snapshot, ...stored.updates] : stored.updates);

/** Small title changes appended after the snapshot, as a day of edits leaves them. */
async function appendUpdates(name: string, projectId: string): Promise<void> {
  const storage = openStore(name);
  const doc = new Y.Doc();
  const stored = await storage.loadDoc(projectDocName(projectId));
  for (const update of partsOf(stored)) Y.applyUpdate(doc, update);
  const meta = doc.getMap('meta');
  const writes: Promise<void>[] = [];
  doc.on('update', (update: Uint8Array) => void writes.push(storage.appendUpdate(projectDocName(projectId), update, { outbox: false, projectId })));
  for (let i = 0; i < UNCOMPACTED; i += 1) meta.set('subtitle', `Version ${i}`);
  await Promise.all(writes);
  storage.close();
}

async function openFigures(name: string, projectId: string, before?: () => Promise<void>) {
  const split = { load: [] as number[], apply: [] as number[] };
  const bare = await median(5, async () => {
    await before?.();
    const storage = openStore(name);
    const start = performance.now();
    const stored = await storage.loadDoc(projectDocName(projectId));
    split.load.push(performance.now() - start);
    const doc = new Y.Doc();
    const applied = performance.now();
    doc.transact(() => {
      for (const update of partsOf(stored)) Y.applyUpdate(doc, update);
    });
    split.apply.push(performance.now() - applied);
    doc.destroy();
    storage.close();
    return performance.now() - start;
  });
  const persisted = await median(5, async () => {
    await before?.();
    const storage = openStore(name);
    const doc = new Y.Doc();
    const start = performance.now();
    const persistence = persistDoc(storage, projectDocName(projectId), doc, { projectId });
    await persistence.ready;
    const time = performance.now() - start;
    await persistence.destroy();
    doc.destroy();
    storage.close();
    return time;
  });
  const workspace = await median(5, async () => {
    await before?.();
    const start = performance.now();
    const ws = createWorkspace('bench', openStore(name), { onError: (error) => console.error(error), releaseGraceMs: 0 });
    const project = await ws.openProject(projectId);
    const time = performance.now() - start;
    await project.release();
    await ws.close();
    return time;
  });
  const mid = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
  return { load: mid(split.load), apply: mid(split.apply), bare, persisted, workspace };
}

async function device(server: AccountServer, name: string, clock: { time: number }): Promise<Workspace> {
  let token: string | null = null;
  const api = createApiClient({ baseUrl: server.url, auth: { kind: 'token', getToken: () => token } });
  const input = { email: 'banc@example.org', password: 'correct horse battery', device: { name, platform: 'linux' as const, app_version: 'bench' } };
  const answer = await api.login({ ...input, remember: true }).catch(() => api.register({ ...input, name: 'Banc', locale: 'fr', marketing_opt_in: false }));
  token = (answer as { token?: string }).token ?? null;
  return createWorkspace((answer as { user: { id: string } }).user.id, new MemoryStorage(), {
    now: () => clock.time,
    onError: (error) => console.error(error),
    sync: { api, tabs: { locks: null, channel: null } },
  });
}

const ms = (value: number) => `${value.toFixed(2).padStart(9)} ms`;

test('workspace opening and two devices', async () => {
  const rows: [string, string][] = [];
  const { projectId, bytes } = await seed('ombrail-bench-open');
  console.log(`structure: ${NODES} nodes, snapshot ${(bytes / 1e6).toFixed(2)} MB; store: SQLite (command host)`);
  for (const [label, before] of [
    ['snapshot only', undefined],
    [`${UNCOMPACTED} uncompacted updates`, () => appendUpdates('ombrail-bench-open', projectId)],
  ] as const) {
    // The workspace compacts on load: each run gets its updates again first.
    const figures = await openFigures('ombrail-bench-open', projectId, before);
    rows.push([`${label}: store read (load)`, ms(figures.load)]);
    rows.push([`${label}: apply`, ms(figures.apply)]);
    rows.push([`${label}: baseline bare read + apply`, ms(figures.bare)]);
    rows.push([`${label}: baseline bare persistDoc ready`, ms(figures.persisted)]);
    rows.push([`${label}: workspace cold createWorkspace + openProject`, ms(figures.workspace)]);
    rows.push([`${label}: set-up and card (workspace - persistDoc)`, `${ms(figures.workspace - figures.persisted)} (${(((figures.workspace - figures.persisted) / figures.persisted) * 100).toFixed(1)} %)`]);
  }

  const warm = createWorkspace('bench', openStore('ombrail-bench-open'), { onError: (error) => console.error(error) });
  await (await warm.openProject(projectId)).release();
  rows.push([
    'reopen within the grace delay',
    ms(
      await median(20, async () => {
        const start = performance.now();
        const project = await warm.openProject(projectId);
        const time = performance.now() - start;
        await project.release();
        return time;
      }),
    ),
  ]);
  await warm.close();

  const server = await AccountServer.start();
  const clock = { time: Date.now() };
  const [a, b] = [await device(server, 'Bureau', clock), await device(server, 'Portable', clock)];
  const shared = await a.createProject({ title: 'Deux', type: 'novel', language: 'fr' });
  const docId = newId(clock.time);
  const textA = await a.openText(shared, docId);
  textA.doc.transact(() => textA.doc.getXmlFragment(CONTENT_FIELD).insert(0, [new Y.XmlElement('paragraph')]), LOCAL_ORIGIN);
  await a.flush();
  await a.sync.syncNow();
  await b.sync.syncNow();
  const textB = await b.openText(shared, docId);
  const paragraph = () => textA.doc.getXmlFragment(CONTENT_FIELD).get(0) as Y.XmlElement;
  let typed = 0;
  const keystroke = await median(21, async () => {
    typed += 1;
    const start = performance.now();
    textA.doc.transact(() => {
      const first = paragraph().get(0);
      if (first instanceof Y.XmlText) first.insert(first.length, 'a');
      else paragraph().insert(0, [new Y.XmlText('a')]);
    }, LOCAL_ORIGIN);
    await a.flush();
    await a.sync.syncNow();
    await b.sync.syncNow();
    const line = (textB.doc.getXmlFragment(CONTENT_FIELD).get(0) as Y.XmlElement | undefined)?.get(0);
    const seen = line instanceof Y.XmlText ? line.length : 0;
    if (seen !== typed) throw new Error(`B has ${seen} of ${typed} keystrokes`);
    return performance.now() - start;
  });
  rows.push(['keystroke on A seen on B (flush, push, pull over loopback), median', ms(keystroke)]);
  await textA.release();
  await textB.release();
  await a.close();
  await b.close();
  await server.close();

  console.log(rows.map(([label, value]) => `${label.padEnd(72)} ${value}`).join('\n'));
});
