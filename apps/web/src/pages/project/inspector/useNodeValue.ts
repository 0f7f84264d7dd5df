import type { BinderNodeData, ProjectStructure } from '@ombrail/core';
import { useStructureValue } from '../../../project/frame/structure-hooks';

/**
 * One value of a node, followed through the structure's changes. `read` must
 * answer a primitive, so an unchanged value does not render again.
 */
export function useNodeValue<T extends string | number | boolean | null>(
  structure: ProjectStructure,
  nodeId: string,
  read: (node: BinderNodeData | undefined) => T,
): T {
  return useStructureValue(structure, (current) => read(current.node(nodeId)));
}
