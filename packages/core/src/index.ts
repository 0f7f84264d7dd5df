export { newId } from './ids/ids';
export { LOCAL_ORIGIN, PERSIST_ORIGIN, PRESENCE_REMOTE_ORIGIN, REMOTE_ORIGIN } from './ids/origins';
export { ModelError } from './errors/model-error';
export { ProjectResearch } from './research/research';
export {
  bibliographyLanguage,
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
