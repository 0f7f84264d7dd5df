import * as Y from 'yjs';
import { createFieldMap } from '../organisation/shared';
import { finiteOr0 as time, finiteOrNull, isRecord, textOf, textOrNull } from '../shared/readers';
import { cleanKeywords } from '../project/codec';
import { SOURCE_KINDS, type CslItem, type PdfHighlight, type Quote, type Source, type SourceKind } from './types';

// Readers are tolerant: a missing or malformed field takes its default.

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return isRecord(value) && !(value instanceof Y.AbstractType);
}

/** A deep copy of JSON-like data (what a replicated document can hold). */
export function copyJson<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}

/** Cleaned as a node's keywords: trimmed, empty and duplicate values dropped, order kept. */
export const cleanList = (values: unknown): string[] => cleanKeywords(values);

/** A list stored as a replicated array; a plain array is read too. */
export function readList(value: unknown): string[] {
  if (value instanceof Y.Array) return cleanList(value.toArray());
  return cleanList(value);
}

export function readCsl(value: unknown): CslItem | null {
  if (!isPlainObject(value) || typeof value.type !== 'string') return null;
  return copyJson(value) as CslItem;
}

export function readHighlight(value: unknown): PdfHighlight | null {
  if (!isPlainObject(value) || typeof value.page !== 'number' || !Array.isArray(value.rects)) return null;
  return copyJson(value) as unknown as PdfHighlight;
}

export function readSource(id: string, map: Y.Map<unknown>): Source {
  const kind = map.get('kind');
  return {
    id,
    kind: (SOURCE_KINDS as readonly unknown[]).includes(kind) ? (kind as SourceKind) : 'note',
    title: textOf(map.get('title')),
    assetId: textOrNull(map.get('assetId')),
    url: textOrNull(map.get('url')),
    archiveAssetId: textOrNull(map.get('archiveAssetId')),
    csl: readCsl(map.get('csl')),
    notes: textOf(map.get('notes')),
    tags: readList(map.get('tags')),
    createdAt: time(map.get('createdAt')),
    updatedAt: time(map.get('updatedAt')),
    trashedAt: finiteOrNull(map.get('trashedAt')),
  };
}

export function readQuote(id: string, map: Y.Map<unknown>): Quote {
  return {
    id,
    sourceId: textOf(map.get('sourceId')),
    text: textOf(map.get('text')),
    locator: textOf(map.get('locator')).trim(),
    highlight: readHighlight(map.get('highlight')),
    sceneIds: readList(map.get('sceneIds')),
    note: textOf(map.get('note')),
    createdAt: time(map.get('createdAt')),
  };
}

/**
 * Writes a plain value when it differs from the stored one (objects compared
 * by their JSON text, other values by identity). Returns whether it wrote.
 */
export function writeValue(map: Y.Map<unknown>, key: string, value: unknown): boolean {
  const stored = map.get(key);
  if (typeof value === 'object' && value !== null) {
    if (typeof stored === 'object' && stored !== null && !(stored instanceof Y.AbstractType)) {
      if (JSON.stringify(stored) === JSON.stringify(value)) return false;
    }
    map.set(key, copyJson(value));
    return true;
  }
  if (stored === value) return false;
  map.set(key, value);
  return true;
}

/** A nested map holding the given fields; arrays become replicated arrays. */
export function createFieldAndListMap(fields: Record<string, unknown>, lists: Record<string, string[]>): Y.Map<unknown> {
  const copies = Object.entries(fields).map(([key, value]) => [key, typeof value === 'object' ? copyJson(value) : value]);
  const map = createFieldMap(Object.fromEntries(copies));
  for (const [key, values] of Object.entries(lists)) {
    const array = new Y.Array<string>();
    array.push(cleanList(values));
    map.set(key, array);
  }
  return map;
}
