import MiniSearch, { type Options, type SearchResult } from 'minisearch';
import { normalizeTerm } from './normalize';
import { buildSnippet, type NormalSlices, type Snippet } from './snippet';
import { fail } from '../shared/errors';
import { isRecord, textOf } from '../shared/readers';

export type SearchKind = 'scene' | 'note' | 'entity' | 'source' | 'quote';

export interface SearchDocument {
  id: string;
  kind: SearchKind;
  title: string;
  text: string;
  /** Keywords, labels, point of view...: lightly boosted. */
  tags?: string[];
}

export interface SearchHit {
  id: string;
  kind: SearchKind;
  title: string;
  score: number;
  snippet: string;
  highlights: [number, number][];
}

export interface SearchOptions {
  kinds?: SearchKind[];
  limit?: number;
}

/** A hit before its excerpt, in rank order: what ranking, grouping and counting need. */
export interface SearchMatch {
  readonly id: string;
  readonly kind: SearchKind;
  readonly title: string;
  readonly score: number;
  readonly terms: readonly string[];
  readonly text: string;
}

export interface SerializedIndex {
  v: 1;
  index: unknown;
}

const FORMAT = 1;

/** The index's options (the search benchmark's bare index takes the same). */
export const SEARCH_OPTIONS: Options<SearchDocument> = {
  idField: 'id',
  fields: ['title', 'tags', 'text'],
  storeFields: ['kind', 'title', 'text'],
  extractField: (document, field) => {
    const value = (document as unknown as Record<string, unknown>)[field];
    if (field === 'tags') return Array.isArray(value) ? value.join(' ') : '';
    return textOf(value);
  },
  processTerm: (term) => {
    const normal = normalizeTerm(term);
    return normal === '' ? null : normal;
  },
  searchOptions: {
    boost: { title: 3, tags: 1.5, text: 1 },
    prefix: true,
    fuzzy: 0.2,
    combineWith: 'AND',
  },
};

/**
 * MiniSearch's own state, as its `toJSON` reads it: read and written here a
 * slice at a time, since its own `toJSON`/`loadJS` walk a large index in one
 * task and freeze the page. These fields are private to the library, so its
 * version is pinned exactly in package.json (no range): a new version is
 * taken only once the stored-index round-trip tests pass against it.
 */
interface MiniState {
  _index: Iterable<[string, Map<number, Map<number, number>>]>;
  _documentCount: number;
  _nextId: number;
  _documentIds: Map<number, unknown>;
  _fieldIds: Record<string, number>;
  _fieldLength: Map<number, number[]>;
  _avgFieldLength: number[];
  _storedFields: Map<number, Record<string, unknown>>;
  _dirtCount: number;
}

/**
 * What the excerpts of one text keep: the normalised slices read so far, and
 * the last excerpt with the terms it was made for (a query typed a letter
 * further, or seen through another kind, mostly asks for the same again).
 */
interface TextExcerpts {
  slices: NormalSlices;
  chars: number;
  terms: string;
  excerpt: Snippet | null;
}

/** Characters of normalised text kept for excerpts; past it, the kept slices start again from nothing. */
const NORMAL_KEPT_CHARS = 8_000_000;

/** Terms or documents written between two looks at the clock in a sliced serialisation. */
const ITEMS_PER_SLICE = 4;

/** Characters of JSON per stored piece: each is parsed, stored and sent on its own. */
const PIECE_CHARS = 1 << 18;

type PieceSection = 'documentIds' | 'fieldLength' | 'storedFields' | 'index';

function parsePiece(piece: string): unknown {
  try {
    return JSON.parse(piece);
  } catch {
    fail('invalid_index');
  }
}

function numericMap(record: Record<string, unknown>): Map<number, unknown> {
  const map = new Map<number, unknown>();
  for (const [key, value] of Object.entries(record)) map.set(Number(key), value);
  return map;
}

function stored(result: SearchResult, field: string): string {
  return textOf(result[field]);
}

/** A full-text index of a project's texts, insensitive to case and accents, with prefixes and light typing errors. */
export class SearchIndex {
  private readonly mini: MiniSearch<SearchDocument>;
  private last: { query: string; matches: readonly SearchMatch[] } | null = null;
  /** Counts every change of the index's own state, a search's clean-up of discarded postings included. */
  private changes = 0;
  /** Per document, what its excerpts read and made: the same texts come back as a query is typed. */
  private normal = new Map<string, TextExcerpts>();
  private normalChars = 0;

  constructor(mini?: MiniSearch<SearchDocument>) {
    this.mini = mini ?? new MiniSearch<SearchDocument>(SEARCH_OPTIONS);
  }

