import { fail as failWith } from '../shared/errors';
import * as Y from 'yjs';
import { newId } from '../ids/ids';
import { byCreation } from '../organisation/shared';
import { MapModel } from '../shared/map-model';
import { writeStringList } from '../project/codec';
import { cleanList, copyJson, createFieldAndListMap, readQuote, readSource, writeValue } from './codec';
import {
  SOURCE_KINDS,
  type NewQuote,
  type NewSource,
  type Quote,
  type QuotePatch,
  type Source,
  type SourceKind,
  type SourcePatch,
} from './types';

interface QuoteCache {
  all: Quote[];
  visible: Quote[];
  byScene: Map<string, Quote[]>;
}

export type ResearchErrorCode = 'invalid_kind' | 'invalid_title' | 'invalid_text' | 'not_found';

const fail: (code: ResearchErrorCode) => never = failWith;

function newestFirst(a: Source, b: Source): number {
  return byCreation(b, a);
}

function copyQuote(quote: Quote): Quote {
  return { ...quote, sceneIds: [...quote.sceneIds], highlight: quote.highlight && copyJson(quote.highlight) };
}

function nonEmptyTrimmed(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const trimmed = value.trim();
  return trimmed === '' ? null : trimmed;
}

/**
 * The research shelf of a project (sources and quotations) over its live
 * structure document. Never loads or stores the document; every write is one
 * transaction tagged LOCAL_ORIGIN.
 */
export class ProjectResearch extends MapModel {
  private readonly sourcesMap: Y.Map<unknown>;
  private readonly quotesMap: Y.Map<unknown>;
  private quoteCache: QuoteCache | null = null;

  constructor(doc: Y.Doc) {
    const sources = doc.getMap<unknown>('sources');
    const quotes = doc.getMap<unknown>('quotes');
    super(doc, [sources, quotes]);
    this.sourcesMap = sources;
    this.quotesMap = quotes;
  }

  protected override dropCaches(): void {
    this.quoteCache = null;
  }

  // ---- sources

  sources(kind?: SourceKind): Source[] {
    return this.readSources()
      .filter((s) => s.trashedAt === null && (kind === undefined || s.kind === kind))
      .sort(newestFirst);
  }

  trashedSources(): Source[] {
    return this.readSources()
      .filter((s) => s.trashedAt !== null)
      .sort((a, b) => (b.trashedAt as number) - (a.trashedAt as number) || newestFirst(a, b));
  }

  source(id: string): Source | undefined {
    const map = this.sourceMap(id);
    return map ? readSource(id, map) : undefined;
  }

  addSource(input: NewSource): string {
    if (!(SOURCE_KINDS as readonly unknown[]).includes(input?.kind)) fail('invalid_kind');
    const title = nonEmptyTrimmed(input.title);
    if (title === null) fail('invalid_title');
    const now = Date.now();
    const id = newId(now);
    const map = createFieldAndListMap(
      {
        id,
        kind: input.kind,
        title,
        assetId: input.assetId ?? null,
        url: input.url ?? null,
        archiveAssetId: input.archiveAssetId ?? null,
        csl: input.csl ?? null,
        notes: input.notes ?? '',
        createdAt: now,
        updatedAt: now,
        trashedAt: null,
      },
      { tags: [] },
    );
    this.write(() => this.sourcesMap.set(id, map));
    return id;
  }

  updateSource(id: string, patch: SourcePatch): void {
    const map = this.requireSource(id);
    let title: string | null = null;
    if (patch.title !== undefined) {
      title = nonEmptyTrimmed(patch.title);
      if (title === null) fail('invalid_title');
    }
    this.write(() => {
      let changed = false;
      if (title !== null) changed = writeValue(map, 'title', title) || changed;
      if (patch.csl !== undefined) changed = writeValue(map, 'csl', patch.csl) || changed;
      if (patch.notes !== undefined) changed = writeValue(map, 'notes', patch.notes) || changed;
      if (patch.url !== undefined) changed = writeValue(map, 'url', patch.url) || changed;
      if (patch.tags !== undefined) changed = writeStringList(map, 'tags', patch.tags) || changed;
      if (changed) map.set('updatedAt', Date.now());
    });
  }

  trashSource(id: string): void {
    const map = this.requireSource(id);
    if (readSource(id, map).trashedAt !== null) return;
    this.write(() => map.set('trashedAt', Date.now()));
  }

