export { SceneOpError, mergeScenes, splitScene, type SceneOpCode } from './scene-ops';
export { useSceneOps, type SceneOps } from './useSceneOps';
export { useMergeEntry, type MergeEntry } from './useMergeEntry';
