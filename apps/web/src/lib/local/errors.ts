// The workspace's own refusals, one code each, shared by every floor above.
import { CodedError, isCodedError } from '@ombrail/core';

export const SYNC_UNAVAILABLE = 'sync_unavailable';
export const PROJECT_NOT_ON_DEVICE = 'project_not_on_device';

/** No account server to reach: a local workspace, or a client without the call. */
export const syncUnavailable = (): CodedError => new CodedError(SYNC_UNAVAILABLE, 'Synchronisation indisponible');

/** The project is not (or no longer) on this device. */
export class ProjectNotFoundError extends CodedError<typeof PROJECT_NOT_ON_DEVICE> {
  readonly projectId: string;

  constructor(projectId: string) {
    super(PROJECT_NOT_ON_DEVICE, `Projet introuvable sur cet appareil : ${projectId}`);
    this.name = 'ProjectNotFoundError';
    this.projectId = projectId;
  }
}

export function isProjectNotFound(error: unknown): boolean {
  return isCodedError(error, PROJECT_NOT_ON_DEVICE) || (error instanceof Error && error.name === 'ProjectNotFoundError');
}
