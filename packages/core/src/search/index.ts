import MiniSearch, { type Options, type SearchResult } from 'minisearch';
import { normalizeTerm } from './normalize';
import { buildSnippet } from './snippet';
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

function stored(result: SearchResult, field: string): string {
  return text(result[field]);
}

/** A full-text index of a project's texts, insensitive to case and accents, with prefixes and light typing errors. */
export class SearchIndex {
  private readonly mini: MiniSearch<SearchDocument>;

  constructor(mini?: MiniSearch<SearchDocument>) {
    this.mini = mini ?? new MiniSearch<SearchDocument>(SEARCH_OPTIONS);
  }

  upsert(document: SearchDocument): void {
    if (this.mini.has(document.id)) this.mini.discard(document.id);
    this.mini.add({ ...document, tags: Array.isArray(document.tags) ? [...document.tags] : [] });
  }

  remove(id: string): void {
    if (this.mini.has(id)) this.mini.discard(id);
  }

  has(id: string): boolean {
    return this.mini.has(id);
  }

  size(): number {
    return this.mini.documentCount;
  }

  search(query: string, options: SearchOptions = {}): SearchHit[] {
    if (typeof query !== 'string' || query.trim() === '') return [];
    const limit = options.limit ?? 20;
    if (!(limit > 0)) return [];
    const kinds = options.kinds;
    const results = this.mini.search(
      query,
      kinds ? { filter: (result) => (kinds as string[]).includes(stored(result, 'kind')) } : {},
    );
    return results.slice(0, limit).map((result) => {
      const text = stored(result, 'text');
      const { snippet, highlights } = buildSnippet(text, result.terms);
      return {
        id: String(result.id),
        kind: stored(result, 'kind') as SearchKind,
        title: stored(result, 'title'),
        score: result.score,
        snippet,
        highlights,
      };
    });
  }

  /** Every match, without limit or excerpt (for counts by kind). */
  matches(query: string): { id: string; kind: SearchKind }[] {
    if (typeof query !== 'string' || query.trim() === '') return [];
    return this.mini.search(query).map((result) => ({ id: String(result.id), kind: stored(result, 'kind') as SearchKind }));
  }

  toObject(): SerializedIndex {
    return { v: FORMAT, index: this.mini.toJSON() };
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
