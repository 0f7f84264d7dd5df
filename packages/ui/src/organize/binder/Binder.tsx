import { useT } from '@ombrail/i18n/react';
import { startTransition, useEffect, useId, useMemo, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import type { MenuEntry } from '../../base/navigation';
import { binderKeyDown } from './binder-keys';
import { BinderHead } from './binder-head';
import { binderMoves } from './binder-moves';
import { drawnRows, Row, rowIdOf } from './binder-rows';
import { collect, locate, visibleNodes, type BinderMove, type BinderNode, type VisibleNode } from './binder-tree';
import { useRowWindow, windowHeight } from './binder-window';
import { useBinderDrag } from './use-binder-drag';
import { useBinderFocus } from './use-binder-focus';
import { useBinderRename } from './use-binder-rename';
import { useBinderSelection } from './use-binder-selection';

export interface BinderProps {
  tree?: readonly BinderNode[];
  /** The current node (controlled); without it the node marked `active` starts as current. */
  active?: string;
  project?: string;
  words?: number;
  header?: boolean;
  /** Expanded branches (controlled); without it the nodes' `open` flags start the own list. */
  expanded?: readonly string[];
  onSelect?: (id: string) => void;
  onToggle?: (id: string, open: boolean) => void;
  onAdd?: () => void;
  addItems?: readonly MenuEntry[];
  actions?: ReactNode;
  onRename?: (id: string, title: string) => void;
  canRename?: (id: string) => boolean;
  /** The row being renamed (controlled when not undefined; null: none). */
  renaming?: string | null;
  onRenamingChange?: (id: string | null) => void;
  onMove?: (id: string, move: BinderMove) => void;
  canMove?: (id: string, move: BinderMove) => boolean;
  onDelete?: (id: string) => void;
  announcement?: string;
  selection?: readonly string[];
  /** Given: multiple selection is on, and receives each new selection in displayed order. */
  onSelectionChange?: (ids: string[]) => void;
  onMoveMany?: (ids: string[], move: BinderMove) => void;
}

const EMPTY: readonly BinderNode[] = [];

// A large binder whose rows have no height yet (not laid out, or hidden)
// draws its first rows at once and the others right after, in an
// interruptible render; once laid out it draws the rows in view.
const FIRST_ROWS = 120;

/** The tree of a project's structure: view state only, every intention reported. */
export function Binder({
  tree = EMPTY,
  active,
  project,
  words,
  header = true,
  expanded,
  onSelect,
  onToggle,
  onAdd,
  addItems,
  actions,
  onRename,
  canRename,
  renaming,
  onRenamingChange,
  onMove,
  canMove,
  onDelete,
  announcement,
  selection,
  onSelectionChange,
  onMoveMany,
}: BinderProps) {
  const t = useT();
  const helpId = useId();
  const list = useRef<HTMLUListElement>(null);

  const [ownExpanded, setOwnExpanded] = useState<readonly string[]>(() => collect(tree, (node) => node.open === true));
  const [said, setSaid] = useState('');

  const expandedIds = expanded ?? ownExpanded;
  const expandedSet = useMemo(() => new Set(expandedIds), [expandedIds]);
  const visible = useMemo(() => visibleNodes(tree, expandedSet), [tree, expandedSet]);
  const displayed = useMemo(() => visible.map((entry) => entry.node.id), [visible]);
  const rowOf = useMemo(() => new Map(displayed.map((id, index) => [id, index])), [displayed]);
  const [drawn, setDrawn] = useState(FIRST_ROWS);
  const rowWindow = useRowWindow(list, visible.length);
  useEffect(() => {
    if (drawn < visible.length) startTransition(() => setDrawn(Infinity));
  }, [drawn, visible.length]);
  const { focused, focusRow, focusRowFromField, onFocus } = useBinderFocus(list, rowOf, tree);

  const isRoot = (id: string) => locate(tree, id)?.parent === null;
  const { current, multi, picked, pickedSet, anchor, setAnchor, commitSelection, choose, toggleInSelection, extendTo } = useBinderSelection({
    tree,
    displayed,
    isRoot,
    active,
    selection,
    onSelect,
    onSelectionChange,
    focusRow,
  });
  const { renamingId, startRename, onRenameDone } = useBinderRename({
    list,
    tree,
    isRoot,
    renaming,
    onRename,
    canRename,
    onRenamingChange,
    focusRowFromField,
    say: setSaid,
    t,
  });

  // ----- expansion, moves -----

  const toggle = (id: string, open: boolean) => {
    setOwnExpanded((was) => (open ? (was.includes(id) ? was : [...was, id]) : was.filter((other) => other !== id)));
    onToggle?.(id, open);
  };

  const moves = binderMoves({
    tree,
    displayed,
    picked,
    pickedSet,
    canMove,
    onMove,
    onMoveMany,
    expand: (id) => {
      if (!expandedSet.has(id)) toggle(id, true);
    },
    focusAfterMove: (id) => focusRow(id, true),
    say: setSaid,
    t,
  });

  // ----- events, delegated from the tree -----

  const { dragging, drop, handlers: dragHandlers } = useBinderDrag({
    tree,
    visible,
    rowOf,
    draggable: (id) => onMove !== undefined && !isRoot(id) && id !== renamingId,
    groupOf: moves.groupOf,
    allowed: moves.allowed,
    apply: moves.apply,
  });

  const onClick = (event: MouseEvent) => {
    const id = rowIdOf(event.target);
    if (id === null) return;
    if ((event.target as Element).closest('.om-bnode-twist') !== null) {
      toggle(id, !expandedSet.has(id));
      return;
    }
    if (multi && event.shiftKey) extendTo(id, anchor ?? current ?? id);
    else if (multi && (event.ctrlKey || event.metaKey)) toggleInSelection(id);
    else choose(id);
  };

  const onKeyDown = binderKeyDown({
    visible,
    displayed,
    rowOf,
    expandedSet,
    multi,
    picked,
    anchor,
    setAnchor,
    moveByKey: onMove !== undefined || onMoveMany !== undefined ? moves.moveByKey : null,
    focusRow,
    toggle,
    choose,
    extendTo,
    toggleInSelection,
    commitSelection,
    startRename,
    onDelete: onDelete ?? null,
    isRoot,
  });

  // ----- drawing -----

  const tabStop = focused !== null && rowOf.has(focused) ? focused : current !== undefined && rowOf.has(current) ? current : displayed[0];
  const helpText = [onMove !== undefined ? t('ui.binder.help') : onRename !== undefined ? t('ui.binder.helpRename') : '', multi ? t('ui.binder.helpSelect') : '']
    .filter((text) => text !== '')
    .join(' ');
  const describedBy = onMove !== undefined || onMoveMany !== undefined || onRename !== undefined || multi ? helpId : undefined;
  const several = multi && picked.length > 1;

  const drawRow = ({ node, depth, position, siblings }: VisibleNode) => {
    const id = node.id;
    const isCurrent = id === current;
    return (
      <Row
        key={id}
        node={node}
        depth={depth}
        position={position}
        siblings={siblings}
        open={expandedSet.has(id)}
        current={isCurrent || (several && pickedSet.has(id))}
        selected={multi && picked.length > 0 ? pickedSet.has(id) : isCurrent}
        tabbable={id === tabStop}
        dragging={dragging.has(id)}
        drop={drop?.id === id ? drop.zone : null}
        renaming={id === renamingId}
        draggable={onMove !== undefined && depth > 0 && id !== renamingId}
        describedBy={describedBy}
        onRenameDone={onRenameDone}
      />
    );
  };

  const kept = [tabStop, renamingId, ...dragging].map((id) => (id === null || id === undefined ? undefined : rowOf.get(id)));

  return (
    <nav className="om-binder" aria-label={t('ui.binder.label')}>
      {header && <BinderHead project={project} words={words} actions={actions} addItems={addItems} onAdd={onAdd} />}
      {tree.length === 0 ? (
        <p className="om-muted om-small" style={{ padding: '8px 16px' }}>{t('ui.binder.empty')}</p>
      ) : (
        <ul
          ref={list}
          className="om-tree"
          style={rowWindow === null ? undefined : { minHeight: windowHeight(rowWindow, visible.length) }}
          role="tree"
          aria-label={t('ui.binder.label')}
          aria-multiselectable={multi || undefined}
          onClick={onClick}
          onDoubleClick={(event) => {
            const id = rowIdOf(event.target);
            if (id !== null && (event.target as Element).closest('.om-bnode-twist') === null) startRename(id);
          }}
          onKeyDown={onKeyDown}
          onFocus={onFocus}
          {...dragHandlers}
        >
          {drawnRows(visible, rowWindow, drawn, kept, drawRow)}
        </ul>
      )}
      <p id={helpId} className="om-sr">
        {helpText}
      </p>
      <p className="om-sr" aria-live="polite">
        {[said, announcement ?? ''].filter((text) => text !== '').join(' ')}
      </p>
    </nav>
  );
}
