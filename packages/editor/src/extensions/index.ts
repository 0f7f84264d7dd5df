import type { AnyExtension } from '@tiptap/core';
import { CONTENT_FIELD } from '@ombrail/core';
import { Placeholder } from '@tiptap/extensions';
import { StarterKit } from '@tiptap/starter-kit';
import { ManuscriptCollaboration } from './collaboration';
import { NestingGuard } from './nesting';
import { EntityMention, EntityMentions } from './entity-mention';
import { Footnote } from './footnote';
import { Highlight, SmallCaps } from './marks';
import type { OmbrailExtensionsOptions } from './options';
import { ParagraphStyleExtension } from './paragraph-style';
import { SceneBreak } from './scene-break';
import { SlashCommand } from './slash';
import { CollabCaret } from './collab-caret';
import { CommentHighlights } from './comments';
import { TextGuard } from './text-guard';
import { TrackChanges } from './track-changes';
import { Deletion, Insertion } from './track-changes/marks';
import { Typography } from './typography';

/** The given options without their undefined fields, which would hide the defaults. */
function defined<T extends object>(options: T | undefined): Partial<T> {
  return Object.fromEntries(Object.entries(options ?? {}).filter(([, value]) => value !== undefined)) as Partial<T>;
}

/**
 * The complete, ordered extension list of one text document. Tiptap sorts by
 * priority and, at equal priority, runs the later entry first: Typography
 * (1000) thus sees "- " before the list rule, and before collaboration.
 *
 * The editor built from it must have `enableContentCheck: true`: the Yjs
 * binding would otherwise delete, on every device, each element this schema
 * cannot show; with the check it keeps them and the editor turns read-only.
 */
export function ombrailExtensions(options: OmbrailExtensionsOptions): AnyExtension[] {
  const extensions: AnyExtension[] = [
    StarterKit.configure({
      undoRedo: false,
      code: false,
      codeBlock: false,
      horizontalRule: false,
      link: false,
      heading: { levels: [1, 2] },
    }),
    ManuscriptCollaboration.configure({ document: options.doc, field: CONTENT_FIELD }),
    NestingGuard,
  ];
  // After the binding, whose sync state its cursor plug-in reads.
  if (options.caret?.awareness) extensions.push(CollabCaret.configure(options.caret));
  extensions.push(
    ParagraphStyleExtension,
    SmallCaps,
    Highlight,
    SceneBreak,
    Footnote,
    EntityMention,
    EntityMentions.configure(options.mentions ?? {}),
    CommentHighlights.configure(defined(options.comments)),
    // Revisions are part of the schema whether or not this editor tracks:
    // text tracked on another device must show here as it is.
    Insertion,
    Deletion,
    TrackChanges.configure(defined(options.trackChanges)),
    // Same priority as the binding and later in the list: its undo and redo
    // keys are tried first.
    TextGuard.configure(options.locked ? { isLocked: options.locked } : {}),
  );
  if (options.typography ?? true) extensions.push(Typography.configure({ language: options.language }));
  if (options.slashMenu) extensions.push(SlashCommand.configure({ render: options.slashMenu }));
  if (options.placeholder !== undefined) {
    extensions.push(Placeholder.configure({ placeholder: options.placeholder }));
  }
  return extensions;
}

export { EntityMention, EntityMentions, MENTION_NAME, isEntityId, mentionIds, startMention } from './entity-mention';
export type { EntityMentionsOptions, MentionItem, MentionMenuRenderer } from './entity-mention';
export { Footnote } from './footnote';
export { Highlight, SmallCaps } from './marks';
export type {
  CollabCaretOptions,
  CommentHighlightsOptions,
  OmbrailExtensionsOptions,
  RevisionAuthor,
  TrackChangesOptions,
} from './options';
export {
  PARAGRAPH_STYLES,
  PARAGRAPH_STYLE_CLASSES,
  ParagraphStyleExtension,
  isParagraphStyle,
  paragraphStyleAttributes,
} from './paragraph-style';
export type { ParagraphStyle } from './paragraph-style';
export { SCENE_BREAK_GLYPH, SceneBreak } from './scene-break';
export { SLASH_ITEMS, SlashCommand, filterSlashItems, runSlashItem } from './slash';
export type { SlashCommandOptions, SlashItem, SlashItemId, SlashMenu, SlashSelection } from './slash';
export { DELETION, Deletion, INSERTION, Insertion, trackChangesKey } from './track-changes/marks';
export { TrackChanges, collectChanges, newRevisionId, resolveChanges, textWithoutDeletions } from './track-changes';
export type { ChangeKind, TrackedChange } from './track-changes';
export {
  COMMENTS_REFRESH_DELAY,
  CommentHighlights,
  addThreadOnSelection,
  buildHighlights,
  commentHighlightsKey,
  decodeAnchor,
  encodeAnchor,
  fromBase64,
  refreshHighlights,
  toBase64,
} from './comments';
export type { NewThreadInput } from './comments';
export {
  CARET_IDLE_MS,
  COLLAB_CARET_KEYS,
  CollabCaret,
  caretIdleKey,
  collabCaretPlugins,
  filteredAwareness,
  remoteUser,
} from './collab-caret';
export { COMPOSITION_RESYNC_MS, TextGuard, textGuardKey } from './text-guard';
export type { TextGuardOptions } from './text-guard';
export type { RevisionAttrs } from './track-changes/marks';
export { Typography, typographSlice, typographyEdit } from './typography';
export type { TypographyEdit, TypographyOptions } from './typography';
export { NESTING_LIMIT, NestingGuard, flattenFragment, flattenPastedHtml, fragmentDepth, guardNesting } from './nesting';
