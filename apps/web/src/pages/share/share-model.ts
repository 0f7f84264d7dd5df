// Shared with the writing pages: the collaboration floor keeps the rule.
export { typingNames } from '../../lib/collab/values';
