import { normalizeInPlace, normalizeTerm, normalizeText, normalizeWithMap, writtenOffset } from './normalize';

export const SNIPPET_LENGTH = 160;
const CONTEXT_BEFORE = 50;
const WORD_SLACK = 20;
/**
 * Characters normalised at a time while looking for the first hit: a hit is
 * mostly met early, and what lies past its chunk is never normalised.
 */
const CHUNK = 1024;
const ELLIPSIS = '…';

export interface Snippet {
  snippet: string;
  /** Start and end (excluded) in UTF-16 code units of `snippet`. */
  highlights: [number, number][];
}

const WORD_CHAR = /^[\p{L}\p{N}]$/u;
const SPACE = /\s/;
// What each code unit is, learnt from the expressions above on first sight
// (0: not looked at yet, 1: yes, 2: no): a table lookup is much faster than a
// Unicode expression, and every hit tests the characters around it.
const bmpWords = new Uint8Array(0x10000);
const spaces = new Uint8Array(0x10000);

function learnt(table: Uint8Array, unit: number, test: RegExp): boolean {
  let known = table[unit];
  if (known === 0) {
    known = test.test(String.fromCharCode(unit)) ? 1 : 2;
    table[unit] = known;
  }
  return known === 1;
}

function isWordAt(text: string, index: number): boolean {
  if (index < 0 || index >= text.length) return false;
  const code = text.codePointAt(index) as number;
  return code > 0xffff ? WORD_CHAR.test(String.fromCodePoint(code)) : learnt(bmpWords, code, WORD_CHAR);
}

function isWordBefore(text: string, index: number): boolean {
  if (index <= 0) return false;
  let at = index - 1;
  const unit = text.charCodeAt(at);
  if (unit >= 0xdc00 && unit <= 0xdfff && at > 0) {
    const high = text.charCodeAt(at - 1);
    if (high >= 0xd800 && high <= 0xdbff) at--;
  }
  return isWordAt(text, at);
}

function isWholeWord(normal: string, start: number, end: number): boolean {
  return !isWordBefore(normal, start) && !isWordAt(normal, end);
}

/** Whole-word occurrences of the terms in a normalised text, as [start, end). */
function occurrences(normal: string, terms: readonly string[]): [number, number][] {
  const found: [number, number][] = [];
  for (const term of terms) {
    for (let at = normal.indexOf(term); at >= 0; at = normal.indexOf(term, at + 1)) {
      const end = at + term.length;
      if (isWholeWord(normal, at, end)) found.push([at, end]);
    }
  }
  return found;
}

/**
 * Where the earliest whole-word occurrence of any term starts in a
 * normalised text, -1 when none does; `accept` may refuse an occurrence. Once
 * one is found, the terms after it are looked for only before it.
 */
function earliest(normal: string, terms: readonly string[], longest: number, accept: (start: number, end: number) => boolean): number {
  let best = -1;
  // The part of the text where an earlier occurrence still fits.
  let within = normal;
  for (const term of terms) {
    for (let at = within.indexOf(term); at >= 0 && (best < 0 || at < best); at = within.indexOf(term, at + 1)) {
      const end = at + term.length;
      if (isWholeWord(normal, at, end) && accept(at, end)) {
        best = at;
        within = normal.slice(0, at - 1 + longest);
        break;
      }
    }
  }
  return best;
}

/** The text with every white space as a plain space, read once when it holds no other. */
function blanked(text: string): string {
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit !== 32 && learnt(spaces, unit, SPACE)) return text.replace(/\s/g, ' ');
  }
  return text;
}

function isSpace(text: string, index: number): boolean {
  return index < text.length && learnt(spaces, text.charCodeAt(index), SPACE);
}

/** The normal forms of the terms excerpts were made for lately: every hit of a query has the same. */
const normalTerms = new Map<string, string>();
const TERMS_KEPT = 1000;

