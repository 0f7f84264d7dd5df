// The rules of the corkboard's selection and moves, shared with the plan
// screens: pure functions over the board's columns of card ids.

export interface CardMove {
  columnId: string;
  /** The card the moved cards go before; null puts them at the end of the column. */
  beforeId: string | null;
}

export interface DropPoint {
  /** Index of the column on the board. */
  column: number;
  /** Insertion rank among the column's cards that are not moving. */
  index: number;
}

/** What the move rules read of a column. */
export interface MoveColumn {
  id: string;
  scenes: readonly { id: string }[];
}

export type SelectionMode = 'single' | 'toggle' | 'range';
export type ArrowKey = 'ArrowUp' | 'ArrowDown' | 'ArrowLeft' | 'ArrowRight';

/** Every card id, column after column. */
export function cardOrder(columns: readonly MoveColumn[]): string[] {
  const order: string[] = [];
  for (const column of columns) for (const scene of column.scenes) order.push(scene.id);
  return order;
}

/** A card's column and rank, or null when it is not on the board. */
export function cardAt(columns: readonly MoveColumn[], id: string): { column: number; index: number } | null {
  for (let c = 0; c < columns.length; c++) {
    const index = columns[c]!.scenes.findIndex((scene) => scene.id === id);
    if (index >= 0) return { column: c, index };
  }
  return null;
}

/** The given ids in reading order; ids not in the order are dropped. */
export function sortBy(order: readonly string[], ids: readonly string[]): string[] {
  const wanted = new Set(ids);
  return order.filter((id) => wanted.has(id));
}

/** The selection after choosing `id` in `mode`, in reading order. */
export function nextSelection(
  order: readonly string[],
  selection: readonly string[],
  anchor: string | null,
  id: string,
  mode: SelectionMode,
): string[] {
  if (mode === 'toggle') {
    return selection.includes(id) ? sortBy(order, selection.filter((s) => s !== id)) : sortBy(order, [...selection, id]);
  }
  if (mode === 'range') {
    const from = anchor === null ? -1 : order.indexOf(anchor);
    const to = order.indexOf(id);
    if (from < 0 || to < 0) return [id];
    return order.slice(Math.min(from, to), Math.max(from, to) + 1);
  }
  return [id];
}

/** The cards a grab of `id` moves: the selection when it holds the card and others, else the card alone. */
export function movingIds(order: readonly string[], selection: readonly string[], id: string): string[] {
  return selection.length > 1 && selection.includes(id) ? sortBy(order, selection) : [id];
}

/** The ids of a column's cards that do not move. */
export function staying(column: MoveColumn, moving: readonly string[]): string[] {
  const gone = new Set(moving);
  return column.scenes.map((scene) => scene.id).filter((id) => !gone.has(id));
}

/** Where the first moving card stands: its column and the staying cards before it. */
export function startPoint(columns: readonly MoveColumn[], moving: readonly string[]): DropPoint {
  const first = moving[0];
  const at = first === undefined ? null : cardAt(columns, first);
  if (at === null) return { column: 0, index: 0 };
  const gone = new Set(moving);
  const before = columns[at.column]!.scenes.slice(0, at.index).filter((scene) => !gone.has(scene.id)).length;
  return { column: at.column, index: before };
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** The drop point after an arrow key. */
export function stepPoint(columns: readonly MoveColumn[], moving: readonly string[], point: DropPoint, key: ArrowKey): DropPoint {
  if (columns.length === 0) return point;
  const room = (c: number) => staying(columns[c]!, moving).length;
  if (key === 'ArrowUp') return { column: point.column, index: Math.max(0, point.index - 1) };
  if (key === 'ArrowDown') return { column: point.column, index: Math.min(room(point.column), point.index + 1) };
  const column = clamp(point.column + (key === 'ArrowLeft' ? -1 : 1), 0, columns.length - 1);
  return { column, index: Math.min(point.index, room(column)) };
}

/** A drop point as the move the caller applies. */
export function pointMove(columns: readonly MoveColumn[], moving: readonly string[], point: DropPoint): CardMove {
  const column = columns[point.column]!;
  return { columnId: column.id, beforeId: staying(column, moving)[point.index] ?? null };
}

/** Whether dropping at `point` leaves every moving card where it is. */
export function isNoop(columns: readonly MoveColumn[], moving: readonly string[], point: DropPoint): boolean {
  const start = startPoint(columns, moving);
  if (point.column !== start.column || point.index !== start.index || moving.length === 0) return false;
  const at = cardAt(columns, moving[0]!);
  if (at === null) return false;
  const cards = columns[at.column]!.scenes;
  return moving.every((id, k) => cards[at.index + k]?.id === id);
}

export function isArrow(key: string): key is ArrowKey {
  return key === 'ArrowUp' || key === 'ArrowDown' || key === 'ArrowLeft' || key === 'ArrowRight';
}

/**
 * The card an arrow moves the focus to: up and down within the column
 * (nothing past either end); left and right the card of the same rank, or
 * the last when shorter, in the nearest column that way holding cards.
 */
export function neighbour(columns: readonly MoveColumn[], id: string, key: ArrowKey): string | null {
  const at = cardAt(columns, id);
  if (at === null) return null;
  if (key === 'ArrowUp' || key === 'ArrowDown') {
    return columns[at.column]!.scenes[at.index + (key === 'ArrowUp' ? -1 : 1)]?.id ?? null;
  }
  const step = key === 'ArrowLeft' ? -1 : 1;
  for (let c = at.column + step; c >= 0 && c < columns.length; c += step) {
    const scenes = columns[c]!.scenes;
    if (scenes.length > 0) return scenes[Math.min(at.index, scenes.length - 1)]!.id;
  }
  return null;
}
