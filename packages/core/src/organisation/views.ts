// The planning views of a manuscript (corkboard, outline, timeline) and the
// scene filter they share, computed from a structure's copies on every
// change: the filter is prepared once, then applied to each scene.
import * as Y from 'yjs';
import type { ProjectStructure } from '../project/structure';
import { copyNode as copy } from '../project/codec';
import type { BinderNodeData, LabelIndex } from '../project/types';
import type { SceneFilter } from './collections';
import { finiteOrNull } from '../shared/readers';
import { collator, projectLanguage } from './shared';
import type { OutlineColumn } from './outline-columns';
import { parseStoryTime, type StoryTime } from './story-time';

export interface CorkColumn {
  /** A chapter, or the part, folder or manuscript directly holding scenes with no chapter above. */
  container: BinderNodeData;
  /** Its scenes that pass the filter, in reading order. */
  scenes: BinderNodeData[];
}

export interface OutlineRow {
  node: BinderNodeData;
  /** 0 for the manuscript's direct children. */
  depth: number;
  cells: Partial<Record<OutlineColumn, string>>;
}

export interface TimelineItem {
  node: BinderNodeData;
  time: StoryTime;
}

export interface TimelineLane {
  /** The trimmed point of view; null for the scenes without one. */
  pov: string | null;
  items: TimelineItem[];
}

export interface FilterChoices {
  povs: string[];
  keywords: string[];
  labels: LabelIndex[];
}

/** Canonical decomposition, combining accents removed, lower case. */
function fold(value: string): string {
  return value.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}

// The structure replaces a node's copy when the node changes, so the folded
// text of a copy can be kept as long as the copy lives.
const foldedTexts = new WeakMap<BinderNodeData, string>();

function foldedText(scene: BinderNodeData): string {
  let folded = foldedTexts.get(scene);
  if (folded === undefined) {
    folded = fold(`${scene.title}\n${scene.synopsis}`);
    foldedTexts.set(scene, folded);
  }
  return folded;
}

const listSet = <T>(list: readonly T[] | undefined, map: (item: T) => T = (item) => item) =>
  Array.isArray(list) && list.length > 0 ? new Set(list.map(map)) : null;

const trim = (value: unknown) => (typeof value === 'string' ? value.trim() : value);

/** Whether no criterion is set: every key absent, an empty list or a blank text. */
export function isEmptyFilter(filter: SceneFilter | null | undefined): boolean {
  if (!filter) return true;
  const lists = [filter.statuses, filter.labels, filter.povs, filter.keywords, filter.entityIds];
  const text = typeof filter.text === 'string' && filter.text.trim() !== '';
  return lists.every((list) => !Array.isArray(list) || list.length === 0) && !text;
}

/** The filter prepared once: sets of wanted values and the folded text. */
export function sceneMatcher(filter: SceneFilter | null | undefined): (scene: BinderNodeData) => boolean {
  const statuses = listSet<string>(filter?.statuses);
  const labels = listSet<number>(filter?.labels);
  const povs = listSet<string>(filter?.povs, (v) => trim(v) as string);
  const keywords = listSet<string>(filter?.keywords, (v) => trim(v) as string);
  const entities = listSet<string>(filter?.entityIds);
  const text = typeof filter?.text === 'string' && filter.text.trim() !== '' ? fold(filter.text.trim()) : null;
  return (scene) =>
    (!statuses || statuses.has(scene.status)) &&
    (!labels || (scene.label !== null && labels.has(scene.label))) &&
    (!povs || povs.has(scene.pov.trim())) &&
    (!keywords || scene.keywords.some((k) => keywords.has(k))) &&
    (!entities || scene.mentions.some((id) => entities.has(id))) &&
    (!text || foldedText(scene).includes(text));
}

/** The manuscript's scenes in reading order that pass the filter (an empty filter keeps all). */
export function filterScenes(structure: ProjectStructure, filter: SceneFilter): BinderNodeData[] {
  const index = structure.treeIndex();
  const passes = sceneMatcher(filter);
  const out: BinderNodeData[] = [];
  for (const id of index.scenes) {
    const scene = index.nodes.get(id)!;
    if (passes(scene)) out.push(copy(scene));
  }
  return out;
}

/** The points of view, keywords and labels used by the manuscript's scenes. */
export function filterChoices(structure: ProjectStructure): FilterChoices {
  const index = structure.treeIndex();
  const povs = new Set<string>();
  const keywords = new Set<string>();
  const labels = new Set<LabelIndex>();
  for (const id of index.scenes) {
    const scene = index.nodes.get(id)!;
    const pov = scene.pov.trim();
    if (pov !== '') povs.add(pov);
    for (const keyword of scene.keywords) keywords.add(keyword);
    if (scene.label !== null) labels.add(scene.label);
  }
  const compare = collator(projectLanguage(structure.doc)).compare;
  return {
    povs: [...povs].sort(compare),
    keywords: [...keywords].sort(compare),
    labels: [...labels].sort((a, b) => a - b),
  };
}

