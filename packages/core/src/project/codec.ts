// Tolerant reading and careful writing of the maps of a structure document:
// a missing or malformed field takes its default and never breaks display.
import * as Y from 'yjs';
import { cleanMentions, finiteOr0, finiteOrNull, oneOf, textOf, textOrNull } from '../shared/readers';
import {
  COVER_TONES,
  DEFAULT_COVER_TONE,
  DEFAULT_STATUS,
  NODE_TYPES,
  PROJECT_TYPES,
  SCENE_STATUSES,
  type BinderNodeData,
  type BinderNodePatch,
  type LabelIndex,
  type ProjectMeta,
} from './types';

type ReadMap = Pick<Y.Map<unknown>, 'get'>;


function label(value: unknown): LabelIndex | null {
  return typeof value === 'number' && Number.isInteger(value) && value >= 1 && value <= 6
    ? (value as LabelIndex)
    : null;
}

/** Keywords trimmed, empty ones and duplicates dropped, first occurrences kept in order. */
export function cleanKeywords(list: unknown): string[] {
  if (!Array.isArray(list)) return [];
  const seen = new Set<string>();
  for (const item of list) {
    if (typeof item !== 'string') continue;
    const keyword = item.trim();
    if (keyword !== '') seen.add(keyword);
  }
  return [...seen];
}

export { cleanMentions };

/** A copy of a node that shares no list with it. */
export function copyNode(node: BinderNodeData): BinderNodeData {
  return { ...node, keywords: [...node.keywords], mentions: [...node.mentions] };
}

/** The stored keyword list as a plain array: a replicated array, or a plain one left by older writers. */
function storedKeywords(value: unknown): unknown[] {
  if (value instanceof Y.Array) return value.toArray();
  return Array.isArray(value) ? value : [];
}

export function readMeta(map: ReadMap): ProjectMeta {
  const language = map.get('language');
  return {
    id: textOf(map.get('id')),
    title: textOf(map.get('title')),
    subtitle: textOf(map.get('subtitle')),
    type: oneOf(PROJECT_TYPES, map.get('type'), 'blank'),
    language: typeof language === 'string' ? language : 'en',
    wordGoal: finiteOrNull(map.get('wordGoal')),
    deadline: textOrNull(map.get('deadline')),
    coverTone: oneOf(COVER_TONES, map.get('coverTone'), DEFAULT_COVER_TONE),
    createdAt: finiteOr0(map.get('createdAt')),
    updatedAt: finiteOr0(map.get('updatedAt')),
  };
}

/** A node as stored under `id` in `nodes`; the key, not the stored `id`, names it. */
export function readNode(id: string, map: ReadMap): BinderNodeData {
  const status = map.get('status');
  return {
    id,
    type: oneOf(NODE_TYPES, map.get('type'), 'folder'),
    parentId: textOrNull(map.get('parentId')),
    order: textOf(map.get('order')),
    title: textOf(map.get('title')),
    docId: textOrNull(map.get('docId')),
    synopsis: textOf(map.get('synopsis')),
    status: oneOf(SCENE_STATUSES, status, DEFAULT_STATUS),
    label: label(map.get('label')),
    pov: textOf(map.get('pov')),
    when: textOf(map.get('when')),
    wordGoal: finiteOrNull(map.get('wordGoal')),
    keywords: cleanKeywords(storedKeywords(map.get('keywords'))),
    words: finiteOr0(map.get('words')),
    notes: textOf(map.get('notes')),
    mentions: cleanMentions(map.get('mentions')),
    trashedFrom: textOrNull(map.get('trashedFrom')),
    createdAt: finiteOr0(map.get('createdAt')),
    updatedAt: finiteOr0(map.get('updatedAt')),
  };
}

/** A new node map holding every field; keywords go into a replicated array. */
export function createNodeMap(data: BinderNodeData): Y.Map<unknown> {
  const map = new Y.Map<unknown>();
  for (const [key, value] of Object.entries(data)) {
    if (key === 'keywords') {
      const keywords = new Y.Array<string>();
      keywords.push(cleanKeywords(value));
      map.set(key, keywords);
    } else {
      map.set(key, Array.isArray(value) ? [...value] : value);
    }
  }
  return map;
}

const PLAIN_PATCH_FIELDS = ['title', 'synopsis', 'status', 'label', 'pov', 'when', 'wordGoal', 'notes'] as const;

const sameList = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((item, i) => item === b[i]);

/**
 * Writes a list of texts (cleaned as keywords are) into a replicated array
 * with minimal operations, so that two devices adding a value each keep both
 * after merging. Answers whether the cleaned list changed.
 */
export function writeStringList(map: Y.Map<unknown>, key: string, values: unknown): boolean {
  const wanted = cleanKeywords(values);
  let stored = map.get(key);
  const before = stored instanceof Y.Array ? cleanKeywords(stored.toArray()) : [];
  if (!(stored instanceof Y.Array)) {
    stored = new Y.Array<unknown>();
    map.set(key, stored);
  }
  const array = stored as Y.Array<unknown>;
  const keep = new Set(wanted);
  for (let i = array.length - 1; i >= 0; i--) {
    const item = array.get(i);
    if (typeof item !== 'string' || !keep.has(item.trim())) array.delete(i, 1);
  }
  const present = new Set(cleanKeywords(array.toArray()));
  const added = wanted.filter((value) => !present.has(value));
  if (added.length > 0) array.push(added);
  if (!sameList(cleanKeywords(array.toArray()), wanted)) {
    // Only the order differs: the new order is written whole.
    array.delete(0, array.length);
    array.push(wanted);
  }
  return !sameList(before, wanted);
}

/**
 * Writes the given fields of a patch that differ from the stored values
 * (values are not checked: the reader maps bad ones to defaults). Answers
 * whether the node changed; inside the caller's transaction.
 */
export function patchNodeMap(map: Y.Map<unknown>, patch: BinderNodePatch): boolean {
  let changed = false;
  for (const field of PLAIN_PATCH_FIELDS) {
    const value = patch[field];
    if (value === undefined || map.get(field) === value) continue;
    map.set(field, value);
    changed = true;
  }
  if (patch.keywords !== undefined && writeStringList(map, 'keywords', patch.keywords)) changed = true;
  return changed;
}

export { sameList };
