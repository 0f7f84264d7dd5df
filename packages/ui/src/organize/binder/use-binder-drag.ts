import { useRef, useState, type DragEvent } from 'react';
import { rowIdOf } from './binder-rows';
import { dropMove, dropZone, isWithin, type BinderMove, type BinderNode, type DropZone, type VisibleNode } from './binder-tree';

interface Drag {
  id: string;
  group: string[];
}

export interface BinderDragOptions {
  tree: readonly BinderNode[];
  visible: readonly VisibleNode[];
  rowOf: ReadonlyMap<string, number>;
  /** Whether a row may be picked up. */
  draggable: (id: string) => boolean;
  /** The rows that move with a row: the selection it belongs to, or itself. */
  groupOf: (id: string) => string[];
  allowed: (id: string, move: BinderMove) => boolean;
  /** Makes the move, or says why it cannot be made. */
  apply: (group: string[], move: BinderMove | undefined) => void;
}

/** Moving rows by dragging them: what is dragged, where it would land, and the tree's drag handlers. */
export function useBinderDrag({ tree, visible, rowOf, draggable, groupOf, allowed, apply }: BinderDragOptions) {
  const [dragging, setDragging] = useState<ReadonlySet<string>>(() => new Set());
  const [drop, setDrop] = useState<{ id: string; zone: DropZone } | null>(null);
  const drag = useRef<Drag | null>(null);

  const onDragEnd = () => {
    drag.current = null;
    setDragging(new Set());
    setDrop(null);
  };

  const onDragStart = (event: DragEvent) => {
    const id = rowIdOf(event.target);
    if (id === null || !draggable(id)) return;
    const group = groupOf(id);
    event.dataTransfer.setData('text/plain', group.join(','));
    event.dataTransfer.effectAllowed = 'move';
    drag.current = { id, group };
    setDragging(new Set(group));
  };

  /** The move a pointer over a row means for the drag in progress, if it is acceptable. */
  const pointedMove = (event: DragEvent): { id: string; zone: DropZone; move: BinderMove | undefined; ok: boolean } | null => {
    const current = drag.current;
    const id = rowIdOf(event.target);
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
    const id = rowIdOf(event.target);
    if (id === null || drop?.id !== id) return;
    if (rowIdOf(event.relatedTarget) === id) return;
    setDrop(null);
  };

  const onDrop = (event: DragEvent) => {
    const current = drag.current;
    const pointed = pointedMove(event);
    if (current === null) return;
    event.preventDefault();
    onDragEnd();
    // The remembered drag decides what moves, never the drag data.
    if (pointed !== null) apply(current.group, pointed.move);
  };

  return { dragging, drop, handlers: { onDragStart, onDragOver, onDragLeave, onDrop, onDragEnd } };
}
