export { CodedError, fail, isCodedError } from './shared/errors';
export { newId } from './ids/ids';
export { LOCAL_ORIGIN, PERSIST_ORIGIN, PRESENCE_REMOTE_ORIGIN, REMOTE_ORIGIN } from './ids/origins';
export { classifyCodePoint, countWords } from './text/wordcount';
export {
  NBSP,
  NNBSP,
  applyTypography,
  isCanadianFrench,
  typographyLocale,
  typographyRules,
} from './text/typography';
export type { TypographyLanguage, TypographyRule } from './text/typography';
export {
  COVER_TONES,
  DEFAULT_COVER_TONE,
  DEFAULT_STATUS,
  NODE_TYPES,
  PROJECT_TYPES,
  ProjectStructure,
  SCENE_STATUSES,
  TEXT_NODE_TYPES,
  projectDocName,
  textDocName,
} from './project';
export type {
  BinderNodeData,
  BinderNodePatch,
  BinderTreeNode,
  CoverTone,
  LabelIndex,
  NewNode,
  NewProject,
  NodePosition,
  NodeType,
  ProjectMeta,
  ProjectMetaPatch,
  ProjectRoots,
  ProjectType,
  SceneStatus,
  StructureErrorCode,
} from './project';
export { COMMENT_MAX_LENGTH, CommentsDoc, commentsDocName, relocateThreads } from './comments';
export type {
  CommentAnchor,
  CommentAuthor,
  CommentErrorCode,
  CommentMessage,
  CommentThread,
  NewThread,
  RelocatedAnchors,
  ThreadKind,
} from './comments';
export * from './organisation';
export { ProjectResearch, type ResearchErrorCode } from './research/research';
export {
  formatBibliography,
  formatCitation,
  parseLocator,
  type BibliographyItem,
  type LocatorLabel,
} from './research/bibliography';
export { sanitizeHtml } from './research/sanitize';
export {
  BIBLIOGRAPHY_STYLES,
  SOURCE_KINDS,
  type BibliographyEntry,
  type BibliographyStyle,
  type CslDate,
  type CslItem,
  type CslName,
  type NewQuote,
  type NewSource,
  type PdfHighlight,
  type Quote,
  type QuotePatch,
  type Source,
  type SourceKind,
  type SourcePatch,
} from './research/types';
export {
  SearchIndex,
  type SearchDocument,
  type SearchHit,
  type SearchKind,
  type SearchOptions,
  type SerializedIndex,
} from './search/index';
export { normalizeTerm, normalizeWithMap, type NormalizedText } from './search/normalize';
export { buildSnippet, SNIPPET_LENGTH, type Snippet } from './search/snippet';
export { addDays, formatDay, localDay, monthKey, parseDay, previousMonth } from './stats/calendar';
export { writingStats, type DayStat, type StatsInput, type WritingStats } from './stats/stats';
export { base64ToBytes, bytesToBase64 } from './sync/base64';
export type {
  BlockContent,
  CollabRole,
  ConflictResolution,
  ConflictStrategy,
  OutboxItem,
  PmNodeJson,
  ProjectSummaryInput,
  StoredConflict,
  SyncAction,
  VersionInput,
  VersionKind,
} from './sync/types';
export {
  CONTENT_FIELD,
  blockId,
  blockToJson,
  contentOf,
  locate,
  nodeFromJson,
  nodeText,
  plainText,
  readBlocks,
  rewriteElement,
  setBlock,
  visibleNodeText,
  visiblePlainText,
  type Located,
} from './sync/blocks';
export {
  FORBIDDEN_KEYS,
  MAX_DEPTH,
  MAX_NODES,
  SAFE_TYPE,
  TEXT_BLOCK,
  canonical,
  isPmNodeJson,
  isSafeJson,
  sameJson,
  stableKey,
} from './sync/json';
