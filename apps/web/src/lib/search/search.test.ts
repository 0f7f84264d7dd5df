import { CONTENT_FIELD, LOCAL_ORIGIN, ProjectStructure, SearchIndex } from '@ombrail/core';
import { MemoryStorage, type ProjectRecord } from '@ombrail/storage';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { readProjectEntries, stamp } from './entries';
import { GlobalSearch } from './global';
import { INDEX_FORMAT, SEARCH_DEBOUNCE_MS, SEARCH_PERSIST_MS, SearchManager, readStoredIndex } from './manager';
import { searchRelevance } from './relevance';

function textState(text: string): Uint8Array {
  const doc = new Y.Doc();
  const paragraph = new Y.XmlElement('paragraph');
  paragraph.insert(0, [new Y.XmlText(text)]);
  doc.getXmlFragment(CONTENT_FIELD).insert(0, [paragraph]);
  return Y.encodeStateAsUpdate(doc);
}

function project() {
  const doc = new Y.Doc();
  const structure = ProjectStructure.create(doc, { title: 'Roman', type: 'novel', language: 'fr' }, 1);
  const scene = structure.scenesInOrder()[0]!;
  structure.updateNode(scene.id, { title: 'La tempête', synopsis: 'Une tempête sur la lande' });
  const texts = new Map([[scene.docId!, textState('La tempête gronde sur la mer.')]]);
  return { doc, structure, scene, texts };
}

function manager(fixture: ReturnType<typeof project>, storage = new MemoryStorage()) {
  const readText = vi.fn(async (docId: string) => fixture.texts.get(docId) ?? null);
  const onError = vi.fn();
  const search = new SearchManager({
    storage,
    readStructure: async () => ({ doc: fixture.doc, release: () => undefined }),
    readText,
    onError,
  });
  return { search, storage, readText, onError };
}

const open: SearchManager[] = [];
afterEach(async () => {
  for (const search of open.splice(0)) await search.close();
  vi.useRealTimers();
});

