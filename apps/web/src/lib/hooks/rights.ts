// What the role lets the screens change, beyond the table's own actions.
import { canEditStructure } from '@ombrail/core';
import { useRole } from './collab';

/**
 * Whether the binder, the inspector and the container view may change the
 * project's structure: never while the role is being read.
 */
export function useCanEditStructure(projectId: string): boolean {
  const role = useRole(projectId);
  return !role.loading && canEditStructure(role.role);
}
