import { useT } from '@ombrail/i18n/react';
import type { Translate } from '@ombrail/i18n';
import { useEffect, useId, useMemo, useReducer, useRef, useState, type DragEvent, type KeyboardEvent, type MouseEvent, type ReactElement } from 'react';
import type { MenuEntry } from '../base/navigation';
import { Icon } from '../Icon';
import {
  cardAt,
  cardOrder,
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
import { IndexCard, type CardProps } from './IndexCard';
import { MenuButton } from './MenuButton';
import type { CardScene, Chapter, CorkboardColumnData, Scene } from './types';

export { onActivate } from './IndexCard';

export interface CorkboardProps {
  /** The real columns; when given they replace `scenes` and `chapters`. */
  columns?: readonly CorkboardColumnData[];
  /** Scenes grouped by their chapter number. */
  scenes?: readonly Scene[];
  chapters?: readonly Chapter[];
  /** False: one flat grid of cards. */
  grouped?: boolean;
  selected?: string;
  /** Multiple selection (controlled), in reading order. */
  selection?: readonly string[];
  onSelectionChange?: (ids: string[]) => void;
  /** A card shown as being dragged. */
  dragging?: string;
  onSelect?: (id: string) => void;
  onOpen?: (id: string) => void;
  onAdd?: (chapter: number) => void;
  onAddTo?: (columnId: string) => void;
  /** Cards moved, ids in reading order; without it the order is fixed. */
  onMove?: (ids: string[], move: CardMove) => void;
}

/** The chapters of the board: the given ones, else those the scenes name, ascending. */
export function chaptersOf(scenes: readonly Pick<Scene, 'chapter'>[], t: Translate, chapters?: readonly Chapter[]): Chapter[] {
  if (chapters !== undefined) return [...chapters];
  const numbers = [...new Set(scenes.map((scene) => scene.chapter))].sort((a, b) => a - b);
  return numbers.map((n) => ({ id: n, title: t('ui.corkboard.chapter', { n }) }));
}

interface Moving {
  ids: string[];
  point: DropPoint | null;
}

const NO_IDS: readonly string[] = [];
const NO_SCENES: readonly Scene[] = [];

/** Index cards in columns, moved by drag and drop, by the keyboard or by each card's menu. */
export function Corkboard(props: CorkboardProps) {
  const { columns, scenes = NO_SCENES, chapters, grouped = true, selected, selection, dragging, onOpen, onAdd, onAddTo, onMove } = props;
  const t = useT();
  const helpId = useId();
  const board = useMemo<readonly CorkboardColumnData[]>(
    () =>
      columns ??
      chaptersOf(scenes, t, chapters).map((chapter) => ({
        id: String(chapter.id),
        title: chapter.title,
        scenes: scenes.filter((scene) => scene.chapter === chapter.id),
      })),
    [columns, scenes, chapters, t],
  );
  const order = useMemo(() => cardOrder(board), [board]);
  const designForm = columns === undefined;

  const [own, setOwn] = useState<string[]>(() =>
    selected !== undefined ? [selected] : scenes.filter((scene) => scene.active === true).map((scene) => scene.id),
  );
  const current: readonly string[] = selection ?? (selected !== undefined ? [selected] : own);
  const [grab, setGrab] = useState<Moving | null>(null);
  const [drag, setDrag] = useState<Moving | null>(null);
  const [said, setSaid] = useState('');
  const anchor = useRef<string | null>(null);
  const cards = useRef(new Map<string, HTMLElement>());
  // The card to focus after a drop, kept until the caller has redrawn the board.
  const refocus = useRef<{ id: string; board: readonly CorkboardColumnData[] } | null>(null);

  // The flat grid has no drop targets: it offers no moves.
  const canMove = onMove !== undefined && grouped;
  // Handlers read the latest values through one ref, so each card's handlers stay the same object.
  const latest = { board, order, current, grab, drag, props, canMove, t };
  const live = useRef(latest);
  live.current = latest;

  useEffect(() => {
    const want = refocus.current;
    if (want === null) return;
    cards.current.get(want.id)?.focus();
    if (want.board !== board) refocus.current = null;
  });

  const handlers = useMemo(() => {
    const choose = (ids: string[]) => {
      const { props: p } = live.current;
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
      const { board: b, props: p, t: tr } = live.current;
      if (b[point.column] === undefined) return;
      if (isNoop(b, ids, point)) {
        setSaid(tr('ui.corkboard.unchanged'));
        return;
      }
      p.onMove?.(ids, pointMove(b, ids, point));
      refocus.current = { id: ids[0]!, board: b };
      setSaid(tr('ui.corkboard.moved', { n: ids.length, title: titleOf(ids[0]!), column: b[point.column]!.title }));
    };
    const onKey = (event: KeyboardEvent, id: string) => {
      const { board: b, order: o, current: c, grab: g, props: p, canMove: movable, t: tr } = live.current;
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
        if (event.key === 'Enter' && p.onOpen !== undefined) p.onOpen(id);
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
    return { onKey, onClick, onDragStart, onCardOver, onColumnOver, onColumnDrop, onDragEnd, menuItems, open: (id: string) => live.current.props.onOpen?.(id) };
  }, []);

  // Each card keeps the same attributes object while the board can move cards.
  const attributes = useRef({ canMove, helpId, byId: new Map<string, CardProps>() });
  if (attributes.current.canMove !== canMove) attributes.current = { canMove, helpId, byId: new Map() };
  const cardProps = (id: string): CardProps => {
    const cache = attributes.current.byId;
    let made = cache.get(id);
    if (made === undefined) {
      made = {
        ref: (element: HTMLElement | null) => {
          if (element !== null) cards.current.set(id, element);
          else if (cards.current.get(id)?.isConnected !== true) cards.current.delete(id);
        },
        'aria-describedby': helpId,
        onClick: (event) => handlers.onClick(event, id),
        onDoubleClick: () => handlers.open(id),
        onKeyDown: (event) => handlers.onKey(event, id),
        ...(canMove && {
          draggable: true,
          onDragStart: (event) => handlers.onDragStart(event, id),
          onDragOver: (event) => handlers.onCardOver(event, id),
          onDragEnd: handlers.onDragEnd,
        }),
      };
      cache.set(id, made);
    }
    return made;
  };

  // A card's menu keeps one element while its title stays: its entries are computed when it opens.
  const menus = useRef(new Map<string, { title: string; t: Translate; element: ReactElement }>());
  const menuOf = (card: CardScene): ReactElement | undefined => {
    if (!canMove) return undefined;
    const kept = menus.current.get(card.id);
    if (kept !== undefined && kept.title === card.title && kept.t === t) return kept.element;
    const element = <CardMenu label={t('ui.corkboard.moveMenu', { title: card.title })} items={() => handlers.menuItems(card.id)} />;
    menus.current.set(card.id, { title: card.title, t, element });
    return element;
  };

  const moving = grab ?? drag;
  const movingSet = new Set(moving?.ids ?? NO_IDS);
  const selectedSet = new Set(current);
  const card = (s: CardScene) => (
    <IndexCard
      key={s.id}
      s={s}
      selected={selectedSet.has(s.id)}
      dragging={movingSet.has(s.id) || s.id === dragging}
      cardProps={cardProps(s.id)}
      menu={menuOf(s)}
    />
  );

  if (board.length === 0) return <p className="om-muted">{t('ui.corkboard.empty')}</p>;
  if (!grouped) return <div className="om-cork">{board.flatMap((column) => column.scenes.map(card))}</div>;

  const point = moving?.point ?? null;
  const mark = <span key="drop" className="om-cork-drop" aria-hidden="true" />;
  return (
    <>
      <div className="om-cork-board">
        {board.map((column, c) => {
          const headId = `${helpId}-c${c}`;
          let rank = 0;
          const here = point !== null && point.column === c ? point.index : -1;
          return (
            <section
              key={column.id}
              className="om-cork-col"
              aria-labelledby={headId}
              onDragOver={canMove ? (event) => handlers.onColumnOver(event, c) : undefined}
              onDrop={canMove ? handlers.onColumnDrop : undefined}
            >
              <div className="om-cork-colhead">
                <h2 id={headId} className="om-grow om-h4">
                  {column.title}
                </h2>
                <span className="om-small om-muted">{t('ui.corkboard.scenes', { n: column.scenes.length })}</span>
              </div>
              <div className="om-cork-stack">
                {column.scenes.flatMap((s) => {
                  // One flat list of keyed children: a mark appearing never remounts a card.
                  const before = !movingSet.has(s.id) && rank++ === here;
                  return before ? [mark, card(s)] : [card(s)];
                })}
                {here >= 0 && here === rank && mark}
                {(designForm ? onAdd : onAddTo) !== undefined && (
                  <button
                    type="button"
                    className="om-cork-add"
                    onClick={() => (designForm ? onAdd?.(Number(column.id)) : onAddTo?.(column.id))}
                  >
                    <Icon name="plus" size={16} />
                    {t('ui.corkboard.add')}
                  </button>
                )}
              </div>
            </section>
          );
        })}
      </div>
      <p id={helpId} className="om-sr">
        {t(canMove ? 'ui.corkboard.help' : 'ui.corkboard.helpSelect')}
      </p>
      <p className="om-sr" role="status" aria-live="assertive" aria-atomic="true">
        {said}
      </p>
    </>
  );
}

/**
 * The card's move menu. Its entries are computed again as the button is
 * pressed, from the board and selection of that moment. Clicks, keys and
 * drags inside it stay away from the card (the menu lives at the document's
 * top level, but React events still bubble to the card).
 */
function CardMenu({ label, items }: { label: string; items: () => MenuEntry[] }) {
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  const stop = (event: { stopPropagation(): void }) => event.stopPropagation();
  return (
    <span
      onClickCapture={refresh}
      onClick={stop}
      onDoubleClick={stop}
      onKeyDown={stop}
      onDragStart={(event) => {
        // Not a drag of the card either.
        event.preventDefault();
        event.stopPropagation();
      }}
    >
      <MenuButton icon="move" label={label} items={items()} align="end" portal />
    </span>
  );
}
