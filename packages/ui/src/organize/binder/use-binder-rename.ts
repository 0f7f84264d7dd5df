import type { Translate } from '@ombrail/i18n';
import { useCallback, useRef, useState, type RefObject } from 'react';
import { locate, type BinderNode } from './binder-tree';

export interface BinderRenameOptions {
  list: RefObject<HTMLUListElement | null>;
  tree: readonly BinderNode[];
  isRoot: (id: string) => boolean;
  /** The row being renamed (controlled when not undefined; null: none). */
  renaming: string | null | undefined;
  onRename: ((id: string, title: string) => void) | undefined;
  canRename: ((id: string) => boolean) | undefined;
  onRenamingChange: ((id: string | null) => void) | undefined;
  focusRowFromField: (id: string) => void;
  say: (text: string) => void;
  t: Translate;
}

/** Renaming a row in place: which row, starting, and the field's end (a new title, or none). */
export function useBinderRename({ list, tree, isRoot, renaming, onRename, canRename, onRenamingChange, focusRowFromField, say, t }: BinderRenameOptions) {
  const [ownRenaming, setOwnRenaming] = useState<string | null>(null);
  const renamingId = renaming !== undefined ? renaming : ownRenaming;

  const startRename = (id: string) => {
    if (onRename === undefined || isRoot(id) || !(canRename?.(id) ?? true)) return;
    setOwnRenaming(id);
    onRenamingChange?.(id);
  };

  // Rows keep one callback for their whole life; it reads the binder's latest props.
  const latest = useRef({ tree, onRename, onRenamingChange, t, focusRowFromField, say });
  latest.current = { tree, onRename, onRenamingChange, t, focusRowFromField, say };
  const onRenameDone = useCallback(
    (id: string, value: string | null) => {
      const { tree: nodes, onRename: report, onRenamingChange: change, t: translate, focusRowFromField: refocus, say: announce } = latest.current;
      // Enter and Escape give the focus back to the row; leaving the field for
      // another control leaves the focus where the writer put it.
      const fromKeyboard = list.current?.contains(document.activeElement) === true;
      if (fromKeyboard) refocus(id);
      setOwnRenaming(null);
      change?.(null);
      const title = value?.trim() ?? '';
      if (title === '' || title === locate(nodes, id)?.node.title) return;
      report?.(id, title);
      announce(translate('ui.binder.renamed', { title }));
    },
    [list],
  );

  return { renamingId, startRename, onRenameDone };
}