  upsert(document: SearchDocument): void {
    this.last = null;
    this.changes += 1;
    this.normal.delete(document.id);
    if (this.mini.has(document.id)) this.mini.discard(document.id);
    this.mini.add({ ...document, tags: Array.isArray(document.tags) ? [...document.tags] : [] });
  }

  remove(id: string): void {
    this.last = null;
    this.changes += 1;
    this.normal.delete(id);
    if (this.mini.has(id)) this.mini.discard(id);
  }

  has(id: string): boolean {
    return this.mini.has(id);
  }

  size(): number {
    return this.mini.documentCount;
  }

  /**
   * Every match of the query, best first, without excerpts. The last query's
   * matches are kept until the index changes: a page asking for its hits and
   * its counts of the same query looks the terms up once.
   */
  ranked(query: string): readonly SearchMatch[] {
    if (typeof query !== 'string' || query.trim() === '') return [];
    if (this.last?.query === query) return this.last.matches;
    // A search drops the postings of discarded documents it meets.
    if (this.mini.dirtCount > 0) this.changes += 1;
    const matches = this.mini.search(query).map(
      (result): SearchMatch => ({
        id: String(result.id),
        kind: stored(result, 'kind') as SearchKind,
        title: stored(result, 'title'),
        score: result.score,
        terms: result.terms,
        text: stored(result, 'text'),
      }),
    );
    this.last = { query, matches };
    return matches;
  }

  /** A match with its excerpt. */
  hit(match: SearchMatch): SearchHit {
    let kept = this.normal.get(match.id);
    if (!kept) this.normal.set(match.id, (kept = { slices: [], chars: 0, terms: '', excerpt: null }));
    const terms = JSON.stringify(match.terms);
    if (kept.excerpt === null || kept.terms !== terms) {
      kept.excerpt = buildSnippet(match.text, match.terms, kept.slices);
      kept.terms = terms;
      let chars = 0;
      for (const slice of kept.slices) if (slice !== undefined) chars += slice.length;
      this.normalChars += chars - kept.chars;
      kept.chars = chars;
      if (this.normalChars > NORMAL_KEPT_CHARS) {
        this.normal = new Map();
        this.normalChars = 0;
      }
    }
    const { snippet, highlights } = kept.excerpt;
    return { id: match.id, kind: match.kind, title: match.title, score: match.score, snippet, highlights };
  }

  search(query: string, options: SearchOptions = {}): SearchHit[] {
    const limit = options.limit ?? 20;
    if (!(limit > 0)) return [];
    const kinds = options.kinds as readonly string[] | undefined;
    const kept: SearchMatch[] = [];
    for (const match of this.ranked(query)) {
      if (kept.length === limit) break;
      if (!kinds || kinds.includes(match.kind)) kept.push(match);
    }
    return kept.map((match) => this.hit(match));
  }

  /** Every match, without limit or excerpt (for counts by kind). */
  matches(query: string): { id: string; kind: SearchKind }[] {
    return this.ranked(query).map((match) => ({ id: match.id, kind: match.kind }));
  }

  toObject(): SerializedIndex {
    return { v: FORMAT, index: this.mini.toJSON() };
  }

  /**
   * The stored form as several JSON texts of about `pieceChars` characters
   * each, written a slice at a time with `pause()` awaited between slices, so
   * that a large index never holds the page for long, nor needs one giant
   * text. The first piece holds the counts, every other one a run of one of
   * the index's collections; `fromPieces` reads them back. Written straight
   * as text: a copy of the index as objects first would cost as much again,
   * in memory and collection. Null when the index changed meanwhile (a
   * write, a search's clean-up, a vacuum): the caller tries again later.
   */
  async toPiecesInSlices(pause: () => Promise<void>, pieceChars = PIECE_CHARS): Promise<string[] | null> {
    const state = this.mini as unknown as MiniState;
    const changes = this.changes;
    const dirt = this.mini.dirtCount;
    const unchanged = () => this.changes === changes && this.mini.dirtCount === dirt && !this.mini.isVacuuming;
    if (!unchanged()) return null;
    const pieces = [
      JSON.stringify({
        v: FORMAT,
        documentCount: state._documentCount,
        nextId: state._nextId,
        fieldIds: state._fieldIds,
        averageFieldLength: state._avgFieldLength,
        dirtCount: state._dirtCount,
        serializationVersion: 2,
      }),
    ];
    let written = 0;
    // The live maps are walked across pauses: left as soon as anything changed.
    const section = async (name: PieceSection, entries: Iterable<string>): Promise<boolean> => {
      const [open, close] = name === 'index' ? ['[', ']'] : ['{', '}'];
      // Postings parse into many small objects: their pieces are smaller, to be read back as fast.
      const limit = name === 'index' ? pieceChars / 4 : pieceChars;
      let parts: string[] = [];
      let size = 0;
      const flush = () => {
        pieces.push(`{"${name}":${open}${parts.join(',')}${close}}`);
        parts = [];
        size = 0;
      };
      for (const entry of entries) {
        parts.push(entry);
        size += entry.length;
        if (size >= limit) flush();
        written += 1;
        if (written % ITEMS_PER_SLICE !== 0) continue;
        await pause();
        if (!unchanged()) return false;
      }
      if (parts.length > 0) flush();
      return true;
    };
    const object = function* (map: Map<number, unknown>): Iterable<string> {
      for (const [key, value] of map) yield `"${key}":${JSON.stringify(value)}`;
    };
    const terms = function* (): Iterable<string> {
      for (const [term, fieldIndex] of state._index) {
        const fields: string[] = [];
        for (const [fieldId, freqs] of fieldIndex) {
          const postings: string[] = [];
          for (const [docId, freq] of freqs) postings.push(`"${docId}":${freq}`);
          fields.push(`"${fieldId}":{${postings.join(',')}}`);
        }
        yield `[${JSON.stringify(term)},{${fields.join(',')}}]`;
      }
    };
    if (!(await section('documentIds', object(state._documentIds)))) return null;
    if (!(await section('fieldLength', object(state._fieldLength)))) return null;
    if (!(await section('storedFields', object(state._storedFields)))) return null;
    if (!(await section('index', terms()))) return null;
    await pause();
    return unchanged() ? pieces : null;
  }

