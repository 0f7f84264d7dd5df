import { describe, expect, it } from 'vitest';
import { SearchIndex, type SearchDocument } from './index';
import { normalizeTerm, normalizeWithMap } from './normalize';

const docs: SearchDocument[] = [
  { id: 's1', kind: 'scene', title: 'Arrivée', text: "L'Été commence au château." },
  { id: 's2', kind: 'scene', title: 'La nuit', text: "Une nuit d'hiver, la neige tombe." },
  { id: 'n1', kind: 'note', title: 'Hiver', text: 'Notes sur le froid.', tags: ['saison'] },
  { id: 'e1', kind: 'entity', title: 'Le chat', text: 'Un chat noir.' },
  { id: 'q1', kind: 'quote', title: 'Citation', text: 'Il faisait nuit.', tags: ['hiver'] },
];

function built(): SearchIndex {
  const index = new SearchIndex();
  for (const doc of docs) index.upsert(doc);
  return index;
}

const ids = (hits: { id: string }[]) => hits.map((h) => h.id).sort();

describe('normalisation', () => {
  it.each([
    ['Été', 'ete'],
    ['ÇA', 'ca'],
    ['İstanbul', 'istanbul'],
    ['Œuvre', 'œuvre'],
  ])('%s gives %s', (term, expected) => {
    expect(normalizeTerm(term)).toBe(expected);
  });

  it('maps each normalised unit back to the written character', () => {
    const map = normalizeWithMap('Aİ😀é');
    expect(map.text).toBe('ai😀e');
    expect(map.start).toEqual([0, 1, 2, 2, 4]);
    expect(map.end).toEqual([1, 2, 4, 4, 5]);
  });
});

