export {
  PARAGRAPH_STYLE_IDS,
  SLASH_COMMAND_IDS,
  TOGGLE_COMMANDS,
  isParagraphStyleId,
  parseClock,
  slashOptionId,
  type EditorCommand,
  type ParagraphStyleId,
  type SlashCommandId,
} from './commands';
export { EditorToolbar, type EditorToolbarProps } from './EditorToolbar';
export { ParagraphStyleMenu, ParagraphStyleSelect, type ParagraphStyleMenuProps, type ParagraphStyleSelectProps } from './ParagraphStyle';
export { SlashMenu, type SlashMenuProps } from './SlashMenu';
export { FootnoteDialog, type FootnoteDialogProps } from './FootnoteDialog';
export { EditorStatusBar, FocusBar, PomodoroTimer, type EditorStatusBarProps, type FocusBarProps, type PomodoroTimerProps } from './bars';
export {
  Manuscript,
  PresenceCursor,
  type ManuscriptBlock,
  type ManuscriptCursor,
  type ManuscriptMark,
  type ManuscriptRun,
  type ManuscriptProps,
  type PresenceCursorProps,
} from './Manuscript';
