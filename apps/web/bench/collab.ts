// The reading edition of a 300-scene, 150,000-word novel built and
// fingerprinted by the collaboration service over the store, with the peak of
// live scene documents, beside the bare read of the same 300 texts (store →
// fresh document, one at a time) and the store's raw reads; and one presence
// heartbeat with three members on the loopback server, beside a bare request
// of the same server. Median of runs.
import { CONTENT_FIELD, ProjectStructure, editionFingerprint, projectDocName, textDocName } from '@ombrail/core';
import { MemoryStorage, SqliteStorage, type StorageAdapter } from '@ombrail/storage';
import { AccountServer } from '@ombrail/account-server';
import { createApiClient, type ApiClient } from '@ombrail/api-client';
import { existsSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { afterAll, test } from 'vitest';
import * as Y from 'yjs';
import { CommandHost, commandHostPath, hostDriver } from '../../../packages/storage/test/command-host';
import { CollabService } from '../src/lib/collab/service';
import { recordFrom } from '../src/lib/local/records';
import { loadDetachedDoc, loadDocUpdate, writeNewDoc } from '../src/lib/local/stored-docs';

const SCENES = 300;
const WORDS_PER_SCENE = 500;
const RUNS = 7;
const WORDS = 'la nuit tombait sur le port et les voiles rentraient une à une dans le silence'.split(' ');
const paragraph = (seed: number) => Array.from({ length: 50 }, (_, i) => WORDS[(seed + i * 7) % WORDS.length]).join(' ');

const host = existsSync(commandHostPath()) ? CommandHost.start() : null;
const storeKind = host ? 'SQLite (command host)' : 'memory';
const storage: StorageAdapter = host ? new SqliteStorage(hostDriver(host, 'ombrail-bench-collab')) : new MemoryStorage();

afterAll(async () => {
  if (host) {
    await storage.close();
    await host.stop();
  }
});

async function median(measure: () => Promise<number>): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < RUNS; i += 1) times.push(await measure());
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)]!;
}

async function timed(run: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await run();
  return performance.now() - start;
}

async function seed(): Promise<{ projectId: string; docIds: string[] }> {
  const doc = new Y.Doc();
  const structure = ProjectStructure.create(doc, { title: 'Banc', type: 'blank', language: 'fr' }, 1);
  const projectId = structure.meta().id;
  const docIds: string[] = [];
  for (let c = 0; c < SCENES / 10; c += 1) {
    const chapter = structure.addNode({ type: 'chapter', title: `Chapitre ${c + 1}`, position: { parentId: structure.roots().manuscript } });
    for (let s = 0; s < 10; s += 1) {
      const scene = structure.addNode({ type: 'scene', title: `Scène ${c + 1}.${s + 1}`, position: { parentId: chapter } });
      docIds.push(structure.node(scene)!.docId!);
    }
  }
  await writeNewDoc(storage, projectDocName(projectId), doc, { projectId });
  await storage.putProject(recordFrom(projectId, structure, undefined, 1));
  for (const [i, docId] of docIds.entries()) {
    const text = new Y.Doc();
    const paragraphs = Array.from({ length: WORDS_PER_SCENE / 50 }, (_, p) => {
      const element = new Y.XmlElement('paragraph');
      element.insert(0, [new Y.XmlText(paragraph(i * 10 + p))]);
      return element;
    });
    text.getXmlFragment(CONTENT_FIELD).insert(0, paragraphs);
    await storage.appendUpdate(textDocName(docId), Y.encodeStateAsUpdate(text), { projectId });
  }
  structure.dispose();
  return { projectId, docIds };
}

test('reading edition of a 300-scene novel', async () => {
  const { projectId, docIds } = await seed();
  let alive = 0;
  let peak = 0;
  const destroy = Y.Doc.prototype.destroy;
  const service = new CollabService({
    userId: 'u1',
    storage,
    api: null,
    sync: { setCollabActive: () => undefined, noteLocalEdit: () => undefined },
    now: Date.now,
    onError: (error) => console.error(error),
    roleOf: () => 'owner',
    readStructure: async (id) => {
      const doc = await loadDetachedDoc(storage, projectDocName(id));
      return doc ? { doc, release: () => destroy.call(doc) } : null;
    },
    readText: async (docId) => {
      alive += 1;
      peak = Math.max(peak, alive);
      return loadDocUpdate(storage, textDocName(docId));
    },
    discardLocal: async () => undefined,
  });
  // Scene documents end through `destroy`; the structure's release is not counted.
  Y.Doc.prototype.destroy = function (this: Y.Doc) {
    alive -= 1;
    destroy.call(this);
  };
  let words = 0;
  const build = await median(() =>
    timed(async () => {
      const edition = await service.buildEdition(projectId);
      words = edition.words;
      await editionFingerprint(edition);
    }),
  );
  Y.Doc.prototype.destroy = destroy;
  const bare = await median(() =>
    timed(async () => {
      for (const docId of docIds) {
        const doc = new Y.Doc();
        const state = await loadDocUpdate(storage, textDocName(docId));
        if (state) Y.applyUpdate(doc, state);
        doc.destroy();
      }
    }),
  );
  const raw = await median(() =>
    timed(async () => {
      for (const docId of docIds) await storage.loadDoc(textDocName(docId));
    }),
  );
  console.log(`edition: ${SCENES} scenes, ${words} words; store: ${storeKind}`);
  console.log(`  buildEdition + editionFingerprint: ${build.toFixed(0)} ms (goal < 1000 ms); peak live scene documents: ${peak} (must be 1)`);
  console.log(`  baseline, bare read into fresh documents: ${bare.toFixed(0)} ms; raw store reads: ${raw.toFixed(0)} ms`);
});

test('presence heartbeat with three members on loopback', async () => {
  const server = await AccountServer.start();
  try {
    const clients: ApiClient[] = [];
    for (const name of ['ana', 'bruno', 'carla']) {
      let token: string | null = null;
      const api = createApiClient({ baseUrl: server.url, auth: { kind: 'token', getToken: () => token } });
      const answer = (await api.register({
        name, email: `${name}@example.org`, password: 'correct horse battery', locale: 'fr', marketing_opt_in: false,
        device: { name: 'Poste', platform: 'linux', app_version: 'bench' },
      })) as { token: string };
      token = answer.token;
      clients.push(api);
    }
    const projectId = '0000000000000000000000000p';
    await clients[0]!.putProject(projectId, { title: 'Banc' });
    server.share(projectId, 'bruno@example.org', 'coauthor');
    server.share(projectId, 'carla@example.org', 'editor');
    const beat = { doc_name: null, awareness: null, typing: false };
    for (const api of clients) await api.heartbeat(projectId, beat);
    const samples = async (call: () => Promise<unknown>) => {
      const times: number[] = [];
      for (let i = 0; i < 51; i += 1) times.push(await timed(call));
      return times.sort((x, y) => x - y)[25]!;
    };
    const heartbeat = await samples(() => clients[0]!.heartbeat(projectId, beat));
    const bare = await samples(() => clients[0]!.me());
    console.log(`heartbeat round trip, 3 members: ${heartbeat.toFixed(2)} ms median (goal < 20 ms); baseline, bare request: ${bare.toFixed(2)} ms`);
  } finally {
    await server.close();
  }
});
