import { useFormat, useT } from '@ombrail/i18n/react';
import {
  memo,
  startTransition,
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type DragEvent,
  type FocusEvent,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
} from 'react';
import { IconButton } from '../../base/actions';
import type { MenuEntry } from '../../base/navigation';
import { Icon } from '../../Icon';
import type { IconName } from '../../icons';
import { cx } from '../../utils';
import { MenuButton } from '../MenuButton';
import { RenameField } from './binder-rename';
import { useRowWindow, windowHeight } from './binder-window';
import { inOrder, rangeIds, toggleId } from './binder-selection';
import {
  collect,
  dropMove,
  dropZone,
  hasChildren,
  indentLevel,
  isContainer,
  isWithin,
  keyMove,
  locate,
  movedPosition,
  visibleNodes,
  type BinderMove,
  type BinderNode,
  type DropZone,
  type KeyMove,
  type VisibleNode,
} from './binder-tree';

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

const TYPE_ICONS: Record<string, IconName> = {
  manuscript: 'book-open',
  part: 'book',
  chapter: 'folder',
  scene: 'file-text',
  folder: 'folder',
  entity: 'user-round',
  trash: 'trash-2',
};

const DROP_LOOK: Record<DropZone, string> = {
  before: 'om-bnode--drop-before',
  inside: 'om-bnode--drop-inside',
  after: 'om-bnode--drop-after',
};

interface RowProps {
  node: BinderNode;
  depth: number;
  position: number;
  siblings: number;
  open: boolean;
  current: boolean;
  selected: boolean;
  tabbable: boolean;
  dragging: boolean;
  drop: DropZone | null;
  renaming: boolean;
  draggable: boolean;
  describedBy: string | undefined;
  onRenameDone: (id: string, value: string | null) => void;
}

type BodyProps = Pick<RowProps, 'node' | 'open' | 'renaming' | 'onRenameDone'>;

/** Whether two nodes draw the same row: a tree rebuilt after a change keeps equal rows as they are. */
function sameRow(a: BinderNode, b: BinderNode): boolean {
  return (
    a === b ||
    (a.id === b.id &&
      a.title === b.title &&
      a.type === b.type &&
      a.icon === b.icon &&
      a.words === b.words &&
      a.label === b.label &&
      a.conflict === b.conflict &&
      a.comments === b.comments &&
      hasChildren(a) === hasChildren(b))
  );
}

const sameBody = (a: BodyProps, b: BodyProps): boolean =>
  a.open === b.open && a.renaming === b.renaming && a.onRenameDone === b.onRenameDone && sameRow(a.node, b.node);

const sameFlags = (a: RowProps, b: RowProps): boolean =>
  a.depth === b.depth &&
  a.position === b.position &&
  a.siblings === b.siblings &&
  a.current === b.current &&
  a.selected === b.selected &&
  a.tabbable === b.tabbable &&
  a.dragging === b.dragging &&
  a.drop === b.drop &&
  a.draggable === b.draggable &&
  a.describedBy === b.describedBy &&
  sameBody(a, b);

/** A row's contents: they change with the node itself, never with focus, selection or a drag. */
const RowBody = memo(function RowBody({ node, open, renaming, onRenameDone }: BodyProps) {
  const t = useT();
  const format = useFormat();
  return (
    <>
      {hasChildren(node) ? (
        <button type="button" className="om-bnode-twist" tabIndex={-1} aria-label={t(open ? 'ui.binder.collapse' : 'ui.binder.expand')}>
          <Icon name={open ? 'chevron-down' : 'chevron-right'} size={14} />
        </button>
      ) : (
        <span className="om-bnode-twist" />
      )}
      <Icon name={node.icon ?? TYPE_ICONS[node.type] ?? 'file-text'} size={16} className="om-bnode-ico" />
      {renaming ? (
        <RenameField title={node.title} label={t('ui.binder.renameLabel', { title: node.title })} onDone={(value) => onRenameDone(node.id, value)} />
      ) : (
        <bdi className="om-bnode-title">{node.title}</bdi>
      )}
      {node.label !== undefined && <span className="om-bnode-label" style={{ background: `var(--label-${node.label})` }} aria-hidden="true" />}
      {node.conflict === true && (
        <span className="om-bnode-meta" style={{ color: 'var(--warning)' }}>
          <Icon name="git-merge" size={12} />
          <span className="om-sr">{t('ui.binder.conflict')}</span>
        </span>
      )}
      {node.comments !== undefined && node.comments !== 0 && (
        <span className="om-bnode-meta">
          <Icon name="message-square" size={12} />
          <span aria-hidden="true">{node.comments}</span>
          <span className="om-sr">{t('ui.binder.comments', { n: node.comments })}</span>
        </span>
      )}
      {node.words !== undefined && node.type !== 'part' && (
        <span className="om-bnode-count om-num">{node.words === 0 ? '—' : format.number(node.words)}</span>
      )}
    </>
  );
}, sameBody);

