import { useMemo, useState } from 'react';
import { inOrder, rangeIds, toggleId } from './binder-selection';
import { collect, type BinderNode } from './binder-tree';

const NONE: readonly string[] = [];

export interface BinderSelectionOptions {
  tree: readonly BinderNode[];
  /** The displayed rows' ids, in order. */
  displayed: readonly string[];
  isRoot: (id: string) => boolean;
  /** The current node (controlled); without it the node marked `active` starts as current. */
  active: string | undefined;
  selection: readonly string[] | undefined;
  onSelect: ((id: string) => void) | undefined;
  /** Given: multiple selection is on. */
  onSelectionChange: ((ids: string[]) => void) | undefined;
  focusRow: (id: string) => void;
}

/** The current row and the multiple selection: choosing a row, adding one, extending a range. */
export function useBinderSelection({ tree, displayed, isRoot, active, selection, onSelect, onSelectionChange, focusRow }: BinderSelectionOptions) {
  const [ownActive, setOwnActive] = useState<string | undefined>(() => collect(tree, (node) => node.active === true)[0]);
  const [ownSelection, setOwnSelection] = useState<readonly string[]>(NONE);
  const [anchor, setAnchor] = useState<string | null>(null);

  const current = active ?? ownActive;
  const multi = onSelectionChange !== undefined;
  const picked = selection ?? ownSelection;
  const pickedSet = useMemo(() => new Set(picked), [picked]);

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

  return { current, multi, picked, pickedSet, anchor, setAnchor, commitSelection, choose, toggleInSelection, extendTo };
}
