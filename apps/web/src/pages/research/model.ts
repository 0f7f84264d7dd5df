// The research shelf's rules without a screen: what a file may become, safe
// addresses, the captured reader's document, PDF geometry, the list's filter
// and sort, the bibliographic form, and the quotations' order.
import type { CslItem, CslName, Quote, SharedTreeNode, Source, SourceKind } from '@ombrail/core';

// ---------- Sources from files and from the web ----------

export const PDF_MIME = 'application/pdf';
export const IMAGE_MIMES: readonly string[] = ['image/jpeg', 'image/png', 'image/webp', 'image/gif'];
/** The file picker's filter. */
export const IMPORT_ACCEPT = [PDF_MIME, ...IMAGE_MIMES].join(',');
/** The largest file a source may hold: the assets service's and the server's limit, 50 MiB. */
export const MAX_UPLOAD_BYTES = 52_428_800;

/** The kind of source a file of this type becomes, or null when it cannot be imported. */
export function importKind(type: string): 'pdf' | 'image' | null {
  if (type === PDF_MIME) return 'pdf';
  return IMAGE_MIMES.includes(type) ? 'image' : null;
}

/** Why a chosen file is refused before any upload, or its kind. */
export function checkImport(file: { type: string; size: number }): { kind: 'pdf' | 'image' } | { error: 'unsupported' | 'tooLarge' } {
  const kind = importKind(file.type);
  if (kind === null) return { error: 'unsupported' };
  if (file.size > MAX_UPLOAD_BYTES) return { error: 'tooLarge' };
  return { kind };
}

/** The file's name without a final extension of one to five letters or digits; the whole name when nothing would be left. */
export function titleFromFile(name: string): string {
  const bare = name.replace(/\.[A-Za-z0-9]{1,5}$/, '').trim();
  return bare === '' ? name.trim() || name : bare;
}

/** The normalised address when the text is an absolute http or https address, else null: no scheme that runs script or embeds data passes. */
export function safeHttpUrl(text: string | null | undefined): string | null {
  if (typeof text !== 'string') return null;
  const trimmed = text.trim();
  if (trimmed === '') return null;
  try {
    const url = new URL(trimmed);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    // Not an address.
    return null;
  }
}

export function hostOf(text: string | null | undefined): string | null {
  const safe = safeHttpUrl(text);
  return safe === null ? null : new URL(safe).hostname.replace(/^www\./, '');
}

function firstYear(csl: CslItem | null | undefined): string {
  const part = csl?.issued?.['date-parts']?.[0]?.[0];
  return part === undefined || part === null ? '' : String(part);
}

function nameText(name: CslName | undefined): string {
  if (!name) return '';
  return [name.literal, name.family, name.given].find((part): part is string => typeof part === 'string' && part !== '') ?? '';
}

/** "Hugo, 1862": the first author and the year, each left out when absent. */
export function authorYear(csl: CslItem | null | undefined): string {
  if (!csl) return '';
  const author = Array.isArray(csl.author) ? nameText(csl.author[0]) : '';
  return [author, firstYear(csl)].filter((part) => part !== '').join(', ');
}

/** Every run of white space made one space, trimmed. */
export const cleanSelection = (text: string): string => text.replace(/\s+/g, ' ').trim();

// ---------- The captured page's reader ----------

/** No script, no network load of any kind: only inline images in the data scheme and inline styles. */
export const READER_CSP = "default-src 'none'; img-src data:; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";
/** Elements of an archive's body that never reach the reader. */
export const READER_STRIPPED = 'script, noscript, meta, base, link, iframe, frame, frameset, object, embed, form, template';

/**
 * The reader's own document for an archived page: parsed in an inert
 * document (nothing runs or loads), its policy first in a head of our own,
 * so nothing of the archive comes before the policy or replaces it.
 */
