export { Binder, type BinderProps } from './Binder';
export { RenameField, type RenameFieldProps } from './binder-rename';
export { inOrder, rangeIds, toggleId } from './binder-selection';
export {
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
  type BinderNodeType,
  type DropZone,
  type KeyMove,
  type NodeLocation,
  type VisibleNode,
} from './binder-tree';
