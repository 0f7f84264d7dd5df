export { blockText, conflictNodeId, conflictSide, conflictedNodeIds, isEditable, mergedContent, presentSide } from './conflict-model';
export { ConflictNotice } from './ConflictNotice';
export { ConflictScreen, type ConflictScreenProps } from './ConflictScreen';
