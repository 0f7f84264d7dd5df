import type { BinderNodeData, ProjectStructure } from '@ombrail/core';
import { useCallback, useSyncExternalStore } from 'react';

/**
 * One value of a node, followed through the structure's changes. `read` must
 * answer a primitive, so an unchanged value does not render again.
 */
export function useNodeValue<T extends string | number | boolean | null>(
  structure: ProjectStructure,
  nodeId: string,
  read: (node: BinderNodeData | undefined) => T,
): T {
  const subscribe = useCallback((changed: () => void) => structure.observe(changed), [structure]);
  return useSyncExternalStore(subscribe, () => read(structure.node(nodeId)));
}
