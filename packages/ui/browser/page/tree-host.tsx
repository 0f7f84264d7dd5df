import { useState } from 'react';
import { Binder, collect, isContainer, type BinderMove, type BinderNode, type BinderProps } from '../../src';

/**
 * What the project binder does with a reported move, on a display tree: the
 * nodes leave their places and enter the destination before `beforeId`, or
 * before the first following sibling that is not moving. Every node is a new
 * object afterwards, as a tree rebuilt from the structure is.
 */
export function applyMove(tree: readonly BinderNode[], ids: readonly string[], move: BinderMove): BinderNode[] {
  const moving = new Set(ids);
  const found = new Map<string, BinderNode>();
  let parentChildren: readonly BinderNode[] = [];
  const scan = (list: readonly BinderNode[]) => {
    for (const node of list) {
      found.set(node.id, node);
      if (node.id === move.parentId) parentChildren = node.children ?? [];
      if (node.children !== undefined) scan(node.children);
    }
  };
  scan(tree);
  let before = move.beforeId;
  if (before !== null && moving.has(before)) {
    const from = parentChildren.findIndex((child) => child.id === before);
    before = parentChildren.slice(from).find((child) => !moving.has(child.id))?.id ?? null;
  }
  const copy = (node: BinderNode): BinderNode => (node.children === undefined ? { ...node } : { ...node, children: rebuild(node.id, node.children) });
  const rebuild = (parentId: string | null, list: readonly BinderNode[]): BinderNode[] => {
    const kept = list.filter((node) => !moving.has(node.id)).map(copy);
    if (parentId !== move.parentId) return kept;
    const entering = ids.map((id) => copy(found.get(id)!));
    const at = before === null ? kept.length : kept.findIndex((node) => node.id === before);
    kept.splice(at < 0 ? kept.length : at, 0, ...entering);
    return kept;
  };
  return rebuild(null, tree);
}

export const allContainers = (tree: readonly BinderNode[]) => collect(tree, isContainer);

/** A binder with the caller around it: moves applied, branches and selection kept, every report logged. */
export function BinderHost({ initial, log, ...props }: { initial: BinderNode[]; log: (line: string) => void } & BinderProps) {
  const [tree, setTree] = useState(initial);
  const [expanded, setExpanded] = useState(() => allContainers(initial));
  const [selection, setSelection] = useState<string[]>([]);
  return (
    <Binder
      project="Les Ombres"
      words={12840}
      {...props}
      tree={tree}
      expanded={expanded}
      selection={selection}
      onToggle={(id, open) => {
        log(`toggle ${id} ${open}`);
        setExpanded((was) => (open ? [...was, id] : was.filter((other) => other !== id)));
      }}
      onSelect={(id) => log(`select ${id}`)}
      onSelectionChange={(ids) => {
        log(`selection ${ids.join(',')}`);
        setSelection(ids);
      }}
      onMove={(id, move) => {
        log(`move ${id} ${move.parentId} ${move.beforeId}`);
        setTree((was) => applyMove(was, [id], move));
      }}
      onMoveMany={(ids, move) => {
        log(`moveMany ${ids.join(',')} ${move.parentId} ${move.beforeId}`);
        setTree((was) => applyMove(was, ids, move));
      }}
      onRename={(id, title) => log(`rename ${id} ${title}`)}
    />
  );
}