/** The corkboard's columns; empty chapters are kept, they are drop targets. */
export function corkboardColumns(structure: ProjectStructure, filter: SceneFilter): CorkColumn[] {
  const index = structure.treeIndex();
  const root = index.roots.manuscript;
  if (root === undefined) return [];
  const passes = sceneMatcher(filter);
  const columns: CorkColumn[] = [];
  const walk = (id: string, above: CorkColumn | null) => {
    const node = index.nodes.get(id)!;
    const children = index.children.get(id)!;
    let own: CorkColumn | null = null;
    const holdsScene = () => children.some((child) => index.nodes.get(child)!.type === 'scene');
    if (node.type === 'chapter' || (above === null && holdsScene())) {
      own = { container: copy(node), scenes: [] };
      columns.push(own);
    }
    for (const childId of children) {
      const child = index.nodes.get(childId)!;
      if (child.type === 'scene') {
        if (passes(child)) (own ?? above)?.scenes.push(copy(child));
      } else {
        walk(childId, node.type === 'chapter' ? own : above);
      }
    }
  };
  walk(root, null);
  return columns;
}

/** Names of the mentioned entities that exist and are not in the trash. */
function entityNames(entities: Y.Map<unknown>, ids: readonly string[]): string {
  const names: string[] = [];
  for (const id of ids) {
    const entity = entities.get(id);
    if (!(entity instanceof Y.Map) || finiteOrNull(entity.get('trashedAt')) !== null) continue;
    const name = entity.get('name');
    if (typeof name === 'string') names.push(name);
  }
  return names.join(', ');
}

/** The outline of the manuscript (root excluded) with the requested cells. */
export function outlineRows(structure: ProjectStructure, filter: SceneFilter, columns: readonly OutlineColumn[]): OutlineRow[] {
  const index = structure.treeIndex();
  const root = index.roots.manuscript;
  if (root === undefined) return [];
  const empty = isEmptyFilter(filter);
  const passes = sceneMatcher(filter);
  const entities = structure.doc.getMap<unknown>('entities');
  const row = (node: BinderNodeData, depth: number, words: number): OutlineRow => {
    const scene = node.type === 'scene';
    const cells: Partial<Record<OutlineColumn, string>> = {};
    for (const column of columns) {
      switch (column) {
        case 'title': cells.title = node.title; break;
        case 'synopsis': cells.synopsis = node.synopsis; break;
        case 'status': cells.status = scene ? node.status : ''; break;
        case 'label': cells.label = node.label === null ? '' : String(node.label); break;
        case 'pov': cells.pov = scene ? node.pov : ''; break;
        case 'when': cells.when = scene ? node.when : ''; break;
        case 'words': cells.words = String(words); break;
        case 'goal': cells.goal = node.wordGoal === null ? '' : String(node.wordGoal); break;
        case 'keywords': cells.keywords = node.keywords.join(', '); break;
        case 'entities': cells.entities = scene ? entityNames(entities, node.mentions) : ''; break;
      }
    }
    return { node: copy(node), depth, cells };
  };
  const rows: OutlineRow[] = [];
  // Appends the rows of a node's branch; answers the words of its kept scenes, or -1 when nothing was kept.
  const walk = (id: string, depth: number): number => {
    const node = index.nodes.get(id)!;
    if (node.type === 'scene') {
      if (!passes(node)) return -1;
      rows.push(row(node, depth, node.words));
      return node.words;
    }
    const at = rows.length;
    rows.push(null as unknown as OutlineRow);
    let words = 0;
    let kept = false;
    for (const child of index.children.get(id)!) {
      const below = walk(child, depth + 1);
      if (below >= 0) {
        kept = true;
        words += below;
      }
    }
    if (!kept && !empty) {
      rows.length = at;
      return -1;
    }
    rows[at] = row(node, depth, words);
    return kept ? words : 0;
  };
  for (const child of index.children.get(root)!) walk(child, 0);
  return rows;
}
// Story times read per language and `when` text; scenes share few distinct
// texts, and the views run on every change of the structure.
const storyTimes = new Map<string, StoryTime>();
const STORY_TIMES_KEPT = 10_000;

function storyTime(when: string, language: string): StoryTime {
  const key = `${language}\u0000${when}`;
  let time = storyTimes.get(key);
  if (time === undefined) {
    if (storyTimes.size >= STORY_TIMES_KEPT) storyTimes.clear();
    time = parseStoryTime(when, language);
    storyTimes.set(key, time);
  }
  return { ...time };
}

/** One lane per point of view of the kept scenes (the lane without one last), scenes by story day then time. */
export function timelineLanes(structure: ProjectStructure, filter: SceneFilter, language: string): TimelineLane[] {
  const lanes = new Map<string | null, TimelineItem[]>();
  for (const node of filterScenes(structure, filter)) {
    const pov = node.pov.trim() || null;
    let items = lanes.get(pov);
    if (!items) lanes.set(pov, (items = []));
    items.push({ node, time: storyTime(node.when, language) });
  }
  const compare = collator(language).compare;
  const last = (a: string | null, b: string | null) => (a === null ? 1 : 0) - (b === null ? 1 : 0);
  const byTime = (a: TimelineItem, b: TimelineItem) => {
    const da = a.time.day;
    const db = b.time.day;
    if (da !== db) return da === null ? 1 : db === null ? -1 : da - db;
    const ta = a.time.time;
    const tb = b.time.time;
    if (ta !== tb) return ta === null ? 1 : tb === null ? -1 : ta < tb ? -1 : 1;
    return 0;
  };
  return [...lanes.entries()]
    .sort(([a], [b]) => last(a, b) || (a !== null && b !== null ? compare(a, b) || (a < b ? -1 : a > b ? 1 : 0) : 0))
    .map(([pov, items]) => ({ pov, items: items.sort(byTime) }));
}
