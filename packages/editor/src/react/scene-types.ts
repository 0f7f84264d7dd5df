import type { CommentsDoc, PresenceColor, TextMode, ThreadKind } from '@ombrail/core';
import type { EditorCommand } from '@ombrail/ui';
import type { Ref } from 'react';
import type { Awareness } from 'y-protocols/awareness';
import type * as Y from 'yjs';
import type { RevisionAuthor } from '../extensions/options';
import type { ParagraphStyle } from '../extensions/paragraph-style';
import type { TrackedChange } from '../extensions/track-changes';
import type { SceneCounts } from './hooks';

/** An entity offered by the "@" and "[[" lists; `icon` is a name of the icon set. */
export interface EntitySuggestion {
  id: string;
  name: string;
  icon: string;
  templateName: string;
}

export interface SceneEntities {
  search: (query: string) => EntitySuggestion[] | Promise<EntitySuggestion[]>;
  open?: (entityId: string) => void;
}

export interface SceneEditorHandle {
  run(command: EditorCommand): void;
  focus(): void;
  text(): string;
  setParagraphStyle(style: ParagraphStyle): void;
  addThread(kind: ThreadKind, text: string, mentions?: readonly string[]): string | null;
  acceptChange(id: string): void;
  rejectChange(id: string): void;
  acceptAll(): void;
  rejectAll(): void;
  changes(): TrackedChange[];
  insertMention(): void;
  blockIndex(): number;
}

export interface SceneEditorProps {
  doc: Y.Doc;
  language: string;
  chapter?: string;
  scene?: string;
  label?: string;
  size?: 'sm' | 'md' | 'lg';
  fontFamily?: string;
  fontSize?: number;
  pageWidth?: number;
  typography?: boolean;
  spellcheck?: boolean;
  typewriter?: boolean;
  dimNeighbours?: boolean;
  readOnly?: boolean;
  autoFocus?: boolean;
  onCounts?: (counts: SceneCounts) => void;
  onActiveChange?: (commands: EditorCommand[]) => void;
  onParagraphStyleChange?: (style: ParagraphStyle) => void;
  entities?: SceneEntities;
  comments?: CommentsDoc | null;
  activeThreadId?: string | null;
  onThreadSelect?: (threadId: string | null) => void;
  trackChanges?: boolean;
  author?: RevisionAuthor;
  onMentions?: (ids: string[]) => void;
  awareness?: Awareness | null;
  user?: { id: string; name: string; color: PresenceColor };
  textMode?: TextMode;
  onLocalEdit?: () => void;
  ref?: Ref<SceneEditorHandle>;
}
