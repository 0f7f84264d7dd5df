const MARK = /^\p{M}$/u;
// 0: not looked at yet, 1: a mark, 2: not a mark. A table lookup is much
// faster than a Unicode regex over long texts.
const bmpMarks = new Uint8Array(0x10000);

function isMark(code: number): boolean {
  if (code > 0xffff) return MARK.test(String.fromCodePoint(code));
  let known = bmpMarks[code];
  if (known === 0) {
    known = MARK.test(String.fromCharCode(code)) ? 1 : 2;
    bmpMarks[code] = known;
  }
  return known === 1;
}

/** Removes every combining mark (general category M). */
function stripMarks(text: string): string {
  let out = '';
  let kept = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0x300) continue;
    let code = unit;
    let width = 1;
    if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length) {
      const low = text.charCodeAt(i + 1);
      if (low >= 0xdc00 && low <= 0xdfff) {
        code = ((unit - 0xd800) << 10) + (low - 0xdc00) + 0x10000;
        width = 2;
      }
    }
    if (isMark(code)) {
      out += text.slice(kept, i);
      kept = i + width;
    }
    i += width - 1;
  }
  return kept === 0 ? text : out + text.slice(kept);
}

/** Case and accents dropped: "Été" gives "ete". */
export function normalizeTerm(term: string): string {
  // Lower-casing can produce decomposable characters, hence a second pass.
  return stripMarks(stripMarks(term.normalize('NFD')).toLowerCase().normalize('NFD'));
}

// The normal form of each character, learnt on first sight. Long texts are
// normalised character by character for the excerpts, so this is the hot path.
const ONE = 1; // one unit, in `single`
const NONE = 2; // normalises to nothing
const MANY = 3; // several units, in `several`
const kinds = new Uint8Array(0x10000);
const single = new Uint16Array(0x10000);
const several = new Map<number, string>();
for (let c = 0; c < 0x80; c++) {
  kinds[c] = ONE;
  single[c] = c >= 65 && c <= 90 ? c + 32 : c;
}

function learn(code: number): string {
  const normal = normalizeTerm(String.fromCodePoint(code));
  if (code <= 0xffff) {
    if (normal.length === 0) kinds[code] = NONE;
    else if (normal.length === 1) {
      kinds[code] = ONE;
      single[code] = normal.charCodeAt(0);
    } else kinds[code] = MANY;
  }
  if (normal.length > 1 || code > 0xffff) several.set(code, normal);
  return normal;
}

let slowWidth = 1;

/**
 * The normal form of a character that is not one unit to one unit (or not
 * yet learnt), at `i`; sets `slowWidth` to its width in the input.
 */
function slowNormal(text: string, i: number): string {
  const unit = text.charCodeAt(i);
  if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length) {
    const low = text.charCodeAt(i + 1);
    if (low >= 0xdc00 && low <= 0xdfff) {
      const code = ((unit - 0xd800) << 10) + (low - 0xdc00) + 0x10000;
      slowWidth = 2;
      return several.get(code) ?? learn(code);
    }
  }
  slowWidth = 1;
  const kind = kinds[unit];
  if (kind === NONE) return '';
  if (kind === 0) return learn(unit);
  return kind === ONE ? String.fromCharCode(single[unit] as number) : (several.get(unit) ?? learn(unit));
}

function unitsToString(units: Uint16Array, length: number): string {
  let out = '';
  for (let k = 0; k < length; k += 8192) {
    out += String.fromCharCode.apply(null, units.subarray(k, Math.min(length, k + 8192)) as unknown as number[]);
  }
  return out;
}

export interface NormalizedText {
  text: string;
  /** For each code unit of `text`, where its input character starts. */
  start: number[];
  /** For each code unit of `text`, where its input character ends (excluded). */
  end: number[];
}

/**
 * The text normalised as search terms are, character by character, with a
 * map back to the text as written, so that a search without accents
 * highlights the written word.
 */
export function normalizeWithMap(text: string): NormalizedText {
  let out = '';
  const start: number[] = [];
  const end: number[] = [];
  for (let i = 0; i < text.length; ) {
    const unit = text.charCodeAt(i);
    const normal = kinds[unit] === ONE ? String.fromCharCode(single[unit] as number) : slowNormal(text, i);
    const width = kinds[unit] === ONE ? 1 : slowWidth;
    for (let k = 0; k < normal.length; k++) {
      start.push(i);
      end.push(i + width);
    }
    out += normal;
    i += width;
  }
  return { text: out, start, end };
}

/**
 * One buffer for the units of every text up to its size: a buffer of its own
 * for every excerpt's slice would ask the collector to run far more often,
 * and a collection holds the page longer the larger the index.
 */
const shared = new Uint16Array(1 << 16);

/** The text of `normalizeWithMap`, without the map (the hot path of excerpts, hence written out). */
export function normalizeText(text: string): string {
  const length = text.length;
  let units: Uint16Array = length + 16 <= shared.length ? shared : new Uint16Array(length + 16);
  let n = 0;
  for (let i = 0; i < length; ) {
    const unit = text.charCodeAt(i);
    if (kinds[unit] === ONE) {
      if (n === units.length) units = grow(units);
      units[n++] = single[unit] as number;
      i++;
      continue;
    }
    const normal = slowNormal(text, i);
    for (let k = 0; k < normal.length; k++) {
      if (n === units.length) units = grow(units);
      units[n++] = normal.charCodeAt(k);
    }
    i += slowWidth;
  }
  return unitsToString(units, n);
}

/**
 * The text of `normalizeWithMap` when each unit of the text gives one unit in
 * its place, as in most texts, accents included: the map is then the
 * identity and never built. Null otherwise.
 */
export function normalizeInPlace(text: string): string | null {
  const length = text.length;
  const units = length <= shared.length ? shared : new Uint16Array(length);
  for (let i = 0; i < length; i++) {
    const unit = text.charCodeAt(i);
    if (kinds[unit] === ONE) {
      units[i] = single[unit] as number;
      continue;
    }
    const normal = slowNormal(text, i);
    if (normal.length !== 1 || slowWidth !== 1) return null;
    units[i] = normal.charCodeAt(0);
  }
  return unitsToString(units, length);
}

function grow(units: Uint16Array): Uint16Array {
  const grown = new Uint16Array(units.length * 2);
  grown.set(units);
  return grown;
}

/** Where, in the text as written, the character behind unit `offset` of its normal form starts. */
export function writtenOffset(text: string, offset: number): number {
  let count = 0;
  for (let i = 0; i < text.length; ) {
    const unit = text.charCodeAt(i);
    if (kinds[unit] === ONE) {
      if (count === offset) return i;
      count++;
      i++;
      continue;
    }
    count += slowNormal(text, i).length;
    if (count > offset) return i;
    i += slowWidth;
  }
  return text.length;
}
