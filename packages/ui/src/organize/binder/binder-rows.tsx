import { useFormat, useT } from '@ombrail/i18n/react';
import { memo, type CSSProperties, type ReactNode } from 'react';
import { Icon } from '../../Icon';
import type { IconName } from '../../icons';
import { cx } from '../../utils';
import { RenameField } from './binder-rename';
import { hasChildren, indentLevel, type BinderNode, type DropZone, type VisibleNode } from './binder-tree';
import type { RowWindow } from './binder-window';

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

export interface RowProps {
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
export const Row = memo(function Row({ node, depth, position, siblings, open, current, selected, tabbable, dragging, drop, renaming, draggable, describedBy, onRenameDone }: RowProps) {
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

/** Stands in for rows of a long binder that are not drawn, at their height. */
function Gap({ rows, rowHeight }: { rows: number; rowHeight: number }) {
  return rows > 0 ? <li role="none" aria-hidden="true" className="om-bgap" style={{ height: rows * rowHeight }} /> : null;
}


/**
 * The rows a binder draws. Without a window: every row, or the first `drawn`
 * while a long binder is still being drawn. With one: the rows in view and
 * those in `kept` that must stay drawn wherever they are (the tab stop, the
 * one renamed, the ones dragged), with gaps standing in for the others.
 */
export function drawnRows(
  visible: readonly VisibleNode[],
  rowWindow: RowWindow | null,
  drawn: number,
  kept: readonly (number | undefined)[],
  drawRow: (entry: VisibleNode) => ReactNode,
): ReactNode[] {
  if (rowWindow === null) return (drawn < visible.length ? visible.slice(0, drawn) : visible).map(drawRow);
  const indexes = new Set<number>();
  for (let index = rowWindow.from; index < Math.min(rowWindow.to, visible.length); index += 1) indexes.add(index);
  for (const index of kept) if (index !== undefined) indexes.add(index);
  const rows: ReactNode[] = [];
  let next = 0;
  for (const index of [...indexes].sort((a, b) => a - b)) {
    if (index > next) rows.push(<Gap key={`gap-${next}`} rows={index - next} rowHeight={rowWindow.rowHeight} />);
    rows.push(drawRow(visible[index]!));
    next = index + 1;
  }
  if (next < visible.length) rows.push(<Gap key={`gap-${next}`} rows={visible.length - next} rowHeight={rowWindow.rowHeight} />);
  return rows;
}

/** The id of the row an event reached, if it reached one. */
export const rowIdOf = (target: EventTarget | null): string | null =>
  (target as Element | null)?.closest?.('[role="treeitem"]')?.getAttribute('data-id') ?? null;