function normalTerm(term: string): string {
  let normal = normalTerms.get(term);
  if (normal === undefined) {
    if (normalTerms.size >= TERMS_KEPT) normalTerms.clear();
    normalTerms.set(term, (normal = normalizeTerm(term)));
  }
  return normal;
}

function isLowSurrogate(text: string, index: number): boolean {
  const unit = text.charCodeAt(index);
  return unit >= 0xdc00 && unit <= 0xdfff;
}

/**
 * The normalised slices of one text that excerpts have read, by slice
 * number: a query refined keystroke after keystroke meets the same texts.
 */
export type NormalSlices = string[];

/** Where the first whole-word occurrence of any term starts in the text as written; 0 when none. */
function firstHit(text: string, terms: readonly string[], slices: NormalSlices | undefined): number {
  const longest = Math.max(...terms.map((t) => t.length));
  const widen = Math.max(64, longest + 1) + 1;
  for (let chunk = 0; chunk < text.length; chunk += CHUNK) {
    const from = Math.max(0, chunk - widen);
    const to = Math.min(text.length, chunk + CHUNK + widen);
    const slice = text.slice(from, to);
    const index = chunk / CHUNK;
    const normal = slices?.[index] ?? normalizeText(slice);
    if (slices) slices[index] = normal;
    // At a cut edge the neighbouring character is unknown: such a hit is
    // left to the chunk that sees around it.
    const seen = (start: number, end: number) =>
      !(start === 0 && from > 0) && !(end === normal.length && to < text.length);
    const at = earliest(normal, terms, longest, seen);
    if (at >= 0) return from + writtenOffset(slice, at);
  }
  return 0;
}

/**
 * An excerpt of about 160 characters around the first occurrence of the
 * terms, with the ranges to highlight. `slices`, kept by the caller for this
 * text, saves normalising again what an earlier excerpt read.
 */
export function buildSnippet(text: string, terms: readonly string[], slices?: NormalSlices): Snippet {
  if (typeof text !== 'string' || text === '') return { snippet: '', highlights: [] };
  const wanted = [...new Set(terms.map(normalTerm).filter((t) => t !== ''))];
  const position = wanted.length > 0 ? firstHit(text, wanted, slices) : 0;
  const length = text.length;
  let start = 0;
  let end = length;
  if (length > SNIPPET_LENGTH) {
    start = Math.max(0, Math.min(position - CONTEXT_BEFORE, length - SNIPPET_LENGTH));
    if (start > 0) {
      for (let i = start; i < Math.min(length, start + WORD_SLACK); i++) {
        if (isSpace(text, i) && i + 1 <= position) {
          start = i + 1;
          break;
        }
      }
    }
    end = Math.min(length, start + SNIPPET_LENGTH);
    if (end < length) {
      for (let i = end - 1; i >= Math.max(start, end - WORD_SLACK); i--) {
        if (isSpace(text, i)) {
          end = i;
          break;
        }
      }
    }
    if (start > 0 && isLowSurrogate(text, start)) start++;
    if (end < length && isLowSurrogate(text, end)) end++;
  }
  const window = text.slice(start, end);
  const lead = start > 0 ? ELLIPSIS : '';
  const snippet = lead + blanked(window) + (end < length ? ELLIPSIS : '');
  const highlights: [number, number][] = [];
  if (wanted.length > 0) {
    // Most windows normalise unit for unit: their map is the identity.
    const inPlace = normalizeInPlace(window);
    const map = inPlace === null ? normalizeWithMap(window) : null;
    const found = occurrences(inPlace ?? map!.text, wanted).sort((a, b) => a[0] - b[0] || b[1] - a[1]);
    let keptEnd = -1;
    for (const [s, e] of found) {
      if (s < keptEnd) continue;
      keptEnd = e;
      const [from, to] = map ? [map.start[s] as number, map.end[e - 1] as number] : [s, e];
      highlights.push([lead.length + from, lead.length + to]);
    }
  }
  return { snippet, highlights };
}
