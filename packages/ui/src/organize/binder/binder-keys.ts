import type { KeyboardEvent } from 'react';
import { rowIdOf } from './binder-rows';
import { hasChildren, type KeyMove, type VisibleNode } from './binder-tree';

export interface BinderKeysOptions {
  visible: readonly VisibleNode[];
  displayed: readonly string[];
  rowOf: ReadonlyMap<string, number>;
  expandedSet: ReadonlySet<string>;
  /** Multiple selection is on. */
  multi: boolean;
  picked: readonly string[];
  /** Where a range selection starts. */
  anchor: string | null;
  setAnchor: (id: string | null) => void;
  /** Null: rows are not moved from the keyboard (the keys are still taken). */
  moveByKey: ((id: string, direction: KeyMove) => void) | null;
  focusRow: (id: string) => void;
  toggle: (id: string, open: boolean) => void;
  choose: (id: string) => void;
  extendTo: (id: string, from: string) => void;
  toggleInSelection: (id: string) => void;
  commitSelection: (ids: readonly string[]) => void;
  startRename: (id: string) => void;
  /** Null: nothing is deleted from the keyboard. */
  onDelete: ((id: string) => void) | null;
  isRoot: (id: string) => boolean;
}

const ARROWS: Record<string, KeyMove> = { ArrowUp: 'up', ArrowDown: 'down', ArrowRight: 'in', ArrowLeft: 'out' };

/** The tree's keyboard: moving the focus, opening and closing, choosing, selecting, moving, renaming, deleting. */
export function binderKeyDown(o: BinderKeysOptions) {
  return (event: KeyboardEvent) => {
    const id = rowIdOf(event.target);
    const index = id === null ? undefined : o.rowOf.get(id);
    if (id === null || index === undefined) return;
    const entry = o.visible[index]!;
    const consume = () => {
      event.preventDefault();
      event.stopPropagation();
    };
    if (event.altKey && Object.hasOwn(ARROWS, event.key)) {
      consume();
      o.moveByKey?.(id, ARROWS[event.key]!);
      return;
    }
    const step = event.key === 'ArrowDown' ? 1 : event.key === 'ArrowUp' ? -1 : 0;
    if (step !== 0 && event.shiftKey && o.multi) {
      consume();
      const next = o.displayed[index + step];
      if (next === undefined) return;
      let from = o.anchor;
      if (o.picked.length === 0 || from === null) {
        from = id;
        o.setAnchor(id);
      }
      o.extendTo(next, from);
      return;
    }
    const go = (target: string | undefined) => {
      consume();
      if (target !== undefined) o.focusRow(target);
    };
    const isSpace = event.key === ' ' || event.key === 'Spacebar';
    switch (event.key) {
      case 'ArrowDown':
      case 'ArrowUp':
        return go(o.displayed[index + step]);
      case 'Home':
        return go(o.displayed[0]);
      case 'End':
        return go(o.displayed[o.displayed.length - 1]);
      case 'ArrowRight':
        if (!hasChildren(entry.node)) return go(undefined);
        if (!o.expandedSet.has(id)) {
          consume();
          return o.toggle(id, true);
        }
        return go(o.displayed[index + 1]);
      case 'ArrowLeft':
        if (hasChildren(entry.node) && o.expandedSet.has(id)) {
          consume();
          return o.toggle(id, false);
        }
        return go(entry.parent ?? undefined);
      case 'Enter':
        consume();
        return o.choose(id);
      case 'F2':
        consume();
        return o.startRename(id);
      case 'Delete':
        if (o.onDelete === null || o.isRoot(id)) return;
        consume();
        return o.onDelete(id);
      case 'Escape':
        if (!o.multi || o.picked.length === 0) return;
        consume();
        o.commitSelection([]);
        o.setAnchor(null);
        return;
    }
    if (isSpace) {
      consume();
      if (o.multi && (event.ctrlKey || event.metaKey)) o.toggleInSelection(id);
      else o.choose(id);
    }
  };
}
