// The hooks find the workspace's collaboration service here. Nothing here
// loads the service itself, so screens that read it stay light.
import { collabOf as runtimeOf, registerCollab } from '../local/services';
import type { CollabService } from './service';

export { registerCollab };

/** The workspace's service, or nothing for a workspace built without one (or with a stand-in). */
export function collabOf(workspace: object): CollabService | undefined {
  const service = runtimeOf(workspace) as Partial<CollabService> | undefined;
  return typeof service?.acquirePresence === 'function' && typeof service.unsent === 'function' ? (service as CollabService) : undefined;
}
