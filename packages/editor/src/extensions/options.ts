import type { CommentsDoc } from '@ombrail/core';
import type { Awareness } from 'y-protocols/awareness';
import type * as Y from 'yjs';
import type { EntityMentionsOptions } from './entity-mention';
import type { SlashMenu } from './slash';

/** Comment highlights: read when needed, so the screen switches them without a rebuild. */
export interface CommentHighlightsOptions {
  comments: () => CommentsDoc | null | undefined;
  activeThreadId: () => string | null | undefined;
  onSelect: (threadId: string | null) => void;
}

export interface RevisionAuthor {
  id: string;
  name: string;
}

/** Tracking and its author, read at every transaction. */
export interface TrackChangesOptions {
  isEnabled: () => boolean;
  author: () => RevisionAuthor;
}

export interface CollabCaretOptions {
  awareness: Awareness | null;
  label: (name: string) => string;
  idleMs?: number;
  now?: () => number;
}

export interface OmbrailExtensionsOptions {
  /** The replicated document `doc:<docId>`. */
  doc: Y.Doc;
  /** The project's language (BCP 47), for automatic typography. */
  language: string;
  typography?: boolean;
  placeholder?: string;
  slashMenu?: SlashMenu;
  mentions?: Partial<EntityMentionsOptions>;
  comments?: Partial<CommentHighlightsOptions>;
  trackChanges?: Partial<TrackChangesOptions>;
  caret?: CollabCaretOptions;
  locked?: () => boolean;
}
