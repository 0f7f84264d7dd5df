import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { LOCAL_ORIGIN } from '../ids/origins';
import { ProjectResearch } from './research';

function setup() {
  const doc = new Y.Doc();
  const research = new ProjectResearch(doc);
  const origins: unknown[] = [];
  doc.on('afterTransaction', (tr: Y.Transaction) => origins.push(tr.origin));
  return { doc, research, origins };
}

function code(run: () => unknown): string | undefined {
  try {
    run();
  } catch (error) {
    return (error as Error).message;
  }
  return undefined;
}

afterEach(() => vi.useRealTimers());

describe('ProjectResearch sources', () => {
  it('checks before writing and writes each change as one local transaction', () => {
    const { doc, research, origins } = setup();
    expect(code(() => research.addSource({ kind: 'video' as never, title: 'X' }))).toBe('invalid_kind');
    expect(code(() => research.addSource({ kind: 'book', title: '  ' }))).toBe('invalid_title');
    expect(code(() => research.updateSource('nope', { notes: 'x' }))).toBe('not_found');
    expect(code(() => research.trashSource('nope'))).toBe('not_found');
    expect(origins).toEqual([]);

    vi.useFakeTimers({ now: 1000 });
    const csl = { type: 'book', title: 'Notre-Dame', author: [{ family: 'Hugo', given: 'Victor' }] };
    const id = research.addSource({ kind: 'book', title: '  Notre-Dame ', csl, assetId: 'a1' });
    csl.author[0]!.family = 'changed';
    expect(research.source(id)).toEqual({
      id, kind: 'book', title: 'Notre-Dame', assetId: 'a1', url: null, archiveAssetId: null,
      csl: { type: 'book', title: 'Notre-Dame', author: [{ family: 'Hugo', given: 'Victor' }] },
      notes: '', tags: [], createdAt: 1000, updatedAt: 1000, trashedAt: null,
    });

    expect(code(() => research.updateSource(id, { title: ' ', notes: 'lost' }))).toBe('invalid_title');
    expect(research.source(id)?.notes).toBe('');

    vi.setSystemTime(2000);
    research.updateSource(id, { title: 'Notre-Dame', csl: { ...research.source(id)!.csl! }, url: null });
    expect(research.source(id)?.updatedAt).toBe(1000); // nothing differed
    research.updateSource(id, { notes: ' n ', tags: [' a', 'b', 'a', ''] });
    expect(research.source(id)).toMatchObject({ notes: ' n ', tags: ['a', 'b'], updatedAt: 2000 });

    const copy = research.source(id)!;
    copy.tags.push('z');
    copy.csl!.title = 'z';
    expect(research.source(id)).toMatchObject({ tags: ['a', 'b'], csl: { title: 'Notre-Dame' } });
    expect(origins.length).toBeGreaterThanOrEqual(2);
    expect(origins.every((o) => o === LOCAL_ORIGIN)).toBe(true);
    doc.destroy();
  });

  it('keeps tags added at once on two devices', () => {
    const a = setup();
    const id = a.research.addSource({ kind: 'note', title: 'Carnet' });
    a.research.updateSource(id, { tags: ['lieu'] });
    const b = setup();
    Y.applyUpdate(b.doc, Y.encodeStateAsUpdate(a.doc));
    a.research.updateSource(id, { tags: ['lieu', 'Paris'] });
    b.research.updateSource(id, { tags: ['lieu', 'Lyon'] });
    Y.applyUpdate(a.doc, Y.encodeStateAsUpdate(b.doc));
    Y.applyUpdate(b.doc, Y.encodeStateAsUpdate(a.doc));
    const tags = a.research.source(id)!.tags;
    expect([...tags].sort()).toEqual(['Lyon', 'Paris', 'lieu']);
    expect(b.research.source(id)!.tags).toEqual(tags);
    // Reordering or removing still gives exactly the new list.
    a.research.updateSource(id, { tags: ['Paris', 'lieu'] });
    expect(a.research.source(id)!.tags).toEqual(['Paris', 'lieu']);
  });

  it('lists by kind and trash, and restores only what is in the trash', () => {
    const { research, origins } = setup();
    vi.useFakeTimers({ now: 10 });
    const older = research.addSource({ kind: 'web', title: 'Page', url: 'https://example.org' });
    vi.setSystemTime(20);
    const newer = research.addSource({ kind: 'pdf', title: 'Thèse' });
    vi.setSystemTime(30);
    const third = research.addSource({ kind: 'pdf', title: 'Article' });
    expect(research.sources().map((s) => s.id)).toEqual([third, newer, older]);
    expect(research.sources('pdf').map((s) => s.id)).toEqual([third, newer]);

    vi.setSystemTime(40);
    research.trashSource(older);
    vi.setSystemTime(50);
    research.trashSource(third);
    research.trashSource(third); // already there: nothing
    expect(research.source(third)?.trashedAt).toBe(50);
    expect(research.trashedSources().map((s) => s.id)).toEqual([third, older]);
    expect(research.sources().map((s) => s.id)).toEqual([newer]);

    const count = origins.length;
    research.restoreSource(newer);
    expect(origins.length).toBe(count);
    research.restoreSource(third);
    expect(research.source(third)).toMatchObject({ trashedAt: null, updatedAt: 30 });
  });

  it('reads malformed stored values as their defaults', () => {
    const { doc, research } = setup();
    const map = new Y.Map<unknown>();
    doc.transact(() => {
      doc.getMap('sources').set('s', map);
      map.set('kind', 'video');
      map.set('csl', { title: 'no type' });
      map.set('tags', [' x ', 3, 'x', 'y']);
      map.set('trashedAt', 'yesterday');
      doc.getMap('sources').set('junk', 'not a map');
      const quote = new Y.Map<unknown>();
      doc.getMap('quotes').set('q', quote);
      quote.set('sourceId', 's');
      quote.set('text', 'Mot');
      quote.set('highlight', { page: 2 });
    });
    expect(research.source('s')).toMatchObject({ kind: 'note', csl: null, tags: ['x', 'y'], trashedAt: null, title: '' });
    expect(research.source('junk')).toBeUndefined();
    expect(research.quotes('s')[0]).toMatchObject({ highlight: null, sceneIds: [], locator: '', createdAt: 0 });
  });
});

