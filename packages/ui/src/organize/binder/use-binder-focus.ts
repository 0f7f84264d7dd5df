import { useLayoutEffect, useRef, useState, type FocusEvent, type RefObject } from 'react';
import type { BinderNode } from './binder-tree';
import { rowIdOf } from './binder-rows';

interface PendingFocus {
  id: string;
  /** After a move: the tree the move was reported from; focus again once the caller's new tree renders. */
  until: readonly BinderNode[] | null;
}

/**
 * The binder's focused row, and the focus given to a row that may not be
 * drawn yet: a long binder draws only some rows, so the row takes the focus
 * once it is committed. Call it after the row window, whose measure then runs
 * first in the same commit.
 */
export function useBinderFocus(list: RefObject<HTMLUListElement | null>, rowOf: ReadonlyMap<string, number>, tree: readonly BinderNode[]) {
  const [focused, setFocused] = useState<string | null>(null);
  const pendingFocus = useRef<PendingFocus | null>(null);

  /** A displayed row's element, if it is drawn. */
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

  const onFocus = (event: FocusEvent) => {
    const id = (event.target as Element).getAttribute('role') === 'treeitem' ? rowIdOf(event.target) : null;
    if (id === null) return;
    setFocused(id);
    if (pendingFocus.current !== null && pendingFocus.current.id !== id) pendingFocus.current = null;
  };

  return { focused, focusRow, focusRowFromField, onFocus };
}
