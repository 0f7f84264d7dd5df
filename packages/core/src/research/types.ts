export const SOURCE_KINDS = ['pdf', 'web', 'image', 'book', 'note'] as const;
export type SourceKind = (typeof SOURCE_KINDS)[number];

/** A CSL-JSON name: family and given, or one literal name. */
export interface CslName {
  family?: string;
  given?: string;
  literal?: string;
  [key: string]: unknown;
}

/** A CSL-JSON date. */
export interface CslDate {
  'date-parts'?: (number | string)[][];
  [key: string]: unknown;
}

/** One item of CSL-JSON, kept as given; only `type` is required. */
export interface CslItem {
  type: string;
  title?: string;
  author?: CslName[];
  editor?: CslName[];
  issued?: CslDate;
  accessed?: CslDate;
  'container-title'?: string;
  publisher?: string;
  'publisher-place'?: string;
  edition?: string | number;
  volume?: string | number;
  issue?: string | number;
  page?: string;
  ISBN?: string;
  DOI?: string;
  URL?: string;
  language?: string;
  [key: string]: unknown;
}

/** Rectangles are left, bottom, right, top in the page's PDF coordinates. */
export interface PdfHighlight {
  page: number;
  rects: number[][];
}

export interface Source {
  id: string;
  kind: SourceKind;
  title: string;
  assetId: string | null;
  url: string | null;
  archiveAssetId: string | null;
  csl: CslItem | null;
  notes: string;
  tags: string[];
  createdAt: number;
  updatedAt: number;
  trashedAt: number | null;
}

export interface Quote {
  id: string;
  sourceId: string;
  text: string;
  locator: string;
  highlight: PdfHighlight | null;
  sceneIds: string[];
  note: string;
  createdAt: number;
}

export interface NewSource {
  kind: SourceKind;
  title: string;
  assetId?: string | null;
  url?: string | null;
  archiveAssetId?: string | null;
  csl?: CslItem | null;
  notes?: string;
}

export interface SourcePatch {
  title?: string;
  csl?: CslItem | null;
  notes?: string;
  tags?: string[];
  url?: string | null;
}

export interface NewQuote {
  sourceId: string;
  text: string;
  locator?: string;
  highlight?: PdfHighlight | null;
  note?: string;
  sceneIds?: string[];
}

export interface QuotePatch {
  text?: string;
  locator?: string;
  note?: string;
  sceneIds?: string[];
}

export type BibliographyStyle = 'chicago' | 'apa' | 'mla' | 'iso690';
export const BIBLIOGRAPHY_STYLES: readonly BibliographyStyle[] = ['chicago', 'apa', 'mla', 'iso690'];

export interface BibliographyEntry {
  /** The source's identifier. */
  id: string;
  /** Plain text, for display and copying. */
  text: string;
  /** Sanitised markup. */
  html: string;
}