  /**
   * Reads back the pieces of `toPiecesInSlices`, one piece parsed per slice
   * and the index's maps filled a slice at a time. Fails with
   * `invalid_index` on anything else.
   */
  static async fromPieces(pieces: readonly string[], pause: () => Promise<void>): Promise<SearchIndex> {
    const counts = pieces.length > 0 ? parsePiece(pieces[0]!) : null;
    if (!isRecord(counts) || counts.v !== FORMAT) fail('invalid_index');
    const { v: _v, ...shell } = counts;
    let mini: MiniSearch<SearchDocument>;
    try {
      const empty = { documentIds: {}, fieldLength: {}, storedFields: {}, index: [] };
      mini = MiniSearch.loadJS({ ...shell, ...empty } as unknown as Parameters<typeof MiniSearch.loadJS>[0], SEARCH_OPTIONS);
    } catch {
      fail('invalid_index');
    }
    const state = mini as unknown as MiniState & {
      _idToShortId: Map<unknown, number>;
      _index: { set(term: string, fields: Map<number, Map<number, unknown>>): void };
    };
    let read = 0;
    const next = async () => {
      read += 1;
      if (read % ITEMS_PER_SLICE === 0) await pause();
    };
    for (const piece of pieces.slice(1)) {
      await pause();
      const part = parsePiece(piece);
      const entries = isRecord(part) ? Object.entries(part) : [];
      if (entries.length !== 1) fail('invalid_index');
      const [name, value] = entries[0]!;
      if (name === 'index') {
        if (!Array.isArray(value)) fail('invalid_index');
        for (const entry of value as unknown[]) {
          if (!Array.isArray(entry) || typeof entry[0] !== 'string' || !isRecord(entry[1])) fail('invalid_index');
          const fields = new Map<number, Map<number, unknown>>();
          for (const [fieldId, postings] of Object.entries(entry[1])) {
            if (!isRecord(postings)) fail('invalid_index');
            fields.set(Number(fieldId), numericMap(postings));
          }
          state._index.set(entry[0], fields);
          await next();
        }
        continue;
      }
      if ((name !== 'documentIds' && name !== 'fieldLength' && name !== 'storedFields') || !isRecord(value)) fail('invalid_index');
      const target = name === 'documentIds' ? state._documentIds : name === 'fieldLength' ? state._fieldLength : state._storedFields;
      for (const [key, item] of Object.entries(value)) {
        target.set(Number(key), item as never);
        if (name === 'documentIds') state._idToShortId.set(item, Number(key));
        await next();
      }
    }
    return new SearchIndex(mini);
  }

  toJSON(): string {
    return JSON.stringify(this.toObject());
  }

  static fromObject(value: unknown): SearchIndex {
    if (!isRecord(value) || value.v !== FORMAT || !isRecord(value.index)) fail('invalid_index');
    let mini: MiniSearch<SearchDocument>;
    try {
      mini = MiniSearch.loadJS(value.index as unknown as Parameters<typeof MiniSearch.loadJS>[0], SEARCH_OPTIONS);
    } catch {
      // A damaged or foreign index is rebuilt by the caller, like an old one.
      fail('invalid_index');
    }
    return new SearchIndex(mini);
  }

  static fromJSON(text: string): SearchIndex {
    return SearchIndex.fromObject(JSON.parse(text));
  }
}