  restoreSource(id: string): void {
    const map = this.requireSource(id);
    if (readSource(id, map).trashedAt === null) return;
    this.write(() => map.set('trashedAt', null));
  }

  /** Deletes the source and every quotation of it; returns the assets to erase. */
  deleteSource(id: string): string[] {
    const map = this.requireSource(id);
    const source = readSource(id, map);
    this.write(() => {
      for (const [quoteId, value] of [...this.quotesMap.entries()]) {
        if (value instanceof Y.Map && value.get('sourceId') === id) this.quotesMap.delete(quoteId);
      }
      this.sourcesMap.delete(id);
    });
    return [source.assetId, source.archiveAssetId].filter((asset): asset is string => asset !== null);
  }

  // ---- quotations

  quotes(sourceId?: string): Quote[] {
    const cache = this.cache();
    const list = sourceId === undefined ? cache.visible : cache.all.filter((q) => q.sourceId === sourceId);
    return list.map(copyQuote);
  }

  quotesForScene(nodeId: string): Quote[] {
    return (this.cache().byScene.get(nodeId) ?? []).map(copyQuote);
  }

  addQuote(input: NewQuote): string {
    if (typeof input?.sourceId !== 'string' || !this.sourceMap(input.sourceId)) fail('not_found');
    const text = nonEmptyTrimmed(input.text);
    if (text === null) fail('invalid_text');
    const now = Date.now();
    const id = newId(now);
    const map = createFieldAndListMap(
      {
        id,
        sourceId: input.sourceId,
        text,
        locator: typeof input.locator === 'string' ? input.locator.trim() : '',
        highlight: input.highlight ?? null,
        note: input.note ?? '',
        createdAt: now,
      },
      { sceneIds: cleanList(input.sceneIds ?? []) },
    );
    this.write(() => this.quotesMap.set(id, map));
    return id;
  }

  updateQuote(id: string, patch: QuotePatch): void {
    const map = this.requireQuote(id);
    let text: string | null = null;
    if (patch.text !== undefined) {
      text = nonEmptyTrimmed(patch.text);
      if (text === null) fail('invalid_text');
    }
    this.write(() => {
      if (text !== null) writeValue(map, 'text', text);
      if (typeof patch.locator === 'string') writeValue(map, 'locator', patch.locator.trim());
      if (patch.note !== undefined) writeValue(map, 'note', patch.note);
      if (patch.sceneIds !== undefined) writeStringList(map, 'sceneIds', patch.sceneIds);
    });
  }

  removeQuote(id: string): void {
    this.requireQuote(id);
    this.write(() => this.quotesMap.delete(id));
  }

  // ---- internals

  private sourceMap(id: string): Y.Map<unknown> | undefined {
    const value = this.sourcesMap.get(id);
    return value instanceof Y.Map ? (value as Y.Map<unknown>) : undefined;
  }

  private requireSource(id: string): Y.Map<unknown> {
    const map = this.sourceMap(id);
    if (!map) fail('not_found');
    return map;
  }

  private requireQuote(id: string): Y.Map<unknown> {
    const value = this.quotesMap.get(id);
    if (!(value instanceof Y.Map)) fail('not_found');
    return value as Y.Map<unknown>;
  }

  private readSources(): Source[] {
    const out: Source[] = [];
    for (const [id, value] of this.sourcesMap.entries()) {
      if (value instanceof Y.Map) out.push(readSource(id, value as Y.Map<unknown>));
    }
    return out;
  }

  private cache(): QuoteCache {
    if (this.quoteCache) return this.quoteCache;
    const all: Quote[] = [];
    for (const [id, value] of this.quotesMap.entries()) {
      if (value instanceof Y.Map) all.push(readQuote(id, value as Y.Map<unknown>));
    }
    all.sort(byCreation);
    const shown = new Set(this.sources().map((s) => s.id));
    const visible = all.filter((q) => shown.has(q.sourceId));
    const byScene = new Map<string, Quote[]>();
    for (const quote of visible) {
      for (const sceneId of quote.sceneIds) {
        const list = byScene.get(sceneId);
        if (list) list.push(quote);
        else byScene.set(sceneId, [quote]);
      }
    }
    this.quoteCache = { all, visible, byScene };
    return this.quoteCache;
  }
}