// One style object per indent: a redrawn row then leaves its style untouched.
const indents: CSSProperties[] = [];
const indent = (depth: number): CSSProperties => (indents[indentLevel(depth)] ??= { paddingLeft: 6 + 14 * indentLevel(depth) });

// A row depends on its own flags only: a focus move, a selection or a drop
// indicator redraws the rows whose flags change, and only their outer element.
const Row = memo(function Row({ node, depth, position, siblings, open, current, selected, tabbable, dragging, drop, renaming, draggable, describedBy, onRenameDone }: RowProps) {
  return (
    <li
      role="treeitem"
      data-id={node.id}
      className={cx('om-bnode', current && 'om-bnode--active', node.type === 'part' && 'om-bnode--part', dragging && 'om-bnode--dragging', drop !== null && DROP_LOOK[drop])}
      style={indent(depth)}
      aria-level={depth + 1}
      aria-posinset={position}
      aria-setsize={siblings}
      aria-expanded={hasChildren(node) ? open : undefined}
      aria-selected={selected ? 'true' : 'false'}
      aria-describedby={describedBy}
      tabIndex={tabbable ? 0 : -1}
      draggable={draggable || undefined}
    >
      <RowBody node={node} open={open} renaming={renaming} onRenameDone={onRenameDone} />
    </li>
  );
}, sameFlags);

const EMPTY: readonly BinderNode[] = [];

/** Stands in for rows of a long binder that are not drawn, at their height. */
function Gap({ rows, rowHeight }: { rows: number; rowHeight: number }) {
  return rows > 0 ? <li role="none" aria-hidden="true" className="om-bgap" style={{ height: rows * rowHeight }} /> : null;
}

// A large binder whose rows have no height yet (not laid out, or hidden)
// draws its first rows at once and the others right after, in an
// interruptible render; once laid out it draws the rows in view.
const FIRST_ROWS = 120;
const NONE: readonly string[] = [];

interface Drag {
  id: string;
  group: string[];
}