export function readerDocument(html: string): string {
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  for (const element of [...parsed.body.querySelectorAll(READER_STRIPPED)]) element.remove();
  const styles = [...parsed.head.querySelectorAll('style')]
    .map((style) => style.textContent ?? '')
    // A style text can never close its element: "<" becomes its CSS escape.
    .map((text) => text.replaceAll('<', '\\3c '))
    .join('\n');
  const language = (parsed.documentElement.getAttribute('lang') ?? '').replace(/[^A-Za-z0-9-]/g, '');
  return [
    '<!DOCTYPE html>',
    language === '' ? '<html>' : `<html lang="${language}">`,
    '<head>',
    '<meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="${READER_CSP}">`,
    '<meta name="referrer" content="no-referrer">',
    '<base target="_blank">',
    styles === '' ? '' : `<style>${styles}</style>`,
    '</head>',
    `<body>${parsed.body.innerHTML}</body>`,
    '</html>',
  ].join('');
}

// ---------- PDF geometry ----------

/** A passage selected on one page: rectangles [x1, y1, x2, y2] in PDF points, two decimals. */
export interface PdfSelection {
  text: string;
  page: number;
  rects: number[][];
}

/** The two conversions used from a page's viewport. */
export interface PdfViewportLike {
  convertToPdfPoint(x: number, y: number): number[];
  convertToViewportPoint(x: number, y: number): number[];
}

export interface PdfViewport extends PdfViewportLike {
  width: number;
  height: number;
  scale: number;
}

/** A box in CSS pixels of the shown page. */
export interface PdfBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface ClientRectLike {
  left?: number;
  top?: number;
  right?: number;
  bottom?: number;
  width?: number;
  height?: number;
}

export const ZOOM_STEPS: readonly number[] = [0.5, 0.75, 1, 1.25, 1.5, 2, 3];
export const START_ZOOM = 1.25;

const round2 = (n: number) => Math.round(n * 100) / 100;

/** The selection's client rectangles in PDF points of the page, valid at any zoom. */
export function selectionToPdfRects(rects: Iterable<ClientRectLike>, page: { left: number; top: number }, viewport: PdfViewportLike): number[][] {
  const out: number[][] = [];
  for (const rect of rects) {
    if ((rect.width ?? 0) <= 0.5 || (rect.height ?? 0) <= 0.5) continue;
    const [ax = 0, ay = 0] = viewport.convertToPdfPoint((rect.left ?? 0) - page.left, (rect.top ?? 0) - page.top);
    const [bx = 0, by = 0] = viewport.convertToPdfPoint((rect.right ?? 0) - page.left, (rect.bottom ?? 0) - page.top);
    // The PDF's upward axis, or a rotated page, may swap the corners.
    out.push([round2(Math.min(ax, bx)), round2(Math.min(ay, by)), round2(Math.max(ax, bx)), round2(Math.max(ay, by))]);
  }
  return out;
}

/** A stored value as a coordinate: missing counts 0, anything but a number is unusable. */
const coordinate = (value: unknown): number => (value === undefined ? 0 : typeof value === 'number' ? value : Number.NaN);

/** A stored rectangle as a box on the shown page, or null when it cannot be drawn. */
export function pdfRectToBox(rect: readonly unknown[], viewport: PdfViewportLike): PdfBox | null {
  try {
    const [ax, ay] = viewport.convertToViewportPoint(coordinate(rect[0]), coordinate(rect[1]));
    const [bx, by] = viewport.convertToViewportPoint(coordinate(rect[2]), coordinate(rect[3]));
    const values = [ax, ay, bx, by];
    if (!values.every((value) => typeof value === 'number' && Number.isFinite(value))) return null;
    return { left: Math.min(ax!, bx!), top: Math.min(ay!, by!), width: Math.abs(bx! - ax!), height: Math.abs(by! - ay!) };
  } catch {
    // A rectangle the viewport cannot convert is not drawn.
    return null;
  }
}

/** The zoom step after `current` in the direction given, kept between the first and the last. */
export function nextZoom(current: number, direction: number): number {
  let index = ZOOM_STEPS.findIndex((step) => step >= current - 0.001);
  if (index < 0) index = ZOOM_STEPS.length - 1;
  const next = Math.min(ZOOM_STEPS.length - 1, Math.max(0, index + direction));
  return ZOOM_STEPS[next]!;
}

/** The page shown for an asked page: rounded, 1 for 0 or not a number, then between 1 and the page count. */
export function clampPage(asked: number, pages: number): number {
  const rounded = Math.round(asked);
  const page = Number.isFinite(rounded) && rounded !== 0 ? rounded : 1;
  return Math.min(Math.max(1, page), Math.max(1, pages));
}

