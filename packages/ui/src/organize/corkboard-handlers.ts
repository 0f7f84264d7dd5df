import type { Translate } from '@ombrail/i18n';
import type { DragEvent, KeyboardEvent, MouseEvent, RefObject } from 'react';
import type { MenuEntry } from '../base/navigation';
import {
  cardAt,
  isArrow,
  isNoop,
  movingIds,
  neighbour,
  nextSelection,
  pointMove,
  staying,
  startPoint,
  stepPoint,
  type CardMove,
  type DropPoint,
  type SelectionMode,
} from './corkboard-moves';
import type { CorkboardColumnData } from './types';

/** Cards on their way: picked up by the keyboard or dragged, and where they would land. */
export interface Moving {
  ids: string[];
  point: DropPoint | null;
}

/** What the handlers read at the moment of an event, refreshed at each render. */
export interface CorkboardLive {
  board: readonly CorkboardColumnData[];
  /** The cards' ids in reading order. */
  order: readonly string[];
  /** The selection. */
  current: readonly string[];
  grab: Moving | null;
  drag: Moving | null;
  canMove: boolean;
  t: Translate;
  onSelect: ((id: string) => void) | undefined;
  onSelectionChange: ((ids: string[]) => void) | undefined;
  onOpen: ((id: string) => void) | undefined;
  onMove: ((ids: string[], move: CardMove) => void) | undefined;
}

export interface CorkboardState {
  live: RefObject<CorkboardLive>;
  /** Where a range selection starts. */
  anchor: RefObject<string | null>;
  /** The card to focus after a drop, kept until the caller has redrawn the board. */
  refocus: RefObject<{ id: string; board: readonly CorkboardColumnData[] } | null>;
  cards: RefObject<Map<string, HTMLElement>>;
  setOwn: (ids: string[]) => void;
  setGrab: (grab: Moving | null) => void;
  setDrag: (drag: Moving | null) => void;
  say: (text: string) => void;
}

/**
 * The board's handlers: choosing cards, moving them by the keyboard, by drag
 * and drop or by a card's menu. Made once; they read the latest values from
 * `live`, so each card's handlers stay the same objects.
 */
