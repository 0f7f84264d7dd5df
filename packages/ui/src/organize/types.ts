import { OUTLINE_COLUMNS, type OutlineColumn } from '@ombrail/core';
import type { IconName } from '../icons';
import type { LabelIndex, Status } from '../types';

/** A scene as the inspector and the plan views show it. */
export interface Scene {
  id: string;
  title: string;
  synopsis: string;
  status: Status;
  words: number;
  /** The chapter number. */
  chapter: number;
  label: LabelIndex;
  /** Point of view. */
  pov: string;
  /** Story day. */
  day: number;
  /** Time of day as written. */
  time: string;
  /** The scene marked as current. */
  active?: boolean;
}

/** A project label: its name is content; `token` names its colour. */
export interface ProjectLabel {
  id: LabelIndex;
  name: string;
  token: string;
}

export interface Chapter {
  id: number;
  title: string;
}

/** What an index card shows. */
export interface CardScene {
  id: string;
  title: string;
  synopsis: string;
  status: Status;
  words: number;
  label?: LabelIndex | null;
  active?: boolean;
}

/** A chapter, or a part without chapter; an empty column stays as a drop target. */
export interface CorkboardColumnData {
  id: string;
  title: string;
  scenes: readonly CardScene[];
}

export interface TimelineLane {
  pov: string;
  label: LabelIndex;
  /** Shown instead of `pov`. */
  name?: string;
}

export interface TimelineDay {
  id: number;
  label: string;
}

export interface TimelineScene {
  id: string;
  title: string;
  pov: string;
  day: number;
  time: string;
  label?: LabelIndex | null;
  active?: boolean;
}

/** The outline's columns: one list with the document model's, in display order. */
export { OUTLINE_COLUMNS };
export type OutlineColumnId = OutlineColumn;

/** Columns whose cells are text computed by the application. */
export const TEXT_COLUMNS: readonly OutlineColumnId[] = ['when', 'goal', 'keywords', 'entities'];

export interface OutlineTableRow {
  id: string;
  kind: 'scene' | 'container';
  depth: number;
  title: string;
  synopsis: string;
  status: Status;
  label: LabelIndex | null;
  pov: string;
  words: number;
  cells?: Partial<Record<OutlineColumnId, string>>;
}

export interface OutlinePatch {
  title?: string;
  synopsis?: string;
  status?: Status;
  label?: LabelIndex | null;
  pov?: string;
}

export type InspectorTab = 'meta' | 'notes' | 'comments' | 'versions';

export interface InspectorHistory {
  created: Date | number;
  modified: Date | number;
  by: string;
}

export type InspectorPatch = Partial<Omit<Scene, 'label'>> & {
  label?: LabelIndex | null;
  when?: string;
  keywords?: string[];
  goal?: number | null;
};

export type EntityTone = 'blue' | 'copper' | 'plum' | 'sage' | 'stone';

export interface Entity {
  id: string;
  name: string;
  kind: string;
  role: string;
  tone: string;
  icon: IconName;
  summary: string;
  fields: readonly (readonly [string, string])[];
  scenes: number;
  tags: readonly string[];
}

export interface EntityRelation {
  id?: string;
  name: string;
  relation: string;
  href?: string;
}

export interface EntityAppearance {
  id: string;
  title: string;
  chapter: number;
  label: LabelIndex | null;
}

export type ProjectStatusLabel = 'Idée' | 'Brouillon' | 'Révisé' | 'Final';

export interface Project {
  id: string;
  title: string;
  kind: string;
  words: number;
  goal?: number;
  /** Already formatted: a date starting with a digit, or a relative expression. */
  updated: string;
  tone: string;
  status: ProjectStatusLabel;
  sync: import('../types').SyncState;
  shared: number;
  scanned?: number;
  fav?: boolean;
  vault?: boolean;
}

export type SourceType = 'pdf' | 'web' | 'note' | 'image' | 'book';

export interface Source {
  type: SourceType;
  title: string;
  meta: string;
  tag?: string;
}
