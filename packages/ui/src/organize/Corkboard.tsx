import { useT } from '@ombrail/i18n/react';
import type { Translate } from '@ombrail/i18n';
import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { Icon } from '../Icon';
import { cardOrder, type CardMove } from './corkboard-moves';
import { useCardMenus, useCardProps } from './corkboard-cards';
import { corkboardHandlers, type CorkboardLive, type Moving } from './corkboard-handlers';
import { IndexCard } from './IndexCard';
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
  const latest: CorkboardLive = {
    board,
    order,
    current,
    grab,
    drag,
    canMove,
    t,
    onSelect: props.onSelect,
    onSelectionChange: props.onSelectionChange,
    onOpen,
    onMove,
  };
  const live = useRef(latest);
  live.current = latest;

  useEffect(() => {
    const want = refocus.current;
    if (want === null) return;
    cards.current.get(want.id)?.focus();
    if (want.board !== board) refocus.current = null;
  });

  const [handlers] = useState(() => corkboardHandlers({ live, anchor, refocus, cards, setOwn, setGrab, setDrag, say: setSaid }));
  const cardProps = useCardProps(canMove, helpId, handlers, cards);
  const menuOf = useCardMenus(canMove, t, handlers);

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