export function corkboardHandlers({ live, anchor, refocus, cards, setOwn, setGrab, setDrag, say: setSaid }: CorkboardState) {
  const choose = (ids: string[]) => {
    const p = live.current;
    setOwn(ids);
    p.onSelectionChange?.(ids);
    if (ids.length === 1) p.onSelect?.(ids[0]!);
  };
  const select = (id: string, mode: SelectionMode) => {
    const { order: o, current: c } = live.current;
    choose(nextSelection(o, c, anchor.current, id, mode));
    if (mode !== 'range') anchor.current = id;
  };
  const position = (point: DropPoint, ids: readonly string[]) => {
    const { board: b, t: tr } = live.current;
    const column = b[point.column]!;
    return tr('ui.corkboard.position', { position: point.index + 1, total: staying(column, ids).length + 1, column: column.title });
  };
  const titleOf = (id: string) => {
    const { board: b } = live.current;
    const at = cardAt(b, id);
    return at === null ? '' : b[at.column]!.scenes[at.index]!.title;
  };
  const drop = (ids: string[], point: DropPoint) => {
    const { board: b, t: tr } = live.current;
    if (b[point.column] === undefined) return;
    if (isNoop(b, ids, point)) {
      setSaid(tr('ui.corkboard.unchanged'));
      return;
    }
    live.current.onMove?.(ids, pointMove(b, ids, point));
    refocus.current = { id: ids[0]!, board: b };
    setSaid(tr('ui.corkboard.moved', { n: ids.length, title: titleOf(ids[0]!), column: b[point.column]!.title }));
  };
  const onKey = (event: KeyboardEvent, id: string) => {
    const { board: b, order: o, current: c, grab: g, canMove: movable, t: tr, onOpen } = live.current;
    refocus.current = null;
    if (g !== null && g.point !== null) {
      if (event.key !== 'Tab') event.preventDefault();
      // The caller redrew the board with fewer columns meanwhile: the grab has nowhere to go.
      if (b[g.point.column] === undefined) {
        setGrab(null);
        setSaid(tr('ui.corkboard.cancelled'));
        return;
      }
      if (isArrow(event.key)) {
        const point = stepPoint(b, g.ids, g.point, event.key);
        setGrab({ ids: g.ids, point });
        setSaid(position(point, g.ids));
      } else if (event.key === ' ' || event.key === 'Enter') {
        setGrab(null);
        drop(g.ids, g.point);
      } else if (event.key === 'Escape' || event.key === 'Tab') {
        setGrab(null);
        setSaid(tr('ui.corkboard.cancelled'));
      }
      return;
    }
    if (event.key === ' ' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      select(id, 'toggle');
    } else if (event.key === ' ' && movable) {
      event.preventDefault();
      const ids = movingIds(o, c, id);
      const point = startPoint(b, ids);
      setGrab({ ids, point });
      setSaid(`${tr('ui.corkboard.grabbed', { n: ids.length, title: titleOf(ids[0]!) })} ${position(point, ids)}`);
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      if (event.key === 'Enter' && onOpen !== undefined) onOpen(id);
      else select(id, 'single');
    } else if (isArrow(event.key)) {
      event.preventDefault();
      const next = neighbour(b, id, event.key);
      if (next === null) return;
      cards.current.get(next)?.focus();
      if (event.shiftKey) {
        if (anchor.current === null) anchor.current = id;
        select(next, 'range');
      }
    }
  };
  const onClick = (event: MouseEvent, id: string) => {
    refocus.current = null;
    select(id, event.shiftKey ? 'range' : event.ctrlKey || event.metaKey ? 'toggle' : 'single');
  };
  const onDragStart = (event: DragEvent, id: string) => {
    const { order: o, current: c } = live.current;
    const ids = movingIds(o, c, id);
    event.dataTransfer.setData('text/plain', ids.join(','));
    event.dataTransfer.effectAllowed = 'move';
    setDrag({ ids, point: null });
  };
  const setPoint = (point: DropPoint) => {
    const d = live.current.drag;
    if (d === null || (d.point !== null && d.point.column === point.column && d.point.index === point.index)) return;
    setDrag({ ids: d.ids, point });
  };
  const onCardOver = (event: DragEvent, id: string) => {
    const { board: b, drag: d } = live.current;
    if (d === null) return;
    event.preventDefault();
    event.stopPropagation();
    event.dataTransfer.dropEffect = 'move';
    if (d.ids.includes(id)) return;
    const at = cardAt(b, id);
    if (at === null) return;
    const box = event.currentTarget.getBoundingClientRect();
    const lower = event.clientY > box.top + box.height / 2;
    setPoint({ column: at.column, index: staying(b[at.column]!, d.ids).indexOf(id) + (lower ? 1 : 0) });
  };
  const onColumnOver = (event: DragEvent, column: number) => {
    const { board: b, drag: d } = live.current;
    if (d === null) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
    setPoint({ column, index: staying(b[column]!, d.ids).length });
  };
  const onColumnDrop = (event: DragEvent) => {
    const d = live.current.drag;
    if (d === null) return;
    event.preventDefault();
    setDrag(null);
    if (d.point !== null) drop(d.ids, d.point);
  };
  const onDragEnd = () => setDrag(null);
  const menuItems = (id: string): MenuEntry[] => {
    const { board: b, order: o, current: c, t: tr } = live.current;
    const ids = movingIds(o, c, id);
    const start = startPoint(b, ids);
    const room = staying(b[start.column]!, ids).length;
    const items: MenuEntry[] = [];
    if (start.index > 0) items.push({ icon: 'chevron-up', label: tr('ui.corkboard.moveUp'), onSelect: () => drop(ids, { ...start, index: start.index - 1 }) });
    if (start.index < room) items.push({ icon: 'chevron-down', label: tr('ui.corkboard.moveDown'), onSelect: () => drop(ids, { ...start, index: start.index + 1 }) });
    if (b.length > 1) {
      items.push({ group: tr('ui.corkboard.moveOther') });
      b.forEach((column, index) => {
        if (index === start.column) return;
        items.push({
          icon: 'arrow-right',
          label: tr('ui.corkboard.moveTo', { column: column.title }),
          onSelect: () => drop(ids, { column: index, index: staying(column, ids).length }),
        });
      });
    }
    return items;
  };
  return { onKey, onClick, onDragStart, onCardOver, onColumnOver, onColumnDrop, onDragEnd, menuItems, open: (id: string) => live.current.onOpen?.(id) };
}

export type CorkboardHandlers = ReturnType<typeof corkboardHandlers>;
