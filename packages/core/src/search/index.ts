import MiniSearch, { type Options, type SearchResult } from 'minisearch';
import { normalizeTerm } from './normalize';
import { buildSnippet, type NormalSlices } from './snippet';
import { fail } from '../shared/errors';
import { isRecord, text } from '../shared/readers';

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
    return text(value);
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

/** MiniSearch's own state, as its `toJSON` reads it: read here a slice at a time. */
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

/** Characters of normalised text kept for excerpts; past it, the kept slices start again from nothing. */
const NORMAL_KEPT_CHARS = 8_000_000;

/** Terms or documents written between two looks at the clock in a sliced serialisation. */
const ITEMS_PER_SLICE = 4;

function stored(result: SearchResult, field: string): string {
  return text(result[field]);
}

/** A full-text index of a project's texts, insensitive to case and accents, with prefixes and light typing errors. */
export class SearchIndex {
  private readonly mini: MiniSearch<SearchDocument>;
  private last: { query: string; matches: readonly SearchMatch[] } | null = null;
  /** Counts every change of the index's own state, a search's clean-up of discarded postings included. */
  private changes = 0;
  /** Per document, the normalised slices its excerpts read: the same texts come back as a query is typed. */
  private normal = new Map<string, NormalSlices>();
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
    let slices = this.normal.get(match.id);
    if (!slices) this.normal.set(match.id, (slices = []));
    const before = slices.reduce((sum, slice) => sum + slice.length, 0);
    const { snippet, highlights } = buildSnippet(match.text, match.terms, slices);
    this.normalChars += slices.reduce((sum, slice) => sum + slice.length, 0) - before;
    if (this.normalChars > NORMAL_KEPT_CHARS) {
      this.normal = new Map();
      this.normalChars = 0;
    }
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
   * The same data as `toJSON`, written a slice at a time with `pause()`
   * awaited between slices, so that a large index never holds the page for
   * long. Written straight as text: a copy of the index as objects first
   * would cost as much again, in memory and collection. Null when the index
   * changed meanwhile (a write, a search's clean-up, a vacuum): the caller
   * tries again later.
   */
  async toJSONInSlices(pause: () => Promise<void>): Promise<string | null> {
    const state = this.mini as unknown as MiniState;
    const changes = this.changes;
    const dirt = this.mini.dirtCount;
    const unchanged = () => this.changes === changes && this.mini.dirtCount === dirt && !this.mini.isVacuuming;
    if (!unchanged()) return null;
    const out: string[] = [];
    let written = 0;
    // The live maps are walked across pauses: left as soon as anything changed.
    const next = async (): Promise<boolean> => {
      written += 1;
      if (written % ITEMS_PER_SLICE !== 0) return true;
      await pause();
      return unchanged();
    };
    const object = async (entries: Iterable<[number, unknown]>): Promise<boolean> => {
      out.push('{');
      let first = true;
      for (const [key, value] of entries) {
        out.push(`${first ? '' : ','}"${key}":${JSON.stringify(value)}`);
        first = false;
        if (!(await next())) return false;
      }
      out.push('}');
      return true;
    };
    // The same fields, in the same order, as MiniSearch's own form.
    out.push(`{"v":${FORMAT},"index":{"documentCount":${state._documentCount},"nextId":${state._nextId},"documentIds":`);
    if (!(await object(state._documentIds))) return null;
    out.push(`,"fieldIds":${JSON.stringify(state._fieldIds)},"fieldLength":`);
    if (!(await object(state._fieldLength))) return null;
    out.push(`,"averageFieldLength":${JSON.stringify(state._avgFieldLength)},"storedFields":`);
    if (!(await object(state._storedFields))) return null;
    out.push(`,"dirtCount":${state._dirtCount},"index":[`);
    let first = true;
    for (const [term, fieldIndex] of state._index) {
      const fields: string[] = [];
      for (const [fieldId, freqs] of fieldIndex) {
        const postings: string[] = [];
        for (const [docId, freq] of freqs) postings.push(`"${docId}":${freq}`);
        fields.push(`"${fieldId}":{${postings.join(',')}}`);
      }
      out.push(`${first ? '' : ','}[${JSON.stringify(term)},{${fields.join(',')}}]`);
      first = false;
      if (!(await next())) return null;
    }
    out.push('],"serializationVersion":2}}');
    await pause();
    return unchanged() ? out.join('') : null;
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
