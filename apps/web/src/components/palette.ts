import { isRecord } from '@ombrail/core';
import type { AnyRouter, ParsedLocation } from '@tanstack/react-router';

/** The window event that opens the command palette from anywhere. */
export const PALETTE_EVENT = 'ombrail:palette';

export function openCommandPalette(): void {
  window.dispatchEvent(new Event(PALETTE_EVENT));
}

export interface Place {
  projectId?: string;
  nodeId?: string;
}

/**
 * The open project and node of `location`, as the router's own table
 * matches it. An address with a segment that cannot be decoded matches no
 * page, so it gives no place at all rather than a half-read one.
 */
export function locate(router: Pick<AnyRouter, 'matchRoutes'>, location: ParsedLocation): Place {
  const params: unknown = router.matchRoutes(location).at(-1)?.params;
  const projectId = isRecord(params) ? params['projectId'] : undefined;
  if (typeof projectId !== 'string') return {};
  const nodeId = isRecord(params) ? params['nodeId'] : undefined;
  return typeof nodeId === 'string' ? { projectId, nodeId } : { projectId };
}

/** The most search hits the palette lists. */
export const HIT_LIMIT = 20;
