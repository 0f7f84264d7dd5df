export { useCommentHighlights } from './annotations';
export { useCollabCarets, useScenePeers } from './collab';