// ---------- The page's list, forms and quotations ----------

export const KIND_FILTERS = ['all', 'pdf', 'web', 'note', 'image', 'book'] as const;
export type KindFilter = (typeof KIND_FILTERS)[number];
export const SORTS = ['recent', 'oldest', 'title', 'kind'] as const;
export type SourceSort = (typeof SORTS)[number];
export const KIND_ORDER: readonly SourceKind[] = ['pdf', 'web', 'note', 'image', 'book'];

export const STYLES = ['chicago', 'apa', 'mla', 'iso690'] as const;
export const styleKey = (projectId: string) => `ombrail.research.style.${projectId}`;

export const RESEARCH_TOAST_MS = 6_000;
export const NOTES_SAVE_MS = 600;

export interface ResearchToast {
  id: number;
  message: string;
  tone: 'info' | 'success' | 'danger';
  action?: { label: string; run: () => void };
}

function authorSearchText(name: CslName): string {
  if (typeof name.literal === 'string' && name.literal !== '') return name.literal;
  return [name.family, name.given].filter((part): part is string => typeof part === 'string' && part !== '').join(', ');
}

function searchText(source: Source, locale: string | undefined): string {
  const csl = source.csl;
  return [
    source.title,
    source.notes,
    source.tags.join(' '),
    ...(Array.isArray(csl?.author) ? csl.author.map(authorSearchText) : []),
    source.url ?? '',
    typeof csl?.publisher === 'string' ? csl.publisher : '',
  ]
    .join(' ')
    .toLocaleLowerCase(locale);
}

/** The sources of a kind holding every word of the query, sorted into a new list (equal keys keep their order). */
export function filterSources(sources: readonly Source[], filter: KindFilter, query: string, sort: SourceSort, locale?: string): Source[] {
  const words = query
    .toLocaleLowerCase(locale)
    .split(/\s+/)
    .filter((word) => word !== '');
  const kept = sources.filter((source) => {
    if (filter !== 'all' && source.kind !== filter) return false;
    if (words.length === 0) return true;
    const text = searchText(source, locale);
    return words.every((word) => text.includes(word));
  });
  const collator = new Intl.Collator(locale, { sensitivity: 'base', numeric: true });
  const byTitle = (a: Source, b: Source) => collator.compare(a.title, b.title);
  const compare: Record<SourceSort, (a: Source, b: Source) => number> = {
    recent: (a, b) => b.createdAt - a.createdAt,
    oldest: (a, b) => a.createdAt - b.createdAt,
    title: byTitle,
    kind: (a, b) => KIND_ORDER.indexOf(a.kind) - KIND_ORDER.indexOf(b.kind) || byTitle(a, b),
  };
  // Array.prototype.sort is stable: equal keys keep their input order.
  return [...kept].sort(compare[sort]);
}

/** The bibliographic data a source stands for: its own, else one made from its kind and title; none for a note. */
export function cslFor(source: Source): CslItem | null {
  if (source.csl) return source.csl;
  switch (source.kind) {
    case 'note':
      return null;
    case 'web':
      return { type: 'webpage', title: source.title, ...(source.url ? { URL: source.url } : {}) };
    case 'book':
      return { type: 'book', title: source.title };
    default:
      return { type: 'document', title: source.title };
  }
}

export const CSL_TYPES = ['book', 'article-journal', 'article-newspaper', 'webpage', 'chapter', 'thesis', 'report', 'document'] as const;

export interface CslFormValues {
  type: string;
  title: string;
  authors: string;
  containerTitle: string;
  publisher: string;
  place: string;
  year: string;
  edition: string;
  volume: string;
  issue: string;
  page: string;
  isbn: string;
  doi: string;
  url: string;
  language: string;
}

export type CslFormError = 'title' | 'year' | 'url';

/** The form's text fields and the CSL field each one writes. */
const TEXT_FIELDS: readonly (readonly [keyof CslFormValues, string])[] = [
  ['containerTitle', 'container-title'],
  ['publisher', 'publisher'],
  ['place', 'publisher-place'],
  ['edition', 'edition'],
  ['volume', 'volume'],
  ['issue', 'issue'],
  ['page', 'page'],
  ['isbn', 'ISBN'],
  ['doi', 'DOI'],
  ['language', 'language'],
];