interface PendingFocus {
  id: string;
  /** After a move: the tree the move was reported from; focus again once the caller's new tree renders. */
  until: readonly BinderNode[] | null;
}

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
  const [ownActive, setOwnActive] = useState<string | undefined>(() => collect(tree, (node) => node.active === true)[0]);
  const [ownRenaming, setOwnRenaming] = useState<string | null>(null);
  const [ownSelection, setOwnSelection] = useState<readonly string[]>(NONE);
  const [focused, setFocused] = useState<string | null>(null);
  const [anchor, setAnchor] = useState<string | null>(null);
  const [dragging, setDragging] = useState<ReadonlySet<string>>(() => new Set());
  const [drop, setDrop] = useState<{ id: string; zone: DropZone } | null>(null);
  const [said, setSaid] = useState('');
  const drag = useRef<Drag | null>(null);
  const pendingFocus = useRef<PendingFocus | null>(null);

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

  const current = active ?? ownActive;
  const renamingId = renaming !== undefined ? renaming : ownRenaming;
  const multi = onSelectionChange !== undefined;
  const picked = selection ?? ownSelection;
  const pickedSet = useMemo(() => new Set(picked), [picked]);

  const isRoot = (id: string) => locate(tree, id)?.parent === null;
  const titleOf = (id: string) => locate(tree, id)?.node.title ?? '';

  // ----- focus -----

  /** A displayed row's element, if it is drawn: a long binder draws only some. */
  const rowElement = (id: string): HTMLElement | undefined => {
    const rows = list.current?.children;
    const index = rowOf.get(id);
    if (rows === undefined || index === undefined) return undefined;
    const guess = rows[index] as HTMLElement | undefined;
    if (guess?.dataset.id === id) return guess;
    for (const row of rows) if ((row as HTMLElement).dataset.id === id) return row as HTMLElement;
    return undefined;
  };

  useLayoutEffect(() => {
    const pending = pendingFocus.current;
    if (pending === null) return;
    const row = rowElement(pending.id);
    if (row === undefined) return;
    // Only take the focus back while it is in the tree or nowhere, never from another control.
    const holder = document.activeElement;
    if (holder !== row && (holder === null || holder === document.body || list.current?.contains(holder))) row.focus();
    if (pending.until === null || pending.until !== tree) pendingFocus.current = null;
  });

  const focusRow = (id: string, afterMove = false) => {
    setFocused(id);
    pendingFocus.current = { id, until: afterMove ? tree : null };
    // A row not drawn yet is drawn for the focus, and takes it once committed.
    if (!afterMove) rowElement(id)?.focus();
  };

  /**
   * The row around a rename field takes the focus back before the field goes:
   * a field removed while it holds the focus makes the browser settle the
   * focus and lay the page out in the middle of the commit. The row holds the
   * field, so it is in view: no scrolling, hence no layout now either.
   */
  const focusRowFromField = (id: string) => {
    setFocused(id);
    const row = rowElement(id);
    if (row !== undefined) row.focus({ preventScroll: true });
    else pendingFocus.current = { id, until: null };
  };

  // ----- expansion, choice, selection -----

  const toggle = (id: string, open: boolean) => {
    setOwnExpanded((was) => (open ? (was.includes(id) ? was : [...was, id]) : was.filter((other) => other !== id)));
    onToggle?.(id, open);
  };

  const commitSelection = (ids: readonly string[]) => {
    const next = inOrder(displayed, ids).filter((id) => !isRoot(id));
    setOwnSelection(next);
    onSelectionChange?.(next);
  };

  const choose = (id: string) => {
    setOwnActive(id);
    setAnchor(id);
    focusRow(id);
    onSelect?.(id);
    if (multi && picked.length > 0) commitSelection([]);
  };

  const toggleInSelection = (id: string) => {
    const base = picked.length > 0 ? picked : current !== undefined ? [current] : [];
    commitSelection(toggleId(base, id));
    setAnchor(id);
    focusRow(id);
  };

  const extendTo = (id: string, from: string) => {
    commitSelection(rangeIds(displayed, from, id));
    focusRow(id);
  };

  // ----- moves -----

  const allowed = (id: string, move: BinderMove) => {
    if (canMove !== undefined) return canMove(id, move);
    const parent = locate(tree, move.parentId);
    return parent !== undefined && isContainer(parent.node);
  };

  const groupOf = (id: string): string[] =>
    onMoveMany !== undefined && picked.length > 1 && pickedSet.has(id) ? inOrder(displayed, picked) : [id];

  const expandFor = (parentId: string) => {
    if (!expandedSet.has(parentId)) toggle(parentId, true);
  };

  /** Applies a move of a node or a group, or announces why it cannot be made. */
  const apply = (group: string[], move: BinderMove | undefined) => {
    const [first] = group;
    if (first === undefined) return;
    if (group.length > 1) {
      const refused =
        onMoveMany === undefined ||
        move === undefined ||
        group.some((id) => !allowed(id, move) || isWithin(tree, id, move.parentId));
      if (refused) {
        setSaid(t('ui.binder.cannotMoveMany', { n: group.length }));
        return;
      }
      onMoveMany(group, move);
      expandFor(move.parentId);
      setSaid(t('ui.binder.movedMany', { n: group.length, parent: titleOf(move.parentId) }));
      focusRow(first, true);
      return;
    }
    if (onMove === undefined || move === undefined || !allowed(first, move)) {
      setSaid(t('ui.binder.cannotMove', { title: titleOf(first) }));
      return;
    }
    const { position, total } = movedPosition(tree, first, move);
    const title = titleOf(first);
    onMove(first, move);
    expandFor(move.parentId);
    setSaid(t('ui.binder.moved', { title, parent: titleOf(move.parentId), position, total }));
    focusRow(first, true);
  };

  const moveByKey = (id: string, direction: KeyMove) => {
    const group = groupOf(id);
    const from = direction === 'down' ? group[group.length - 1]! : group[0]!;
    apply(group, keyMove(tree, from, direction));
  };

  // ----- renaming -----

  const mayRename = (id: string) => onRename !== undefined && !isRoot(id) && (canRename?.(id) ?? true);

  const startRename = (id: string) => {
    if (!mayRename(id)) return;
    setOwnRenaming(id);
    onRenamingChange?.(id);
  };

  // Rows keep one callback for their whole life; it reads the binder's latest props.
  const latest = useRef({ tree, onRename, onRenamingChange, t, focusRowFromField });
  latest.current = { tree, onRename, onRenamingChange, t, focusRowFromField };
  const onRenameDone = useCallback((id: string, value: string | null) => {
    const { tree: nodes, onRename: report, onRenamingChange: change, t: translate, focusRowFromField: refocus } = latest.current;
    // Enter and Escape give the focus back to the row; leaving the field for
    // another control leaves the focus where the writer put it.
    const fromKeyboard = list.current?.contains(document.activeElement) === true;
    if (fromKeyboard) refocus(id);
    setOwnRenaming(null);
    change?.(null);
    const title = value?.trim() ?? '';
    if (title === '' || title === locate(nodes, id)?.node.title) return;
    report?.(id, title);
    setSaid(translate('ui.binder.renamed', { title }));
  }, []);

  // ----- events, delegated from the tree -----

  const rowId = (target: EventTarget | null): string | null =>
    (target as Element | null)?.closest?.('[role="treeitem"]')?.getAttribute('data-id') ?? null;

  const onClick = (event: MouseEvent) => {
    const id = rowId(event.target);
    if (id === null) return;
    if ((event.target as Element).closest('.om-bnode-twist') !== null) {
      toggle(id, !expandedSet.has(id));
      return;
    }
    if (multi && event.shiftKey) extendTo(id, anchor ?? current ?? id);
    else if (multi && (event.ctrlKey || event.metaKey)) toggleInSelection(id);
    else choose(id);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const id = rowId(event.target);
    const index = id === null ? undefined : rowOf.get(id);
    if (id === null || index === undefined) return;
    const entry = visible[index]!;
    const consume = () => {
      event.preventDefault();
      event.stopPropagation();
    };
    const arrows: Record<string, KeyMove> = { ArrowUp: 'up', ArrowDown: 'down', ArrowRight: 'in', ArrowLeft: 'out' };
    if (event.altKey && Object.hasOwn(arrows, event.key)) {
      consume();
      if (onMove !== undefined || onMoveMany !== undefined) moveByKey(id, arrows[event.key]!);
      return;
    }
    const step = event.key === 'ArrowDown' ? 1 : event.key === 'ArrowUp' ? -1 : 0;
    if (step !== 0 && event.shiftKey && multi) {
      consume();
      const next = displayed[index + step];
      if (next === undefined) return;
      let from = anchor;
      if (picked.length === 0 || from === null) {
        from = id;
        setAnchor(id);
      }
      extendTo(next, from);
      return;
    }
    const go = (target: string | undefined) => {
      consume();
      if (target !== undefined) focusRow(target);
    };
    const isSpace = event.key === ' ' || event.key === 'Spacebar';
    switch (event.key) {
      case 'ArrowDown':
      case 'ArrowUp':
        return go(displayed[index + step]);
      case 'Home':
        return go(displayed[0]);
      case 'End':
        return go(displayed[displayed.length - 1]);
      case 'ArrowRight':
        if (!hasChildren(entry.node)) return go(undefined);
        if (!expandedSet.has(id)) {
          consume();
          return toggle(id, true);
        }
        return go(displayed[index + 1]);
      case 'ArrowLeft':
        if (hasChildren(entry.node) && expandedSet.has(id)) {
          consume();
          return toggle(id, false);
        }
        return go(entry.parent ?? undefined);
      case 'Enter':
        consume();
        return choose(id);
      case 'F2':
        consume();
        return startRename(id);
      case 'Delete':
        if (onDelete === undefined || isRoot(id)) return;
        consume();
        return onDelete(id);
      case 'Escape':
        if (!multi || picked.length === 0) return;
        consume();
        commitSelection([]);
        setAnchor(null);
        return;
    }
    if (isSpace) {
      consume();
      if (multi && (event.ctrlKey || event.metaKey)) toggleInSelection(id);
      else choose(id);
    }
  };

  const onFocus = (event: FocusEvent) => {
    const id = (event.target as Element).getAttribute('role') === 'treeitem' ? rowId(event.target) : null;
    if (id === null) return;
    setFocused(id);
    if (pendingFocus.current !== null && pendingFocus.current.id !== id) pendingFocus.current = null;
  };

  const endDrag = () => {
    drag.current = null;
    setDragging(new Set());
    setDrop(null);
  };

  const draggableRow = (id: string) => onMove !== undefined && !isRoot(id) && id !== renamingId;

  const onDragStart = (event: DragEvent) => {
    const id = rowId(event.target);
    if (id === null || !draggableRow(id)) return;
    const group = groupOf(id);
    event.dataTransfer.setData('text/plain', group.join(','));
    event.dataTransfer.effectAllowed = 'move';
    drag.current = { id, group };
    setDragging(new Set(group));
  };

  /** The move a pointer over a row means for the drag in progress, if it is acceptable. */
  const pointedMove = (event: DragEvent): { id: string; zone: DropZone; move: BinderMove | undefined; ok: boolean } | null => {
    const current = drag.current;
    const id = rowId(event.target);
    const index = id === null ? undefined : rowOf.get(id);
    if (current === null || id === null || index === undefined) return null;
    const row = (event.target as Element).closest('[role="treeitem"]')!;
    const box = row.getBoundingClientRect();
    const zone = dropZone(visible[index]!.node, visible[index]!.depth, event.clientY - box.top, box.height);
    const move = dropMove(tree, current.id, id, zone);
    const ok = move !== undefined && current.group.every((member) => allowed(member, move) && !isWithin(tree, member, id));
    return { id, zone, move, ok };
  };

  const onDragOver = (event: DragEvent) => {
    // A drag from elsewhere (files, text, another binder) is never accepted.
    const pointed = pointedMove(event);
    if (pointed === null) return;
    if (!pointed.ok) {
      if (drop !== null) setDrop(null);
      return;
    }
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
    if (drop?.id !== pointed.id || drop.zone !== pointed.zone) setDrop({ id: pointed.id, zone: pointed.zone });
  };

  const onDragLeave = (event: DragEvent) => {
    const id = rowId(event.target);
    if (id === null || drop?.id !== id) return;
    if (rowId(event.relatedTarget) === id) return;
    setDrop(null);
  };

  const onDrop = (event: DragEvent) => {
    const current = drag.current;
    const pointed = pointedMove(event);
    if (current === null) return;
    event.preventDefault();
    endDrag();
    // The remembered drag decides what moves, never the drag data.
    if (pointed !== null) apply(current.group, pointed.move);
  };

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

  let rows: ReactNode[];
  if (rowWindow === null) {
    rows = (drawn < visible.length ? visible.slice(0, drawn) : visible).map(drawRow);
  } else {
    // The rows in view, and those that must stay drawn wherever they are: the
    // tab stop (which is the focused row), the one renamed and the ones dragged.
    const kept = new Set<number>();
    for (let index = rowWindow.from; index < Math.min(rowWindow.to, visible.length); index += 1) kept.add(index);
    for (const id of [tabStop, renamingId, ...dragging]) {
      const index = id === null || id === undefined ? undefined : rowOf.get(id);
      if (index !== undefined) kept.add(index);
    }
    rows = [];
    let next = 0;
    for (const index of [...kept].sort((a, b) => a - b)) {
      if (index > next) rows.push(<Gap key={`gap-${next}`} rows={index - next} rowHeight={rowWindow.rowHeight} />);
      rows.push(drawRow(visible[index]!));
      next = index + 1;
    }
    if (next < visible.length) rows.push(<Gap key={`gap-${next}`} rows={visible.length - next} rowHeight={rowWindow.rowHeight} />);
  }

  return (
    <nav className="om-binder" aria-label={t('ui.binder.label')}>
      {header && (
        <div className="om-binder-head">
          <div className="om-grow">
            {project !== undefined && <div className="om-binder-project">{project}</div>}
            {words !== undefined && <div className="om-caption om-muted">{t('common.words', { n: words })}</div>}
          </div>
          <div style={{ display: 'flex', flexWrap: 'nowrap', gap: 2 }}>
            {actions}
            {/* An empty list: nothing may be added here (a role that only reads). */}
            {addItems !== undefined ? (
              addItems.length > 0 && <MenuButton icon="plus" label={t('ui.binder.add')} items={addItems} align="end" />
            ) : (
              <IconButton icon="plus" label={t('ui.binder.add')} size="sm" onClick={onAdd} />
            )}
          </div>
        </div>
      )}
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
            const id = rowId(event.target);
            if (id !== null && (event.target as Element).closest('.om-bnode-twist') === null) startRename(id);
          }}
          onKeyDown={onKeyDown}
          onFocus={onFocus}
          onDragStart={onDragStart}
          onDragOver={onDragOver}
          onDragLeave={onDragLeave}
          onDrop={onDrop}
          onDragEnd={endDrag}
        >
          {rows}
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
