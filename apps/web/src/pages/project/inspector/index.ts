export { NOTES_MAX, NOTES_SAVE_DELAY_MS, linkedEntities, toNodePatch, type LinkedEntity } from './inspector-model';
export { LinkedEntities, type LinkedEntitiesProps } from './LinkedEntities';
export { NodeInspector, type NodeInspectorProps } from './NodeInspector';
export { SceneNotes, type SceneNotesProps } from './SceneNotes';
