import { useT } from '@ombrail/i18n/react';
import { useMemo } from 'react';
import { useWorkspace } from '../../lib/workspace';
import { mergeScenes, splitScene } from './scene-ops';

export interface SceneOps {
  /** Answers the new scene's id; its title says it continues the split one. */
  splitSceneAt(projectId: string, nodeId: string, blockIndex: number): Promise<string>;
  /** Answers the kept scene's id. */
  mergeScenes(projectId: string, ids: readonly string[]): Promise<string>;
}

/** The split and merge operations, stable while the workspace and the language stay. */
export function useSceneOps(): SceneOps {
  const workspace = useWorkspace();
  const t = useT();
  return useMemo(
    () => ({
      splitSceneAt: (projectId, nodeId, blockIndex) =>
        splitScene(workspace, projectId, nodeId, blockIndex, (title) => t('plan.split.title', { title: title.trim() || t('project.untitled.scene') })),
      mergeScenes: (projectId, ids) => mergeScenes(workspace, projectId, ids),
    }),
    [workspace, t],
  );
}
