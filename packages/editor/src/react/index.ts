export { useCommentHighlights } from './annotations';
export { useCollabCarets, useScenePeers } from './collab';
export { UNAVAILABLE_COMMANDS, activeCommands, callCommand, currentParagraphStyle, runDirect, sameCommands } from './commands';
export { BLOCK_SEPARATOR, useLocalEdits, useMentionsEmitter, type SceneCounts } from './hooks';
export { createMentionController, createSlashController } from './menus';
export type { MentionController, MentionMenuState, MenuState, SlashController } from './menus';
export { MentionMenu, mentionOptionId, type MentionMenuProps } from './MentionMenu';
export {
  FONT_SIZE_MAX,
  FONT_SIZE_MIN,
  PAGE_WIDTH_MAX,
  PAGE_WIDTH_MIN,
  SceneEditor,
  preferenceStyle,
  type EntitySuggestion,
  type SceneEditorHandle,
  type SceneEditorProps,
  type SceneEntities,
} from './SceneEditor';
export { COUNTS_INTERVAL, LOCAL_EDIT_INTERVAL, MENTIONS_INTERVAL, createModeFlag, createThrottle } from './timing';
export type { ModeFlag, Throttle } from './timing';
export { CURRENT_CLASS, Typewriter, typewriterKey } from './typewriter';
export type { TypewriterOptions } from './typewriter';
