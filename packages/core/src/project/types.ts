import { fail as failWith } from '../shared/errors';
// Records and value lists of a project's structure document.

export const PROJECT_TYPES = ['novel', 'saga', 'essay', 'stories', 'scanned', 'blank'] as const;
export type ProjectType = (typeof PROJECT_TYPES)[number];

export const SCENE_STATUSES = ['idea', 'draft', 'revised', 'final'] as const;
export type SceneStatus = (typeof SCENE_STATUSES)[number];
export const DEFAULT_STATUS: SceneStatus = 'draft';

/** A colour label, drawn with the palette entry of that number. */
export type LabelIndex = 1 | 2 | 3 | 4 | 5 | 6;

export const COVER_TONES = ['blue', 'sage', 'plum', 'copper', 'night', 'stone'] as const;
export type CoverTone = (typeof COVER_TONES)[number];
export const DEFAULT_COVER_TONE: CoverTone = 'blue';

export const ROOT_TYPES = ['manuscript', 'research', 'trash'] as const;
export type RootType = (typeof ROOT_TYPES)[number];
export const NODE_TYPES = [...ROOT_TYPES, 'part', 'chapter', 'scene', 'folder', 'note'] as const;
export type NodeType = (typeof NODE_TYPES)[number];
/** The nodes that own a text document. */
export const TEXT_NODE_TYPES: readonly NodeType[] = ['scene', 'note'];

export interface ProjectMeta {
  id: string;
  title: string;
  subtitle: string;
  type: ProjectType;
  /** BCP 47 tag of the text: typography and spell checking. */
  language: string;
  wordGoal: number | null;
  /** An ISO 8601 calendar date (YYYY-MM-DD). */
  deadline: string | null;
  coverTone: CoverTone;
  createdAt: number;
  updatedAt: number;
}

export interface BinderNodeData {
  id: string;
  type: NodeType;
  parentId: string | null;
  /** Order key among siblings (fractional index). */
  order: string;
  title: string;
  docId: string | null;
  synopsis: string;
  status: SceneStatus;
  label: LabelIndex | null;
  pov: string;
  /** Day and time in the story, free text. */
  when: string;
  wordGoal: number | null;
  keywords: string[];
  words: number;
  notes: string;
  /** Entities mentioned in the text, in order of first appearance. */
  mentions: string[];
  /** The parent it had before it was sent to the trash. */
  trashedFrom: string | null;
  createdAt: number;
  updatedAt: number;
}

export interface BinderTreeNode extends BinderNodeData {
  children: BinderTreeNode[];
}

/**
 * A node of the tree every reader shares: never changed once built, and
 * rebuilt after a change only along the branches that changed, so an
 * unchanged branch keeps its identity from one read to the next.
 */
export interface SharedTreeNode extends Readonly<Omit<BinderNodeData, 'keywords' | 'mentions'>> {
  readonly keywords: readonly string[];
  readonly mentions: readonly string[];
  readonly children: readonly SharedTreeNode[];
}

export type BinderNodePatch = Partial<
  Pick<BinderNodeData, 'title' | 'synopsis' | 'status' | 'label' | 'pov' | 'when' | 'wordGoal' | 'keywords' | 'notes'>
>;

export type ProjectMetaPatch = Partial<
  Pick<ProjectMeta, 'title' | 'subtitle' | 'language' | 'wordGoal' | 'deadline' | 'coverTone'>
>;

export interface NodePosition {
  parentId: string;
  /** The sibling to insert before; null or absent: at the end. */
  beforeId?: string | null;
}

export interface NewNode {
  type: Exclude<NodeType, RootType>;
  title: string;
  position: NodePosition;
}

export interface NewProject {
  title: string;
  subtitle?: string;
  type: ProjectType;
  language: string;
  wordGoal?: number | null;
  deadline?: string | null;
  coverTone?: CoverTone;
}

export interface ProjectRoots {
  manuscript: string;
  research: string;
  trash: string;
}

/** Every code a structure operation may throw, as the error's message. */
export type StructureErrorCode =
  | 'not_empty'
  | 'no_roots'
  | 'not_found'
  | 'invalid_parent'
  | 'invalid_position'
  | 'cycle'
  | 'root_locked'
  | 'in_trash'
  | 'not_in_trash'
  | 'invalid_words';

export function isRootType(type: string): type is RootType {
  return (ROOT_TYPES as readonly string[]).includes(type);
}

/** Throws the stable code; callers check before writing anything. */
export const fail: (code: StructureErrorCode) => never = failWith;

/** Document name of a project's structure (and world, research, collections). */
export function projectDocName(projectId: string): string {
  return 'project:' + projectId;
}

/** Document name of the text of a scene, note or entity sheet. */
export function textDocName(docId: string): string {
  return 'doc:' + docId;
}