describe('project search', () => {
  it('stamps an entry as FNV-1a and length in base 36', () => {
    expect(stamp({ id: 'x', kind: 'scene', title: 'abc', text: '' })).toBe('cw7rhr.b');
  });

  it('builds the index, then answers one hit per node with the better score', async () => {
    const fixture = project();
    const { search, storage, onError } = manager(fixture);
    open.push(search);
    const handle = search.acquire('p');
    expect(handle.search('tempête')).toEqual([]);
    await search.settled();
    expect(handle.ready()).toBe(true);
    const hits = handle.search('tempête');
    expect(hits.map((hit) => hit.id)).toEqual([fixture.scene.id]);
    expect(handle.count('tempête')).toEqual(new Map([['scene', 1]]));
    expect(handle.search('mer')[0]).toMatchObject({ id: fixture.scene.id });
    expect(handle.search('   ')).toEqual([]);
    handle.release();
    await search.settled();
    const pieces = (await storage.getSearchIndex('p'))!;
    expect(JSON.parse(pieces[0]!)).toMatchObject({ format: INDEX_FORMAT, pieces: pieces.length - 1 });
    expect(onError).not.toHaveBeenCalled();
  });

  it('finds a character named only by a mention, read as the name it shows', async () => {
    const fixture = project();
    const doc = new Y.Doc();
    const paragraph = new Y.XmlElement('paragraph');
    const mention = new Y.XmlElement('entityMention');
    mention.setAttribute('entityId', 'e1');
    mention.setAttribute('label', 'Marthe');
    paragraph.insert(0, [new Y.XmlText('avant la marée. '), mention, new Y.XmlText(' monta')]);
    doc.getXmlFragment(CONTENT_FIELD).insert(0, [paragraph]);
    fixture.texts.set(fixture.scene.docId!, Y.encodeStateAsUpdate(doc));
    const { search } = manager(fixture);
    open.push(search);
    const handle = search.acquire('p');
    await search.settled();
    const [hit] = handle.search('Marthe');
    expect(hit).toMatchObject({ id: fixture.scene.id });
    expect(hit!.snippet).toContain('marée. Marthe monta');
    handle.release();
  });

  it('writes the index again when it changed while being read in slices', async () => {
    const fixture = project();
    const { search, storage, onError } = manager(fixture);
    open.push(search);
    const sliced = vi.spyOn(SearchIndex.prototype, 'toPiecesInSlices').mockResolvedValueOnce(null);
    vi.useFakeTimers();
    search.acquire('p').release();
    // Written a slice at a time after its quiet, found changed, and written at the next one.
    await vi.advanceTimersByTimeAsync(1000 + 2 * (SEARCH_PERSIST_MS + 500));
    vi.useRealTimers();
    expect(sliced.mock.calls.length).toBeGreaterThanOrEqual(2);
    const stored = await readStoredIndex(await storage.getSearchIndex('p'), async () => undefined);
    expect(stored?.index.ranked('tempête').length).toBeGreaterThan(0);
    expect(onError).not.toHaveBeenCalled();
    sliced.mockRestore();
  });

  it.each([
    ['of format 1', ([head, ...rest]: string[]) => [JSON.stringify({ ...JSON.parse(head!), format: 1 }), ...rest]],
    ['without stamps', ([head, ...rest]: string[]) => [JSON.stringify({ ...JSON.parse(head!), stamps: undefined }), ...rest]],
    ['with a piece missing', (pieces: string[]) => pieces.slice(0, -1)],
    ['with a damaged piece', (pieces: string[]) => [...pieces.slice(0, -1), '{"index":']],
    ['of one text, damaged', () => ['{"format":2,"stamps":{},"index":{"v":1}}']],
    ['that is not JSON', () => ['{']],
  ])('rebuilds a stored index %s', async (_label, spoil) => {
    const fixture = project();
    const first = manager(fixture);
    first.search.acquire('p').release();
    await first.search.close();
    await first.storage.setSearchIndex('p', spoil((await first.storage.getSearchIndex('p'))!));

    const again = manager(fixture, first.storage);
    open.push(again.search);
    const handle = again.search.acquire('p');
    await again.search.settled();
    expect(handle.search('gronde')).toHaveLength(1);
    handle.release();
    await again.search.settled();
    const pieces = (await again.storage.getSearchIndex('p'))!;
    expect(JSON.parse(pieces[0]!)).toMatchObject({ format: INDEX_FORMAT, stamps: expect.any(Object) });
  });

  it('reads an index stored as one text by the previous version, then stores it in pieces', async () => {
    const fixture = project();
    const first = manager(fixture);
    first.search.acquire('p').release();
    await first.search.close();
    const stored = (await readStoredIndex(await first.storage.getSearchIndex('p'), async () => undefined))!;
    const stamps = Object.fromEntries(stored.stamps);
    await first.storage.setSearchIndex('p', [JSON.stringify({ format: 2, stamps, index: stored.index.toObject() })]);

    const again = manager(fixture, first.storage);
    open.push(again.search);
    const handle = again.search.acquire('p');
    await again.search.settled();
    expect(handle.search('gronde')).toHaveLength(1);
    // Its entries were kept: checking them against the texts changed none.
    expect(handle.version()).toBe(1);
    handle.release();
    await again.search.settled();
    const pieces = (await again.storage.getSearchIndex('p'))!;
    expect(pieces.length).toBeGreaterThan(1);
    expect(JSON.parse(pieces[0]!)).toMatchObject({ format: INDEX_FORMAT, pieces: pieces.length - 1 });
    expect((await readStoredIndex(pieces, async () => undefined))?.index.ranked('gronde')).toHaveLength(1);
  });

  /** A project held and indexed, its texts not read since, on fake timers. */
  async function heldOnFakeTimers() {
    const fixture = project();
    const { search, readText } = manager(fixture);
    open.push(search);
    const handle = search.acquire('p');
    await search.settled();
    readText.mockClear();
    vi.useFakeTimers();
    return { fixture, search, readText, handle };
  }

  it('takes up changes after one shared calm of 1500 ms', async () => {
    const { fixture, search, readText, handle } = await heldOnFakeTimers();
    fixture.texts.set(fixture.scene.docId!, textState('Le calme revient.'));
    search.textChanged('p', fixture.scene.docId!);
    await vi.advanceTimersByTimeAsync(1000);
    search.textChanged('other', 'x');
    await vi.advanceTimersByTimeAsync(1499);
    expect(readText).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1 + 100);
    expect(readText).toHaveBeenCalledWith(fixture.scene.docId);
    vi.useRealTimers();
    await search.settled();
    expect(handle.search('calme')).toHaveLength(1);
    expect(handle.search('gronde')).toHaveLength(0);
    handle.release();
  });

  it('keeps one timer while a writer types, and takes up the text once the keys stop', async () => {
    const { fixture, search, readText, handle } = await heldOnFakeTimers();
    fixture.texts.set(fixture.scene.docId!, textState('La marée monte.'));
    const timersSet = vi.spyOn(globalThis, 'setTimeout');
    // Three seconds of keys, 25 a second: far longer than the calm.
    for (let key = 0; key < 75; key++) {
      search.textChanged('p', fixture.scene.docId!);
      await vi.advanceTimersByTimeAsync(40);
    }
    expect(readText).not.toHaveBeenCalled();
    // The timer armed by the first key, waiting again twice for what was left of the calm.
    expect(timersSet.mock.calls.filter(([, ms]) => ms !== 0).length).toBeLessThanOrEqual(3);
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS - 40 - 1);
    expect(readText).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1 + 100);
    expect(readText).toHaveBeenCalledWith(fixture.scene.docId);
    timersSet.mockRestore();
    vi.useRealTimers();
    await search.settled();
    expect(handle.search('marée')).toHaveLength(1);
    handle.release();
  });

  it('keeps the index of a project nobody searches in memory while it changes, written once after the quiet, then let go', async () => {
    vi.useFakeTimers();
    const fixture = project();
    const { search, storage, onError } = manager(fixture);
    open.push(search);
    search.acquire('p').release();
    await vi.advanceTimersByTimeAsync(1000);
    // A full build is stored as it ends, not after the quiet: a page closed meanwhile would build it again.
    expect(await storage.getSearchIndex('p')).toBeDefined();
    const read = vi.spyOn(storage, 'getSearchIndex');
    const written = vi.spyOn(storage, 'setSearchIndex');
    for (const title of ['Orage', 'Grêle', 'Brume']) {
      fixture.structure.updateNode(fixture.scene.id, { title });
      search.structureChanged('p');
      await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS + 500);
    }
    expect(read).not.toHaveBeenCalled();
    expect(written).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(SEARCH_PERSIST_MS + 500);
    expect(written).toHaveBeenCalledTimes(1);
    // Out of memory: the next user reads the stored index, which holds the last title on both entries.
    const handle = search.acquire('p');
    await vi.advanceTimersByTimeAsync(1000);
    expect(read).toHaveBeenCalledTimes(1);
    expect(handle.search('brume').map((hit) => hit.id)).toEqual([fixture.scene.id]);
    expect(handle.search('gronde')[0]?.title).toBe('Brume');
    expect(handle.search('orage')).toEqual([]);
    handle.release();
    expect(onError).not.toHaveBeenCalled();
  });

  it('reads the entries through the open project\'s model as through a model of its own, and leaves it open', () => {
    const { doc, structure, scene } = project();
    structure.updateNode(scene.id, { keywords: ['nuit'], pov: 'Marthe' });
    expect(readProjectEntries(doc, structure)).toEqual(readProjectEntries(doc));
    const other = structure.addNode({ type: 'scene', title: 'Le port', position: { parentId: structure.roots().manuscript } });
    const before = readProjectEntries(doc, structure);
    structure.updateNode(scene.id, { title: 'Après' });
    const after = readProjectEntries(doc, structure);
    expect(after.texts.find((text) => text.nodeId === scene.id)?.title).toBe('Après');
    expect(after.entries.find((entry) => entry.id === scene.id)).toMatchObject({ title: 'Après', tags: ['nuit', 'Marthe'] });
    // The node the change did not touch keeps its entry, and its stamp, from the reading before.
    const unchanged = (read: typeof before) => read.entries.find((entry) => entry.id === other);
    expect(unchanged(after)).toBe(unchanged(before));
  });
});

