// Opening a project of 2,000 nodes and 150,000 words through the workspace,
// cold (store → documents → structure ready) and warm, beside a bare read of
// the same stored structure; and the search manager's first index of that
// project and one incremental change, beside a bare index of the same entries.
// The store is the real SQLite store over the native command host when it is
// built, else the memory store (the figures say which).
import { CONTENT_FIELD, ProjectStructure, SearchIndex, docVisibleText, projectDocName, textDocName } from '@ombrail/core';
import { MemoryStorage, SqliteStorage, type StorageAdapter } from '@ombrail/storage';
import { existsSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { afterAll, test } from 'vitest';
import * as Y from 'yjs';
import { CommandHost, commandHostPath, hostDriver } from '../../../packages/storage/test/command-host';
import { readProjectEntries, textEntry } from '../src/lib/search/entries';
import { SearchManager } from '../src/lib/search/manager';
import { recordFrom } from '../src/lib/local/records';
import { loadDocUpdate, writeNewDoc } from '../src/lib/local/stored-docs';
import { createWorkspace } from '../src/lib/workspace/workspace';

const CHAPTERS = 100;
const SCENES_PER_CHAPTER = 15;
const NOTES = 397; // with the 3 roots: 2,000 nodes
const WORDS_PER_SCENE = 100;

const WORDS = 'la nuit tombait sur le port et les voiles rentraient une à une dans le silence'.split(' ');
const sentence = (seed: number) => Array.from({ length: WORDS_PER_SCENE }, (_, i) => WORDS[(seed + i * 7) % WORDS.length]).join(' ');

const host = existsSync(commandHostPath()) ? CommandHost.start() : null;
const storeKind = host ? 'SQLite (command host)' : 'memory';
let memory: MemoryStorage | null = null;
function openStore(): StorageAdapter {
  if (host) return new SqliteStorage(hostDriver(host, 'ombrail-bench'));
  memory ??= new MemoryStorage();
  return memory;
}

afterAll(async () => {
  await host?.stop();
});

async function seed(): Promise<{ projectId: string; docIds: string[] }> {
  const storage = openStore();
  const doc = new Y.Doc();
  const structure = ProjectStructure.create(doc, { title: 'Banc', type: 'blank', language: 'fr' }, 1);
  const projectId = structure.meta().id;
  const { manuscript, research } = structure.roots();
  const docIds: string[] = [];
  for (let c = 0; c < CHAPTERS; c += 1) {
    const chapter = structure.addNode({ type: 'chapter', title: `Chapitre ${c + 1}`, position: { parentId: manuscript } });
    for (let s = 0; s < SCENES_PER_CHAPTER; s += 1) {
      const scene = structure.addNode({ type: 'scene', title: `Scène ${c + 1}.${s + 1}`, position: { parentId: chapter } });
      structure.setWords(scene, WORDS_PER_SCENE);
      docIds.push(structure.node(scene)!.docId!);
    }
  }
  for (let n = 0; n < NOTES; n += 1) structure.addNode({ type: 'note', title: `Note ${n + 1}`, position: { parentId: research } });
  await writeNewDoc(storage, projectDocName(projectId), doc, { projectId });
  await storage.putProject(recordFrom(projectId, structure, undefined, 1));
  for (const [i, docId] of docIds.entries()) {
    const text = new Y.Doc();
    const paragraph = new Y.XmlElement('paragraph');
    paragraph.insert(0, [new Y.XmlText(sentence(i))]);
    text.getXmlFragment(CONTENT_FIELD).insert(0, [paragraph]);
    await storage.appendUpdate(textDocName(docId), Y.encodeStateAsUpdate(text), { projectId });
  }
  const nodes = doc.getMap('nodes').size;
  const words = structure.manuscriptWords();
  structure.dispose();
  if (host) storage.close();
  console.log(`project: ${nodes} nodes, ${words} words in ${docIds.length} texts; store: ${storeKind}`);
  return { projectId, docIds };
}

async function median(runs: number, measure: () => Promise<number>): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < runs; i += 1) times.push(await measure());
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)]!;
}

const ms = (value: number) => `${value.toFixed(1).padStart(9)} ms`;

test('workspace and search figures', async () => {
  const { projectId, docIds } = await seed();
  const rows: [string, number][] = [];

  rows.push([
    'baseline: store read + bare decode of the structure',
    await median(5, async () => {
      const storage = openStore();
      const start = performance.now();
      const doc = new Y.Doc();
      Y.applyUpdate(doc, (await loadDocUpdate(storage, projectDocName(projectId)))!);
      new ProjectStructure(doc).tree();
      const time = performance.now() - start;
      if (host) storage.close();
      return time;
    }),
  ]);

  rows.push([
    'workspace cold: new workspace, openProject, tree ready',
    // Closing a workspace closes its store, which only the SQLite store can open again.
    await median(5, async () => {
      if (!host) return NaN;
      const start = performance.now();
      const ws = createWorkspace('bench', openStore(), { onError: (error) => console.error(error) });
      const project = await ws.openProject(projectId);
      project.structure.tree();
      const time = performance.now() - start;
      await project.release();
      await ws.close();
      return time;
    }),
  ]);

  const ws = createWorkspace('bench', openStore(), { onError: (error) => console.error(error) });
  await (await ws.openProject(projectId)).release();
  rows.push([
    'workspace warm: openProject within the grace delay',
    await median(20, async () => {
      const start = performance.now();
      const project = await ws.openProject(projectId);
      project.structure.tree();
      const time = performance.now() - start;
      await project.release();
      return time;
    }),
  ]);

  const storage = openStore();
  const readStructure = async () => {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, (await loadDocUpdate(storage, projectDocName(projectId)))!);
    return { doc, release: () => doc.destroy() };
  };
  const readText = (docId: string) => loadDocUpdate(storage, textDocName(docId));

  let start = performance.now();
  const lease = await readStructure();
  const { entries, texts } = readProjectEntries(lease.doc);
  lease.release();
  const bare = new SearchIndex();
  for (const entry of entries) bare.upsert(entry);
  for (const node of texts) bare.upsert(textEntry(node, await readText(node.docId)));
  rows.push(['baseline: bare index of the same entries', performance.now() - start]);

  const search = new SearchManager({ storage, readStructure, readText, onError: (error) => console.error(error) });
  start = performance.now();
  const handle = search.acquire(projectId);
  await search.settled();
  const first = performance.now() - start;
  rows.push([`search manager: first index (${texts.length + 2} idle steps)`, first]);
  if (handle.search('voiles').length === 0) throw new Error('the index found nothing');

  rows.push([
    'search manager: one changed text, taken up at once',
    await median(10, async () => {
      const began = performance.now();
      search.textChanged(projectId, docIds[0]!);
      await search.settled();
      return performance.now() - began;
    }),
  ]);
  rows.push([
    'baseline: one bare text entry re-indexed',
    await median(10, async () => {
      const began = performance.now();
      bare.upsert(textEntry(texts[0]!, await readText(texts[0]!.docId)));
      return performance.now() - began;
    }),
  ]);
  handle.release();
  await search.close();
  await ws.close();

  console.log(rows.map(([label, time]) => `${label.padEnd(60)} ${Number.isNaN(time) ? '      n/a' : ms(time)}`).join('\n'));
});
