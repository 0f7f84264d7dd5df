// What the plan views draw, made from the document model's view computations.
import {
  OUTLINE_COLUMNS,
  type BinderNodeData,
  type CorkColumn,
  type OutlineColumn,
  type OutlineRow,
  type ProjectStructure,
  type StoryTime,
  type TimelineLane as LaneItems,
} from '@ombrail/core';
import type { Translate } from '@ombrail/i18n';
import type {
  CardMove,
  CardScene,
  CorkboardColumnData,
  OutlineTableRow,
  ProjectLabel,
  TimelineDay,
  TimelineLane,
  TimelineScene,
} from '@ombrail/ui';
import { LABEL_INDEXES } from '../../project/frame/model';

export type PlanTab = 'cork' | 'outline' | 'timeline';
export type TimelineZoom = 'day' | 'week';

export const FILTERS_OPEN_KEY = 'ombrail.plan.filters.open';
export const COLUMNS_KEY = 'ombrail.outline.columns';
export const ZOOM_KEY = 'ombrail.timeline.zoom';

export const ALL_COLUMNS: readonly OutlineColumn[] = OUTLINE_COLUMNS;
export const DEFAULT_COLUMNS: readonly OutlineColumn[] = ['title', 'synopsis', 'status', 'label', 'pov', 'words'];
export const CONFIGURABLE_COLUMNS: readonly OutlineColumn[] = ALL_COLUMNS.filter((column) => column !== 'title');

const titleOf = (title: string, untitled: string) => title.trim() || untitled;

export function toCard(node: BinderNodeData, untitled: string): CardScene {
  return { id: node.id, title: titleOf(node.title, untitled), synopsis: node.synopsis, status: node.status, words: node.words, label: node.label };
}

export function toColumns(columns: readonly CorkColumn[], untitled: string): CorkboardColumnData[] {
  return columns.map(({ container, scenes }) => ({
    id: container.id,
    title: titleOf(container.title, untitled),
    scenes: scenes.map((scene) => toCard(scene, untitled)),
  }));
}

/**
 * The same card object for a scene whose card did not change since the last
 * board, so that a move redraws only the cards it touched. `kept` holds the
 * last board's cards by id and is refilled with this one's.
 */
export function keepCards(columns: readonly CorkboardColumnData[], kept: Map<string, CardScene>): CorkboardColumnData[] {
  const same = (a: CardScene, b: CardScene) =>
    a.title === b.title && a.synopsis === b.synopsis && a.status === b.status && a.words === b.words && a.label === b.label;
  const out = columns.map((column) => ({
    ...column,
    scenes: column.scenes.map((card) => {
      const old = kept.get(card.id);
      return old !== undefined && same(old, card) ? old : card;
    }),
  }));
  kept.clear();
  for (const column of out) for (const card of column.scenes) kept.set(card.id, card);
  return out;
}

/** Cards dropped before a card join that card's parent (a folder inside the chapter too); else the column's end. */
export function cardTarget(structure: ProjectStructure, move: CardMove): { parentId: string; beforeId: string | null } {
  const before = move.beforeId === null ? undefined : structure.node(move.beforeId);
  if (before && before.parentId !== null) return { parentId: before.parentId, beforeId: before.id };
  return { parentId: move.columnId, beforeId: null };
}

export function toOutline(rows: readonly OutlineRow[], untitled: string): OutlineTableRow[] {
  return rows.map(({ node, depth, cells }) => {
    const cell = cells.words;
    const counted = cell === undefined ? node.words : Number(cell);
    return {
      id: node.id,
      kind: node.type === 'scene' ? 'scene' : 'container',
      depth,
      title: titleOf(node.title, untitled),
      synopsis: node.synopsis,
      status: node.status,
      label: node.label,
      pov: node.pov,
      words: Number.isFinite(counted) ? counted : 0,
      cells,
    };
  });
}

/** A stored column list: anything but an array is the default; `title` always comes first. */
export function sanitizeColumns(stored: unknown): OutlineColumn[] {
  if (!Array.isArray(stored)) return [...DEFAULT_COLUMNS];
  return ALL_COLUMNS.filter((column) => column === 'title' || stored.includes(column));
}

export const readZoom = (stored: unknown): TimelineZoom => (stored === 'week' ? 'week' : 'day');

export interface TimelineLabels {
  noPov: string;
  untitled: string;
  day: (n: number) => string;
  week: (n: number) => string;
  weekOf: (date: string) => string;
  date: (date: string) => string;
}

export interface TimelineModel {
  lanes: TimelineLane[];
  days: TimelineDay[];
  scenes: TimelineScene[];
  unplaced: BinderNodeData[];
}

export function timelineModel(lanes: readonly LaneItems[], zoom: TimelineZoom, labels: TimelineLabels): TimelineModel {
  const columns = new Map<number, { day: number; time: StoryTime }>();
  const scenes: TimelineScene[] = [];
  const unplaced: BinderNodeData[] = [];
  const kept: (string | null)[] = [];
  for (const lane of lanes) {
    let placed = false;
    for (const { node, time } of lane.items) {
      if (time.day === null) {
        unplaced.push(node);
        continue;
      }
      const key = zoom === 'day' ? time.day : Math.floor((time.day - 1) / 7) + 1;
      const seen = columns.get(key);
      if (!seen || time.day < seen.day) columns.set(key, { day: time.day, time });
      scenes.push({ id: node.id, title: titleOf(node.title, labels.untitled), pov: lane.pov ?? '', day: key, time: time.time ?? '', label: node.label });
      placed = true;
    }
    if (placed) kept.push(lane.pov);
  }
  return {
    lanes: kept.map((pov, i) => ({
      pov: pov ?? '',
      label: LABEL_INDEXES[i % LABEL_INDEXES.length]!,
      ...(pov === null ? { name: labels.noPov } : {}),
    })),
    days: [...columns.entries()]
      .sort(([a], [b]) => a - b)
      .map(([id, { time }]) => {
        const label =
          zoom === 'day'
            ? time.date !== null ? labels.date(time.date) : labels.day(id)
            : time.date !== null ? labels.weekOf(time.date) : labels.week(id);
        return { id, label };
      }),
    scenes,
    unplaced,
  };
}

export function projectLabels(t: Translate): ProjectLabel[] {
  return LABEL_INDEXES.map((id) => ({ id, name: t(`project.labels.${id}`), token: `label-${id}` }));
}
