import type { Translate } from '@ombrail/i18n';
import { inOrder } from './binder-selection';
import { isContainer, isWithin, keyMove, locate, movedPosition, type BinderMove, type BinderNode, type KeyMove } from './binder-tree';

export interface BinderMovesOptions {
  tree: readonly BinderNode[];
  /** The displayed rows' ids, in order. */
  displayed: readonly string[];
  /** The selection, and the same as a set. */
  picked: readonly string[];
  pickedSet: ReadonlySet<string>;
  canMove: ((id: string, move: BinderMove) => boolean) | undefined;
  onMove: ((id: string, move: BinderMove) => void) | undefined;
  onMoveMany: ((ids: string[], move: BinderMove) => void) | undefined;
  /** Opens a branch (if it is closed) so that what moved into it shows. */
  expand: (id: string) => void;
  focusAfterMove: (id: string) => void;
  say: (text: string) => void;
  t: Translate;
}

/** Moving a row or the selection it belongs to: what may move where, and the move itself, announced. */
export function binderMoves({ tree, displayed, picked, pickedSet, canMove, onMove, onMoveMany, expand, focusAfterMove, say, t }: BinderMovesOptions) {
  const titleOf = (id: string) => locate(tree, id)?.node.title ?? '';

  const allowed = (id: string, move: BinderMove) => {
    if (canMove !== undefined) return canMove(id, move);
    const parent = locate(tree, move.parentId);
    return parent !== undefined && isContainer(parent.node);
  };

  const groupOf = (id: string): string[] =>
    onMoveMany !== undefined && picked.length > 1 && pickedSet.has(id) ? inOrder(displayed, picked) : [id];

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
        say(t('ui.binder.cannotMoveMany', { n: group.length }));
        return;
      }
      onMoveMany(group, move);
      expand(move.parentId);
      say(t('ui.binder.movedMany', { n: group.length, parent: titleOf(move.parentId) }));
      focusAfterMove(first);
      return;
    }
    if (onMove === undefined || move === undefined || !allowed(first, move)) {
      say(t('ui.binder.cannotMove', { title: titleOf(first) }));
      return;
    }
    const { position, total } = movedPosition(tree, first, move);
    const title = titleOf(first);
    onMove(first, move);
    expand(move.parentId);
    say(t('ui.binder.moved', { title, parent: titleOf(move.parentId), position, total }));
    focusAfterMove(first);
  };

  const moveByKey = (id: string, direction: KeyMove) => {
    const group = groupOf(id);
    const from = direction === 'down' ? group[group.length - 1]! : group[0]!;
    apply(group, keyMove(tree, from, direction));
  };

  return { allowed, groupOf, apply, moveByKey };
}
