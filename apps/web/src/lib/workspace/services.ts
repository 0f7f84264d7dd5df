// The services a workspace builds over its documents, filled in once built:
// the documents and records tell them of changes from the start, and a
// workspace built without one tells nobody.
import type { CollabService } from '../collab';
import type { OrganisationRuntime } from '../organisation';

export interface WorkspaceServices {
  organisation: OrganisationRuntime | null;
  collab: CollabService | null;
}

/** Settles once every piece of work has; the first failure, if any, is thrown. */
export async function settleAll(work: readonly Promise<unknown>[]): Promise<void> {
  const failure = (await Promise.allSettled(work)).find((result) => result.status === 'rejected');
  if (failure) throw (failure as PromiseRejectedResult).reason;
}
