export { conflictNodeId, conflictSide, conflictedNodeIds, isEditable, mergedContent, presentSide, sideText } from './conflict-model';
export { ConflictNotice } from './ConflictNotice';
export { ConflictScreen, type ConflictScreenProps } from './ConflictScreen';
