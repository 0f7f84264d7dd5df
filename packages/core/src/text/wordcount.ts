// Word counter run on every keystroke of the scene editor: one pass over the
// UTF-16 text, two table reads per code unit, no allocation per character.

/** Character classes of the counter; 0 marks a cache entry not yet computed. */
export const CLASS_LETTER = 1;
export const CLASS_DIGIT = 2;
export const CLASS_MARK = 3;
export const CLASS_CJK = 4;
export const CLASS_JOIN = 5;
export const CLASS_DIGIT_JOIN = 6;
export const CLASS_OTHER = 7;
/** Cache value of a surrogate unit: resolved on the whole code point. */
const SURROGATE = 8;

const JOINS = new Set([0x27, 0x2019, 0x02bc, 0x2d, 0x2010, 0x2011, 0x00ad, 0x2e, 0x40, 0x5f]);
const DIGIT_JOINS = new Set([0x2c, 0x3a, 0x00a0, 0x202f, 0x2009]);

const LETTER = /^\p{L}$/u;
const NUMBER = /^\p{N}$/u;
const MARK = /^\p{M}$/u;
// Script, not script extensions: a kana-and-Han punctuation mark is not CJK.
const CJK = /^[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]$/u;

/** The class (1 to 7) of one code point, computed without a cache. */
export function classifyCodePoint(codePoint: number): number {
  if (JOINS.has(codePoint)) return CLASS_JOIN;
  if (DIGIT_JOINS.has(codePoint)) return CLASS_DIGIT_JOIN;
  if (!Number.isInteger(codePoint) || codePoint < 0 || codePoint > 0x10ffff) return CLASS_OTHER;
  if (codePoint >= 0xd800 && codePoint <= 0xdfff) return CLASS_OTHER;
  const ch = String.fromCodePoint(codePoint);
  const letter = LETTER.test(ch);
  if (letter || NUMBER.test(ch)) {
    if (CJK.test(ch)) return CLASS_CJK;
    return letter ? CLASS_LETTER : CLASS_DIGIT;
  }
  if (MARK.test(ch)) {
    // Variation selectors and the keycap enclosure belong to emoji, which count nothing.
    if ((codePoint >= 0xfe00 && codePoint <= 0xfe0f) || codePoint === 0x20e3) return CLASS_OTHER;
    return CLASS_MARK;
  }
  return CLASS_OTHER;
}

// States: 0 outside a word, 1 after a letter, 2 after a digit, 3 after a
// join, 4 after a digit join. An entry holds the next state times 8, with the
// lowest bit set when the transition opens a word.
const STATES = 5;
const TRANSITIONS = new Uint8Array(STATES * 8);
for (let state = 0; state < STATES; state++) {
  const set = (cls: number, next: number, opens: boolean) => {
    TRANSITIONS[state * 8 + cls] = next * 8 + (opens ? 1 : 0);
  };
  set(CLASS_LETTER, 1, state === 0 || state === 4);
  set(CLASS_DIGIT, 2, state === 0);
  set(CLASS_MARK, state === 1 || state === 2 ? state : 0, false);
  set(CLASS_CJK, 0, true);
  set(CLASS_JOIN, state === 1 || state === 2 ? 3 : 0, false);
  set(CLASS_DIGIT_JOIN, state === 2 ? 4 : 0, false);
  set(CLASS_OTHER, 0, false);
}

const unitClasses = new Uint8Array(0x10000);
const astralClasses = new Map<number, number>();

function unitClass(unit: number): number {
  const cls = unit >= 0xd800 && unit <= 0xdfff ? SURROGATE : classifyCodePoint(unit);
  unitClasses[unit] = cls;
  return cls;
}

function astralClass(codePoint: number): number {
  let cls = astralClasses.get(codePoint);
  if (cls === undefined) {
    cls = classifyCodePoint(codePoint);
    astralClasses.set(codePoint, cls);
  }
  return cls;
}

/**
 * Number of words of a plain text. Elided and hyphenated words, e-mail
 * addresses and numbers written with separators count one; punctuation,
 * symbols and dashes count nothing; each Han or kana character counts one.
 * The locale is accepted for symmetry with the typography and has no effect.
 */
export function countWords(text: string, _locale?: string): number {
  if (typeof text !== 'string') return 0;
  const length = text.length;
  let state = 0;
  let count = 0;
  for (let i = 0; i < length; i++) {
    const unit = text.charCodeAt(i);
    let cls = unitClasses[unit]!;
    if (cls === 0) cls = unitClass(unit);
    if (cls === SURROGATE) {
      const next = i + 1 < length ? text.charCodeAt(i + 1) : 0;
      if (unit <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
        cls = astralClass(((unit - 0xd800) << 10) + (next - 0xdc00) + 0x10000);
        i++;
      } else {
        cls = CLASS_OTHER;
      }
    }
    const entry = TRANSITIONS[state + cls]!;
    count += entry & 1;
    state = entry & 0xf8;
  }
  return count;
}
