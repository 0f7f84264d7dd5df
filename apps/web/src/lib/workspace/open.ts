// What opening a workspace needs beyond the first bundle, loaded as one piece
// when the signed-in part of the application is first shown.
export { createWorkspace } from './workspace';
export { createOrganisation } from '../organisation';
export { createCollabService } from '../collab';
