export { CodedError, codeOf, fail, isCodedError, isNetworkError, statusOf } from './shared/errors';
export { filledText, isRecord, textOf } from './shared/readers';
export { serialQueue } from './shared/serial-queue';
export { isId, newId } from './ids/ids';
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
  SharedTreeNode,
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
  type SearchMatch,
  type SearchOptions,
  type SerializedIndex,
} from './search/index';
export { normalizeTerm, normalizeWithMap, type NormalizedText } from './search/normalize';
export { buildSnippet, SNIPPET_LENGTH, type Snippet } from './search/snippet';
export { addDays, dayAt, formatDay, localDay, monthKey, parseDay, previousMonth, shiftDay, streakEnding } from './stats/calendar';
export { writingStats, type DayStat, type StatsInput, type WritingStats } from './stats/stats';
export { base64ToBytes, bytesToBase64, bytesToBase64Url } from './shared/base64';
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
export { MAX_EDITS as DIFF_MAX_EDITS, tokenize, wordDiff, type DiffPart } from './sync/diff';
export { docPlainText, docVisibleText, restoreSnapshot, visibleText } from './sync/versions';
export { HLC_MAX_AHEAD_MS, compareHlc, createHlc, hlcMillis, type Hlc } from './sync/hlc';
export {
  COLLAB_ROLES,
  INVITABLE_ROLES,
  ROLE_MATRIX,
  ROLE_TO_UI,
  UI_TO_ROLE,
  can,
  canEditStructure,
  canPushDoc,
  docKindOf,
  roleFromUi,
  roleToUi,
  textModeFor,
  type CollabAction,
  type DocKind,
  type TextMode,
  type UiCollaboratorRole,
} from './sync/roles';
export {
  ACTIVE_POLL_MS,
  ACTIVE_PUSH_DELAY_MS,
  PRESENCE_ACTIVE_HEARTBEAT_MS,
  PRESENCE_COLORS,
  PRESENCE_HEARTBEAT_MS,
  PRESENCE_STATE_MAX_BYTES,
  PRESENCE_TTL_MS,
  PRESENCE_WARMUP_MS,
  collabError,
  createPresenceSession,
  presenceColorFor,
  type AwarenessEntry,
  type AwarenessState,
  type AwarenessUser,
  type CollabErrorCode,
  type MemberBrief,
  type PresenceColor,
  type PresenceEntry,
  type PresenceHeartbeat,
  type PresenceSession,
  type PresenceSessionOptions,
} from './sync/presence';
export type {
  CompactHint,
  DocHost,
  FailureKind,
  OutboxQuery,
  OutboxRun,
  ProjectSummary,
  PullPage,
  PushDoc,
  PushResult,
  PushUpdate,
  RemoteSnapshot,
  RemoteUpdate,
  ServerStatus,
  SummaryMember,
  SyncCursor,
  SyncEngineOptions,
  SyncEvent,
  SyncState,
  SyncStatus,
  SyncStore,
  SyncTransport,
  TransportErrorInfo,
  VersionInfo,
} from './sync/contract';
export {
  DERIVED_FIELDS,
  applyConflictChoice,
  parseBlockKey,
  readStructure,
  resolveDivergence,
  writeStructureBlock,
  type BeforeMerge,
  type BlockKey,
  type ConflictChoice,
  type DivergenceInput,
  type DivergenceKind,
  type DivergenceResult,
  type StructureState,
} from './sync/divergence';
export {
  AUTHOR_LEDGER_MAX,
  applyAllWithAuthorCheck,
  applyWithAuthorCheck,
  createAuthorLedger,
  displayAuthor,
  isReservedViolation,
  localRevisionCreations,
  localThreadCreations,
  reviewFindingId,
  threadAndMessageIds,
  threadStateId,
  type AuthorCheck,
  type AuthorFinding,
  type AuthorLedger,
  type AuthoredUpdate,
  type FindingKind,
} from './sync/authors';
export {
  READ_EDITION_MAX_BYTES,
  buildReadEdition,
  editionFingerprint,
  type EditionMeta,
  type ReadBlock,
  type ReadBlockStyle,
  type ReadChapter,
  type ReadEdition,
  type ReadInline,
  type ReadMark,
  type ReadScene,
} from './sync/edition';
export { MENTION_CANDIDATES_MAX, mentionCandidates, newMentions, type MentionNotice } from './sync/mentions';
export { DEFAULT_POLL_MS, SyncEngine, type TimerKind } from './sync/engine';
export { ACK_PIECE, COMPACT_MAX_BYTES, COMPACT_MAX_UPDATES, OUTBOX_PAGE, OUTBOX_PAGE_BYTES, PUSH_MAX_BYTES } from './sync/project-sync';
export { checkUpdates, vectorOf, vectorOfState, type UpdateMerger } from './sync/helpers';