describe('SearchIndex', () => {
  it('finds words without accents or case and highlights them as written', () => {
    const [hit, ...rest] = built().search('ete');
    expect(rest).toEqual([]);
    expect(hit).toMatchObject({ id: 's1', kind: 'scene', title: 'Arrivée' });
    const [start, end] = hit!.highlights[0]!;
    expect(hit!.snippet.slice(start, end)).toBe('Été');
  });

  it.each([
    ['hiver nuit', ['q1', 's2']], // every term required
    ['chat', ['e1', 's1']], // "château" by prefix
    ['hivr', ['n1', 'q1', 's2']], // one typing error for a four-letter term
    ['nuot', ['q1', 's2']],
    ['ll', []], // no error allowed on two letters
    ['   ', []],
    ['saison', ['n1']], // tags are indexed
  ])('"%s"', (query, expected) => {
    const index = built();
    expect(ids(index.search(query))).toEqual(expected);
    expect(ids(index.matches(query))).toEqual(expected);
  });

  it('ranks titles first and applies kinds and limits', () => {
    const index = built();
    expect(index.search('hiver').map((h) => h.id)[0]).toBe('n1');
    expect(ids(index.search('nuit', { kinds: ['quote', 'note'] }))).toEqual(['q1']);
    expect(index.search('nuit', { limit: 1 })).toHaveLength(1);
    expect(index.search('nuit', { limit: 0 })).toEqual([]);
    expect(index.search('nuit', { limit: -1 })).toEqual([]);
  });

  it('replaces on upsert and removes', () => {
    const index = built();
    index.upsert({ id: 's1', kind: 'scene', title: 'Arrivée', text: 'Le printemps.' });
    expect(index.size()).toBe(5);
    expect(index.search('ete')).toEqual([]);
    expect(ids(index.search('printemps'))).toEqual(['s1']);
    index.remove('s1');
    index.remove('absent');
    expect(index.has('s1')).toBe(false);
    expect(index.size()).toBe(4);
  });

  it('answers a repeated query from the index as it is now, not as it was', () => {
    const index = built();
    expect(ids(index.search('nuit'))).toEqual(['q1', 's2']);
    expect(index.ranked('nuit')).toBe(index.ranked('nuit'));
    index.upsert({ id: 'n2', kind: 'note', title: 'Nuit blanche', text: '' });
    expect(ids(index.search('nuit'))).toEqual(['n2', 'q1', 's2']);
    index.remove('q1');
    expect(index.matches('nuit').map((m) => m.id).sort()).toEqual(['n2', 's2']);
  });

  it('builds an excerpt from the text as it is now, after the same text was excerpted before', () => {
    const index = built();
    const long = (word: string) => `${'mot '.repeat(1500)}${word} ${'fin '.repeat(1500)}`;
    index.upsert({ id: 's9', kind: 'scene', title: 'Long', text: long('tempête') });
    expect(index.search('tempête')[0]?.snippet).toContain('tempête');
    index.upsert({ id: 's9', kind: 'scene', title: 'Long', text: `${'fin '.repeat(3000)}orage tempête` });
    expect(index.search('tempête')[0]?.snippet).toContain('orage tempête');
  });

  it('reads back its stored form, texts included', () => {
    const index = built();
    const again = SearchIndex.fromJSON(index.toJSON());
    expect(again.search('hiver nuit')).toEqual(index.search('hiver nuit'));
    const copy = SearchIndex.fromObject(JSON.parse(JSON.stringify(index.toObject())));
    expect(copy.search('chat')[0]?.snippet).toBe('Un chat noir.');
  });

  it('writes its stored form in pieces a slice at a time, reads them back whole, and gives up when the index changes meanwhile', async () => {
    const index = built();
    // Enough terms for several slices, and discarded postings left behind.
    for (let i = 0; i < 600; i += 1) index.upsert({ id: `x${i}`, kind: 'note', title: `Mot${i}`, text: `terme${i} commun` });
    index.remove('x3');
    index.upsert({ id: 'x4', kind: 'note', title: 'Autre', text: 'remplacé' });
    let pauses = 0;
    const pieces = await index.toPiecesInSlices(async () => void (pauses += 1), 2_000);
    expect(pauses).toBeGreaterThan(1);
    expect(pieces!.length).toBeGreaterThan(8);
    const again = await SearchIndex.fromPieces(pieces!, async () => undefined);
    // The terms' tree may hold them in another order: compared by term.
    const whole = (of: SearchIndex) => {
      const value = JSON.parse(of.toJSON()) as { index: { index: [string, unknown][] } };
      value.index.index.sort(([a], [b]) => (a < b ? -1 : 1));
      return value;
    };
    expect(whole(again)).toEqual(whole(index));
    expect(again.search('terme12 commun')).toEqual(index.search('terme12 commun'));
    expect(again.has('x3')).toBe(false);
    again.upsert({ id: 'x5', kind: 'note', title: 'Cinq', text: 'nouveau' });
    expect(again.search('nouveau').map((hit) => hit.id)).toEqual(['x5']);
    // An empty index is one piece.
    const empty = (await new SearchIndex().toPiecesInSlices(async () => undefined))!;
    expect(empty).toHaveLength(1);
    expect((await SearchIndex.fromPieces(empty, async () => undefined)).search('mot')).toEqual([]);

    const changes: [string, () => void][] = [
      ['a write', () => index.upsert({ id: 'x9', kind: 'note', title: 'Neuf', text: '' })],
      ['a removal', () => index.remove('x10')],
      ['a search meeting discarded postings', () => void index.ranked('terme')],
    ];
    for (const [, change] of changes) {
      let first = true;
      const pause = async () => {
        if (first) change();
        first = false;
      };
      expect(await index.toPiecesInSlices(pause)).toBeNull();
    }
  });

  it.each([
    ['no piece', []],
    ['counts of another version', ['{"v":2}']],
    ['a piece that is not JSON', ['{"v":1,"serializationVersion":2}', '{']],
    ['an unknown collection', ['{"v":1,"serializationVersion":2}', '{"other":{}}']],
    ['two collections in a piece', ['{"v":1,"serializationVersion":2}', '{"documentIds":{},"fieldLength":{}}']],
    ['a malformed term', ['{"v":1,"serializationVersion":2}', '{"index":[["mot",[]]]}']],
    ['a foreign serialisation', ['{"v":1,"serializationVersion":9}']],
  ])('refuses pieces with %s as invalid_index', async (_label, pieces) => {
    await expect(SearchIndex.fromPieces(pieces, async () => undefined)).rejects.toThrow('invalid_index');
  });

  it.each([
    [{ v: 2, index: {} }],
    [{ v: 1 }],
    [{ v: 1, index: [] }],
    [{ v: 1, index: { documentCount: 'x' } }],
    [null],
  ])('refuses %j with invalid_index', (value) => {
    expect(() => SearchIndex.fromObject(value)).toThrow('invalid_index');
  });

  it('fails on malformed JSON with the parser error', () => {
    expect(() => SearchIndex.fromJSON('{')).toThrow(SyntaxError);
  });
});
