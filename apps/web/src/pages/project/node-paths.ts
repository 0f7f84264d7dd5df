// Addresses of a node's own screens, ids encoded.

export type NodePage = 'versions' | 'review' | 'focus';

/** The node's editor path, or one of its screens. */
export function nodePath(projectId: string, nodeId: string, page?: NodePage): string {
  const base = `/p/${encodeURIComponent(projectId)}/n/${encodeURIComponent(nodeId)}`;
  return page === undefined ? base : `${base}/${page}`;
}