const text = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

/** The form's start values from stored data, with the fallback where the data say nothing. */
export function cslToForm(csl: CslItem | null | undefined, fallback: { type?: string; title?: string; url?: string | null }): CslFormValues {
  const values: CslFormValues = {
    type: text(csl?.type) || fallback.type || 'book',
    title: text(csl?.title) || fallback.title || '',
    authors: Array.isArray(csl?.author) ? csl.author.map(authorSearchText).filter((line) => line !== '').join('\n') : '',
    containerTitle: '',
    publisher: '',
    place: '',
    year: firstYear(csl),
    edition: '',
    volume: '',
    issue: '',
    page: '',
    isbn: '',
    doi: '',
    url: text(csl?.URL) || fallback.url || '',
    language: '',
  };
  for (const [field, key] of TEXT_FIELDS) values[field] = text(csl?.[key]);
  return values;
}

/** One name a line: "Family, Given" (family alone when nothing follows the comma), else a literal name. */
export function parseNames(lines: string): CslName[] {
  return lines
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .map((line) => {
      const comma = line.indexOf(',');
      if (comma < 0) return { literal: line };
      const family = line.slice(0, comma).trim();
      const given = line.slice(comma + 1).trim();
      return given === '' ? { family } : { family, given };
    });
}

export function validateCslForm(values: CslFormValues): CslFormError[] {
  const errors: CslFormError[] = [];
  if (values.title.trim() === '') errors.push('title');
  if (values.year.trim() !== '' && !/^-?\d{1,4}$/.test(values.year.trim())) errors.push('year');
  if (values.url.trim() !== '' && safeHttpUrl(values.url) === null) errors.push('url');
  return errors;
}

/** The data the form stands for; of the previous data only an untouched date, the editors and the access date survive. */
export function formToCsl(values: CslFormValues, previous: CslItem | null | undefined): CslItem {
  const csl: Record<string, unknown> = { type: values.type.trim() || 'book' };
  const title = values.title.trim();
  if (title !== '') csl['title'] = title;
  const authors = parseNames(values.authors);
  if (authors.length > 0) csl['author'] = authors;
  const year = values.year.trim();
  if (year !== '') {
    // An untouched year keeps the whole stored date (month and day of a captured page).
    csl['issued'] = previous?.issued && firstYear(previous) === year ? structuredClone(previous.issued) : { 'date-parts': [[Number(year)]] };
  }
  for (const [field, key] of TEXT_FIELDS) {
    const value = values[field].trim();
    if (value !== '') csl[key] = value;
  }
  const url = safeHttpUrl(values.url);
  if (url !== null) csl['URL'] = url;
  if (previous?.editor !== undefined) csl['editor'] = structuredClone(previous.editor);
  if (previous?.accessed !== undefined) csl['accessed'] = structuredClone(previous.accessed);
  return csl as CslItem;
}

export interface SceneChoice {
  id: string;
  title: string;
  /** 0 for a direct child of the manuscript. */
  depth: number;
  /** Only a scene can be linked. */
  selectable: boolean;
}

/** The manuscript's descendants in binder order, depth first. */
export function sceneChoices(manuscript: Pick<SharedTreeNode, 'children'>, untitled: string): SceneChoice[] {
  const out: SceneChoice[] = [];
  const walk = (nodes: readonly SharedTreeNode[], depth: number) => {
    for (const node of nodes) {
      out.push({ id: node.id, title: node.title.trim() || untitled, depth, selectable: node.type === 'scene' });
      walk(node.children, depth + 1);
    }
  };
  walk(manuscript.children, 0);
  return out;
}

/** By the page of their highlight (those without one after every page), then by creation. */
export function sortQuotes(quotes: readonly Quote[]): Quote[] {
  const page = (quote: Quote) => (quote.highlight ? quote.highlight.page : Number.POSITIVE_INFINITY);
  return [...quotes].sort((a, b) => {
    const byPage = page(a) - page(b);
    return byPage !== 0 && !Number.isNaN(byPage) ? byPage : a.createdAt - b.createdAt;
  });
}