describe('ProjectResearch quotations', () => {
  it('hides quotations of trashed sources, lists them by source, and deletes them with it', () => {
    const { research } = setup();
    vi.useFakeTimers({ now: 100 });
    const pdf = research.addSource({ kind: 'pdf', title: 'Thèse', assetId: 'pdf1' });
    const web = research.addSource({ kind: 'web', title: 'Page', archiveAssetId: 'html1' });
    expect(code(() => research.addQuote({ sourceId: 'nope', text: 'x' }))).toBe('not_found');
    expect(code(() => research.addQuote({ sourceId: pdf, text: ' ' }))).toBe('invalid_text');

    const q1 = research.addQuote({
      sourceId: pdf, text: ' La mer ', locator: ' p. 3 ', sceneIds: ['s1', 's1', ' s2'],
      highlight: { page: 3, rects: [[1, 2, 3, 4]] },
    });
    vi.setSystemTime(200);
    const q2 = research.addQuote({ sourceId: web, text: 'Le vent', sceneIds: ['s1'] });
    expect(research.quotes(pdf)[0]).toMatchObject({ text: 'La mer', locator: 'p. 3', sceneIds: ['s1', 's2'], note: '' });
    expect(research.quotesForScene('s1').map((q) => q.id)).toEqual([q1, q2]);

    research.trashSource(web);
    expect(research.quotes().map((q) => q.id)).toEqual([q1]);
    expect(research.quotesForScene('s1').map((q) => q.id)).toEqual([q1]);
    expect(research.quotes(web).map((q) => q.id)).toEqual([q2]);
    // A trashed source still takes new quotations.
    const q3 = research.addQuote({ sourceId: web, text: 'La pluie' });

    expect(research.deleteSource(web)).toEqual(['html1']);
    expect(research.quotes(web)).toEqual([]);
    expect(code(() => research.removeQuote(q3))).toBe('not_found');
    expect(research.deleteSource(pdf)).toEqual(['pdf1']);
    expect(research.quotes()).toEqual([]);
  });

  it('updates only what is given and checks the text first', () => {
    const { research } = setup();
    const src = research.addSource({ kind: 'book', title: 'Livre' });
    const id = research.addQuote({ sourceId: src, text: 'Un', note: 'n' });
    expect(code(() => research.updateQuote(id, { text: '  ', note: 'lost' }))).toBe('invalid_text');
    expect(code(() => research.updateQuote('nope', { note: 'x' }))).toBe('not_found');
    research.updateQuote(id, { locator: ' § 2 ', sceneIds: ['b', 'a'] });
    const quote = research.quotes(src)[0]!;
    expect(quote).toMatchObject({ text: 'Un', note: 'n', locator: '§ 2', sceneIds: ['b', 'a'] });
    quote.sceneIds.push('c');
    expect(research.quotesForScene('c')).toEqual([]);
    research.removeQuote(id);
    expect(research.quotes(src)).toEqual([]);
  });

  it('calls observers once per transaction, after the caches follow the change', () => {
    const { doc, research } = setup();
    const src = research.addSource({ kind: 'book', title: 'Livre' });
    const seen: number[] = [];
    const stop = research.observe(() => seen.push(research.quotes().length));
    research.addQuote({ sourceId: src, text: 'Un' });
    doc.transact(() => {
      research.addQuote({ sourceId: src, text: 'Deux' });
      // Inside the caller's transaction reads are already right.
      expect(research.quotes()).toHaveLength(2);
      research.trashSource(src);
    });
    expect(seen).toEqual([1, 0]);
    // Remote changes are observed too.
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
    new ProjectResearch(other).restoreSource(src);
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(other), 'remote');
    expect(seen).toEqual([1, 0, 2]);
    stop();
    doc.getMap('meta').set('title', 'x');
    research.addQuote({ sourceId: src, text: 'Trois' });
    expect(seen).toHaveLength(3);
    research.dispose();
  });
});
