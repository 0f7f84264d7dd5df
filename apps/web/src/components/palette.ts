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
 * The open project and node of an address: the first "/p/<id>" and an
 * optional "/n/<id>" right after it. A segment that cannot be decoded gives
 * no place at all, rather than a half-read one.
 */
export function locate(pathname: string): Place {
  const match = /\/p\/([^/?#]+)(?:\/n\/([^/?#]+))?/.exec(pathname);
  if (!match) return {};
  try {
    const projectId = decodeURIComponent(match[1]!);
    if (match[2] === undefined) return { projectId };
    return { projectId, nodeId: decodeURIComponent(match[2]) };
  } catch {
    return {};
  }
}

/** The most search hits the palette lists. */
export const HIT_LIMIT = 20;
