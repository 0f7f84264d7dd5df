import type { ProjectStructure } from '@ombrail/core';
import { useEffect, useRef } from 'react';
import { useWorkspace } from '../../../lib/workspace';

/**
 * What opening a node does besides showing it: the library's resume card
 * learns it, and the binder shows it once. A branch the writer closes
 * afterwards stays closed until another item is opened; nothing is stored
 * unless a branch had to be opened.
 */
export function useOpenNode(
  projectId: string,
  structure: ProjectStructure,
  nodeId: string,
  display: { expanded: string[]; setExpanded: (ids: string[]) => void },
) {
  const workspace = useWorkspace();
  useEffect(() => {
    // It only feeds the library's resume card.
    workspace.touchProject(projectId, nodeId).catch(() => undefined);
  }, [workspace, projectId, nodeId]);

  const revealed = useRef<string | null>(null);
  const expandedNow = useRef(display.expanded);
  expandedNow.current = display.expanded;
  const { setExpanded } = display;
  useEffect(() => {
    if (revealed.current === nodeId) return;
    revealed.current = nodeId;
    const shown = expandedNow.current;
    const missing = structure.ancestors(nodeId).map((up) => up.id).filter((id) => !shown.includes(id));
    if (missing.length > 0) setExpanded([...shown, ...missing]);
  }, [structure, nodeId, setExpanded]);
}
