const MARKS = /\p{M}/gu;

/** Case and accents dropped: "Été" gives "ete". */
export function normalizeTerm(term: string): string {
  // Lower-casing can produce decomposable characters, hence a second pass.
  return term.normalize('NFD').replace(MARKS, '').toLowerCase().normalize('NFD').replace(MARKS, '');
}

export interface NormalizedText {
  text: string;
  /** For each code unit of `text`, where its input character starts. */
  start: number[];
  /** For each code unit of `text`, where its input character ends (excluded). */
  end: number[];
}

/**
 * The text normalised as search terms are, with a map back to the text as
 * written, so that a search without accents highlights the written word.
 */
export function normalizeWithMap(text: string): NormalizedText {
  let out = '';
  const start: number[] = [];
  const end: number[] = [];
  let i = 0;
  while (i < text.length) {
    const code = text.codePointAt(i) as number;
    const width = code > 0xffff ? 2 : 1;
    let normal: string;
    if (code < 0x80) {
      normal = code >= 65 && code <= 90 ? String.fromCharCode(code + 32) : text[i] as string;
    } else {
      normal = normalizeTerm(text.slice(i, i + width));
    }
    for (let k = 0; k < normal.length; k++) {
      start.push(i);
      end.push(i + width);
    }
    out += normal;
    i += width;
  }
  return { text: out, start, end };
}
