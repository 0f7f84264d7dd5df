// The project's binder: the binder view over the structure's tree, wired to
// the binder actions. The tree is rebuilt only when the structure's change
// counter moves, so typing in a scene never redraws it. Without the right to
// edit the structure the view gets no adding, renaming, moving or deleting at
// all, so neither menus, keys nor dragging offer them.
import type { ProjectStructure } from '@ombrail/core';
import { useT } from '@ombrail/i18n/react';
import { Binder, MenuButton, type BinderMove, type MenuEntry } from '@ombrail/ui';
import { memo, useCallback, useMemo, useState } from 'react';
import { toBinderTree, type BinderTreeMemo } from '../frame/model';
import { useMergeEntry } from '../scene-ops';
import { useBinderFeedback, type BinderActions } from './useBinderActions';

export interface ProjectBinderProps {
  structure: ProjectStructure;
  /** The structure's change counter: the tree is rebuilt only when it changes. */
  version: number;
  /** The highlighted item ('' for none). */
  currentId: string;
  actions: BinderActions;
  expanded: readonly string[];
  onExpandedChange: (expanded: string[]) => void;
  header?: boolean;
  /** After any selection (closes the mobile panel). */
  onSelected?: () => void;
  conflicts?: ReadonlySet<string>;
  selection?: readonly string[];
  onSelectionChange?: (ids: string[]) => void;
}

const NO_CONFLICTS: ReadonlySet<string> = new Set();

export const ProjectBinder = memo(function ProjectBinder({
  structure,
  version,
  currentId,
  actions,
  expanded,
  onExpandedChange,
  header = true,
  onSelected,
  conflicts = NO_CONFLICTS,
  selection,
  onSelectionChange,
}: ProjectBinderProps) {
  const t = useT();
  const untitled = t('project.untitled.scene');
  // Display nodes of the branches a change left alone are kept, and their rows
  // are not drawn again. The conflict set is made again at every change of
  // the structure: its members, not its identity, decide.
  const conflictKey = [...conflicts].sort().join('\n');
  const memo = useMemo<BinderTreeMemo>(() => new WeakMap(), [untitled, conflictKey]);
  const tree = useMemo(
    () => toBinderTree(structure.sharedTree(), untitled, conflicts, memo),
    // The counter stands for every change of the structure's tree.
    [structure, version, untitled, conflicts, memo],
  );
  const { title, words } = useMemo(() => ({ title: structure.meta().title, words: structure.manuscriptWords() }), [structure, version]);

  const [ownSelection, setOwnSelection] = useState<string[]>([]);
  const picked = selection ?? ownSelection;
  const onPick = useCallback(
    (ids: string[]) => {
      setOwnSelection(ids);
      onSelectionChange?.(ids);
    },
    [onSelectionChange],
  );

  const onToggle = useCallback(
    (id: string, open: boolean) => {
      const others = expanded.filter((other) => other !== id);
      onExpandedChange(open ? [...others, id] : others);
    },
    [expanded, onExpandedChange],
  );
  const onSelect = useCallback(
    (id: string) => {
      if (id !== currentId) actions.open(id);
      onSelected?.();
    },
    [actions, currentId, onSelected],
  );
  const onDelete = useCallback(
    (id: string) => {
      if (actions.canRename(id)) actions.trash(id);
    },
    [actions],
  );
  const onMove = useCallback((id: string, move: BinderMove) => actions.move(id, move), [actions]);
  const canMove = useCallback((id: string, move: BinderMove) => actions.canMove(id, move), [actions]);
  const onMoveMany = useCallback((ids: string[], move: BinderMove) => actions.moveMany(ids, move), [actions]);

  const onMerged = useCallback(
    (keptId: string) => {
      onPick([]);
      actions.open(keptId);
    },
    [onPick, actions],
  );
  const editable = actions.editable;
  const { renaming, announcement } = useBinderFeedback(actions);
  const merge = useMergeEntry(actions.projectId, structure, version, picked, onMerged);
  const mergeItems = editable ? merge.items : [];
  const nodeMenu: MenuEntry[] =
    mergeItems.length === 0 ? actions.nodeItems : [...actions.nodeItems, ...(actions.nodeItems.length > 0 ? ['-' as const] : []), ...mergeItems];
  const menu =
    nodeMenu.length > 0 ? <MenuButton icon="more-horizontal" label={t('project.binder.nodeActions')} items={nodeMenu} align="end" /> : undefined;

  return (
    <>
      <Binder
        tree={tree}
        active={currentId}
        project={title}
        words={words}
        header={header}
        expanded={expanded}
        onToggle={onToggle}
        onSelect={onSelect}
        addItems={actions.addItems}
        actions={menu}
        onRename={editable ? actions.rename : undefined}
        canRename={actions.canRename}
        renaming={editable ? renaming : null}
        onRenamingChange={actions.setRenaming}
        onMove={editable ? onMove : undefined}
        canMove={canMove}
        onMoveMany={editable ? onMoveMany : undefined}
        onDelete={editable ? onDelete : undefined}
        announcement={[announcement, merge.message].filter((text) => text !== '').join(' ')}
        selection={picked}
        onSelectionChange={onPick}
      />
      {merge.dialog}
    </>
  );
});
