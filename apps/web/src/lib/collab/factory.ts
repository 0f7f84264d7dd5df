// The workspace builds its collaboration service through this factory.
import type { CollabFactory } from './deps';
import { CollabService, type CollabClient } from './service';

const CLIENT_METHODS = ['heartbeat', 'presence', 'publishEdition', 'listReadLinks', 'editionInfo'] as const;

/** The collaboration calls the server client has (none in local mode). */
export function collabClientOf(api: object | null): CollabClient | null {
  if (api === null) return null;
  const client: Record<string, unknown> = {};
  for (const name of CLIENT_METHODS) {
    const method = (api as Record<string, unknown>)[name];
    if (typeof method === 'function') client[name] = method.bind(api);
  }
  return client as CollabClient;
}

export const createCollabService: CollabFactory = (deps) => new CollabService({ ...deps, api: collabClientOf(deps.api) });
