import { normalizeTerm, normalizeText, normalizeWithMap, writtenOffset } from './normalize';

export const SNIPPET_LENGTH = 160;
const CONTEXT_BEFORE = 50;
const WORD_SLACK = 20;
const CHUNK = 4096;
const ELLIPSIS = '…';

export interface Snippet {
  snippet: string;
  /** Start and end (excluded) in UTF-16 code units of `snippet`. */
  highlights: [number, number][];
}

const WORD_CHAR = /^[\p{L}\p{N}]$/u;

function isWordAt(text: string, index: number): boolean {
  if (index < 0 || index >= text.length) return false;
  const code = text.codePointAt(index) as number;
  return WORD_CHAR.test(String.fromCodePoint(code));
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

/** Whole-word occurrences of the terms in a normalised text, as [start, end). */
function occurrences(
  normal: string,
  terms: readonly string[],
  first: boolean,
  accept: (start: number, end: number) => boolean = () => true,
): [number, number][] {
  const found: [number, number][] = [];
  for (const term of terms) {
    let from = 0;
    for (;;) {
      const at = normal.indexOf(term, from);
      if (at < 0) break;
      const end = at + term.length;
      if (!isWordBefore(normal, at) && !isWordAt(normal, end) && accept(at, end)) {
        found.push([at, end]);
        if (first) break;
      }
      from = at + 1;
    }
  }
  return found;
}

function isSpace(ch: string | undefined): boolean {
  return ch !== undefined && /\s/.test(ch);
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
    let best: [number, number] | null = null;
    for (const [start, end] of occurrences(normal, terms, true, seen)) {
      if (!best || start < best[0] || (start === best[0] && end > best[1])) best = [start, end];
    }
    if (best) return from + writtenOffset(slice, best[0]);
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
  const wanted = [...new Set(terms.map(normalizeTerm).filter((t) => t !== ''))];
  const position = wanted.length > 0 ? firstHit(text, wanted, slices) : 0;
  const length = text.length;
  let start = 0;
  let end = length;
  if (length > SNIPPET_LENGTH) {
    start = Math.max(0, Math.min(position - CONTEXT_BEFORE, length - SNIPPET_LENGTH));
    if (start > 0) {
      for (let i = start; i < Math.min(length, start + WORD_SLACK); i++) {
        if (isSpace(text[i]) && i + 1 <= position) {
          start = i + 1;
          break;
        }
      }
    }
    end = Math.min(length, start + SNIPPET_LENGTH);
    if (end < length) {
      for (let i = end - 1; i >= Math.max(start, end - WORD_SLACK); i--) {
        if (isSpace(text[i])) {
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
  const snippet = lead + window.replace(/\s/g, ' ') + (end < length ? ELLIPSIS : '');
  const highlights: [number, number][] = [];
  if (wanted.length > 0) {
    const map = normalizeWithMap(window);
    const found = occurrences(map.text, wanted, false).sort((a, b) => a[0] - b[0] || b[1] - a[1]);
    let keptEnd = -1;
    for (const [s, e] of found) {
      if (s < keptEnd) continue;
      keptEnd = e;
      highlights.push([lead.length + (map.start[s] as number), lead.length + (map.end[e - 1] as number)]);
    }
  }
  return { snippet, highlights };
}