describe('searchRelevance', () => {
  it('lets word counts pass, a synopsis reach the project index only, a new node reach both', () => {
    const { doc, structure, scene } = project();
    const seen: ReturnType<typeof searchRelevance>[] = [];
    doc.on('afterTransaction', (transaction: Y.Transaction) => seen.push(searchRelevance(transaction, doc)));
    structure.setWords(scene.id, 12);
    structure.updateNode(scene.id, { synopsis: 'Autre' });
    structure.updateNode(scene.id, { title: 'Autre titre' });
    structure.addNode({ type: 'scene', title: 'Nouvelle', position: { parentId: scene.parentId! } });
    doc.transact(() => doc.getMap('meta').set('title', 'x'), LOCAL_ORIGIN);
    expect(seen).toEqual([
      { project: false, global: false },
      { project: true, global: false },
      { project: true, global: true },
      { project: true, global: true },
      { project: false, global: false },
    ]);
  });
});


describe('global search', () => {
  it('finds projects, scenes and entities across projects while held, rebuilt once after grouped changes', async () => {
    const fixture = project();
    const card = { id: 'p', title: 'Roman', trashedAt: null } as ProjectRecord;
    const trashed = { id: 't', title: 'Tempête jetée', trashedAt: 5 } as ProjectRecord;
    const readStructure = vi.fn(async (projectId: string) => (projectId === 'p' ? { doc: fixture.doc, release: () => undefined } : null));
    const global = new GlobalSearch({ listProjects: async () => [card, trashed], readStructure, onError: vi.fn() });
    const handle = global.acquire();
    expect(handle.search('tempête')).toEqual([]);
    await global.settled();
    expect(handle.search('tempête')).toMatchObject([{ id: fixture.scene.id, projectId: 'p', projectTitle: 'Roman', kind: 'scene' }]);
    expect(handle.search('roman')[0]).toMatchObject({ id: 'p', projectId: 'p' });

    readStructure.mockClear();
    vi.useFakeTimers();
    global.invalidate();
    global.invalidate();
    await vi.advanceTimersByTimeAsync(500);
    vi.useRealTimers();
    await global.settled();
    expect(readStructure).toHaveBeenCalledTimes(1);
    handle.release();
    expect(handle.ready()).toBe(false);
    global.close();
  });
});
