// Typing that lands in a block the other side reshaped. Turning a paragraph
// into a heading, joining it into the one before or splitting it copies its
// text into another block and deletes (or cuts) the old one, so the other
// side's typing into the old block has no place in the replicated merge.
// Here the typing is read as runs of changed words, each carried into the
// block where the text around it now lives.
import { editScript, MAX_EDITS, tokenize, wordDiff } from './diff';
import { sameJson, stableKey } from './json';
import type { PmNodeJson } from './types';

type Marks = PmNodeJson['marks'];

/** One run of changed text: where it starts in the old text, how much it removed, what it put there. */
export interface TextHunk {
  at: number;
  removed: number;
  inserted: string;
  /**
   * The marks of each inserted character as it was typed (a tracked
   * insertion stays one); without them, it takes those of the text it follows.
   */
  marks?: readonly Marks[];
}

const isText = (node: PmNodeJson) => node.type === 'text';

/** The marks of each character of a block's text; null for a block whose children are not all text runs. */
export function charMarks(node: PmNodeJson): Marks[] | null {
  const runs = node.content ?? [];
  if (!runs.every(isText)) return null;
  return runs.flatMap((run) => Array<Marks>((run.text ?? '').length).fill(run.marks));
}

/** Letters of a block's old text that another block must hold for the text to live on there (all of a shorter text). */
const MIN_SHARED = 8;

/** Characters of a text, white space left out. */
export const letters = (text: string) => text.replace(/\s+/gu, '').length;

/**
 * The runs of changed text from `before` to `after`, word by word, in order;
 * with `marks` (those of each character of `after`), each run keeps the
 * marks it was typed with.
 */
export function hunksOf(before: string, after: string, marks?: readonly Marks[] | null): TextHunk[] {
  const hunks: (TextHunk & { to: number })[] = [];
  let at = 0;
  let to = 0;
  let open: (typeof hunks)[number] | null = null;
  for (const part of wordDiff(before, after)) {
    if (part.type === 'same') {
      at += part.text.length;
      to += part.text.length;
      open = null;
      continue;
    }
    if (!open) {
      open = { at, removed: 0, inserted: '', to };
      hunks.push(open);
    }
    if (part.type === 'del') {
      open.removed += part.text.length;
      at += part.text.length;
    } else {
      open.inserted += part.text;
      to += part.text.length;
    }
  }
  return hunks.map(({ to: from, ...hunk }, index) => {
    if (!marks) return hunk;
    const previous = hunks[index - 1];
    const next = hunks[index + 1];
    // The text left alike on each side, which an insertion may slide along.
    const room = [from - (previous ? previous.to + previous.inserted.length : 0), (next ? next.to : after.length) - from - hunk.inserted.length] as const;
    const shift = hunk.removed === 0 ? slide(after, marks, from, hunk.inserted.length, room) : 0;
    return { ...hunk, at: hunk.at + shift, inserted: after.slice(from + shift, from + shift + hunk.inserted.length), marks: marks.slice(from + shift, from + shift + hunk.inserted.length) };
  });
}

const sameMarks = (marks: readonly Marks[]) => marks.every((mark) => stableKey(mark ?? []) === stableKey(marks[0] ?? []));

/**
 * How far an insertion at `from` of `after` slides along the equal text
 * around it so that it holds the marks of a single run, as it was typed:
 * " fort" typed as a suggestion is carried as such, never as "fort" and a
 * plain space of the text beside it. 0 when it already does, or cannot.
 */
function slide(after: string, marks: readonly Marks[], from: number, length: number, [left, right]: readonly [number, number]): number {
  const holds = (shift: number) => sameMarks(marks.slice(from + shift, from + shift + length));
  if (holds(0)) return 0;
  for (let step = 1; step <= length; step++) {
    if (step <= left && after.slice(from - step, from) === after.slice(from + length - step, from + length) && holds(-step)) return -step;
    if (step <= right && after.slice(from + length, from + length + step) === after.slice(from, from + step) && holds(step)) return step;
  }
  return 0;
}

/** A word (or sign) of an old text that a new text kept: where it is in each. */
interface Match {
  from: number;
  to: number;
  at: number;
}

/** The words and signs of a text, white space left out, with their offsets. */
function wordsOf(text: string): { text: string; from: number }[] {
  const words: { text: string; from: number }[] = [];
  let from = 0;
  for (const token of tokenize(text)) {
    if (!/^\s/u.test(token)) words.push({ text: token, from });
    from += token.length;
  }
  return words;
}

/**
 * How the offsets of `base` fall in `text`, which kept some of it: the text a
 * reshape left. Words are matched, never white space, which is everywhere
 * and would pull the match towards chance.
 */
export class Alignment {
  private readonly matches: Match[] = [];
  /** Characters of the words of `base` that `text` still holds. */
  readonly sharedLetters: number = 0;

  constructor(
    readonly base: string,
    readonly text: string,
  ) {
    const [a, b] = [wordsOf(base), wordsOf(text)];
    const numbers = new Map<string, number>();
    const number = (word: { text: string }) => numbers.get(word.text) ?? numbers.set(word.text, numbers.size).get(word.text)!;
    const steps = editScript(Int32Array.from(a, number), Int32Array.from(b, number), MAX_EDITS) ?? [];
    let i = 0;
    let j = 0;
    for (const step of steps) {
      if (step === 'same') {
        const word = a[i]!;
        this.matches.push({ from: word.from, to: word.from + word.text.length, at: b[j]!.from });
        this.sharedLetters += word.text.length;
      }
      if (step !== 'add') i++;
      if (step !== 'del') j++;
    }
  }

  /** The words of `base` that `text` did not keep, and those `text` added, with their offsets. */
  changes(): { removed: { text: string; from: number }[]; added: { text: string; from: number }[] } {
    const keptFrom = new Set(this.matches.map((match) => match.from));
    const keptAt = new Set(this.matches.map((match) => match.at));
    return { removed: wordsOf(this.base).filter((word) => !keptFrom.has(word.from)), added: wordsOf(this.text).filter((word) => !keptAt.has(word.from)) };
  }

  /** From the first to the end of the last word of `base` that `text` kept; null when none was. */
  span(): [number, number] | null {
    const [first, last] = [this.matches[0], this.matches.at(-1)];
    return first && last ? [first.from, last.to] : null;
  }

  /** White space of `base` from `from` to `to` that stands the same in `text` from `at`. */
  private space(from: number, to: number, at: number): number {
    const run = this.base.slice(from, to);
    return /^\s*$/u.test(run) && this.text.startsWith(run, at) ? run.length : 0;
  }

  /** Where an offset of the old text falls in the new one: at the kept word it is in, or the next one. */
  map(offset: number): number {
    for (const match of this.matches) {
      if (offset < match.to) return match.at + Math.max(0, offset - match.from);
    }
    return this.text.length;
  }

  /** Where a kept character of the old text stands in the new one; null when it is gone. */
  kept(offset: number): number | null {
    for (const [index, match] of this.matches.entries()) {
      if (offset >= match.to) {
        // White space between two kept words that stands the same between
        // them, or after the last word when it ends the old text.
        const next = this.matches[index + 1];
        const end = match.at + match.to - match.from;
        if (next && offset < next.from && this.space(match.to, next.from, end) > 0 && next.at === end + next.from - match.to) return end + offset - match.to;
        if (!next && offset < this.base.length && this.space(match.to, this.base.length, end) > 0) return end + offset - match.to;
        continue;
      }
      return offset >= match.from ? match.at + offset - match.from : null;
    }
    return null;
  }

  /**
   * Just after the last word of the old text before `offset` that the new
   * text kept, with the white space that followed it when it stands there
   * too; null when none was kept.
   */
  after(offset: number): number | null {
    for (let i = this.matches.length - 1; i >= 0; i--) {
      const match = this.matches[i]!;
      if (match.from >= offset) continue;
      if (offset <= match.to) return match.at + offset - match.from;
      const end = match.at + match.to - match.from;
      return end + this.space(match.to, offset, end);
    }
    return null;
  }

  /** At the first word of the old text from `offset` on that the new text kept; null when none was. */
  before(offset: number): number | null {
    for (const match of this.matches) {
      if (match.to > offset) return match.at + Math.max(0, offset - match.from);
    }
    return null;
  }
}

/** Characters of the words of `base` that `text` still holds. */
export function lettersKept(base: string, text: string): number {
  return new Alignment(base, text).sharedLetters;
}

/** Whether `text` holds enough of the words of `base` to say that `base` lives on in it: all of a short one. */
export function holdsPartOf(text: string, base: string): boolean {
  const needed = Math.min(MIN_SHARED, letters(base));
  return needed > 0 && lettersKept(base, text) >= needed;
}

/** A run of typing placed in one of several blocks: `piece` is its index. */
export interface PlacedHunk extends TextHunk {
  piece: number;
}

/**
 * The typed text with its space moved to the side where it now meets a
 * word: typed "quatre " before a word that is gone, it follows the word
 * before instead, as " quatre".
 */
function unglued(text: string, at: number, hunk: TextHunk): Pick<TextHunk, 'inserted' | 'marks'> {
  const { inserted, marks } = hunk;
  const glued = (char: string | undefined) => char !== undefined && !/\s/u.test(char);
  const [first, last] = [inserted[0], inserted.at(-1)];
  const [before, after] = [glued(text[at - 1]), glued(text[at])];
  // The space keeps its marks as it moves.
  if (before && !after && glued(first) && !glued(last)) return { inserted: last + inserted.slice(0, -1), marks: marks && [marks.at(-1), ...marks.slice(0, -1)] };
  if (after && !before && glued(last) && !glued(first)) return { inserted: inserted.slice(1) + first, marks: marks && [...marks.slice(1), marks[0]] };
  return { inserted, marks };
}

/** The run as placed: with its marks when it has them. */
function placedRun(piece: number, at: number, removed: number, typed: Pick<TextHunk, 'inserted' | 'marks'>): PlacedHunk {
  return typed.marks ? { piece, at, removed, inserted: typed.inserted, marks: typed.marks } : { piece, at, removed, inserted: typed.inserted };
}

/**
 * The run without the letters it left as they were at each end: a word
 * cut back ("Lafort" typed back to "La") removes only what went, and so
 * still finds it standing where the rest of the word went.
 */
function narrowed(base: string, hunk: TextHunk): TextHunk {
  const removed = base.slice(hunk.at, hunk.at + hunk.removed);
  const { inserted } = hunk;
  let head = 0;
  while (head < removed.length && head < inserted.length && removed[head] === inserted[head]) head++;
  let tail = 0;
  while (tail < removed.length - head && tail < inserted.length - head && removed.at(-1 - tail) === inserted.at(-1 - tail)) tail++;
  // Left whole when it only adds: an insertion is placed by its neighbours.
  if (head + tail === 0 || head + tail === removed.length) return hunk;
  const narrow: TextHunk = { at: hunk.at + head, removed: removed.length - head - tail, inserted: inserted.slice(head, inserted.length - tail) };
  return hunk.marks ? { ...narrow, marks: hunk.marks.slice(head, inserted.length - tail) } : narrow;
}

/** Keeps the pieces apart in the joined text: never in a block's text, never matched with it. */
const BETWEEN = '\u2029';

/**
 * Places each run of typing that changed `base` in one of `pieces`, the texts
 * of the blocks where `base` now lives, in document order: beside the word
 * it followed (or, when it was typed before a word, that word) in the block
 * where that word went. Text the typing removed is removed only where it
 * still stands as it was. A run whose neighbours are all gone goes to the
 * block holding most of the old text, where its place in that text falls.
 */
export function placeHunks(base: string, pieces: readonly string[], hunks: readonly TextHunk[]): PlacedHunk[] {
  const joined = pieces.join(BETWEEN);
  const alignment = new Alignment(base, joined);
  const starts: number[] = [];
  let start = 0;
  for (const piece of pieces) {
    starts.push(start);
    start += piece.length + BETWEEN.length;
  }
  /** The piece holding the character at `at` (or, leaning left, the one just before it). */
  const pieceAt = (at: number, leaningLeft: boolean) => {
    for (let i = pieces.length - 1; i >= 0; i--) {
      const from = starts[i]!;
      const to = from + pieces[i]!.length;
      if (leaningLeft ? at > from && at <= to : at >= from && at < to) return { piece: i, at: at - from };
      if (at === from && pieces[i] === '') return { piece: i, at: 0 };
    }
    return null;
  };
  /** Where `removed` characters of the old text from `at` stand together, as they were, in one piece. */
  const inPlace = (at: number, removed: number) => {
    const first = alignment.kept(at);
    const last = alignment.kept(at + removed - 1);
    const there = first === null ? null : pieceAt(first, false);
    return first !== null && last === first + removed - 1 && there && there.at + removed <= pieces[there.piece]!.length ? { ...there, removed } : null;
  };
  /** Removed words, with one space beside them, so that no two spaces are left together, nor one at an end of the block. */
  const withOneSpace = (piece: number, start: number, length: number) => {
    const text = pieces[piece]!;
    const space = (at: number) => at >= 0 && at < text.length && /\s/u.test(text[at]!);
    const end = start + length;
    if (space(end) && (start === 0 || space(start - 1))) return { piece, at: start, removed: length + 1 };
    if (space(start - 1) && end === text.length) return { piece, at: start - 1, removed: length + 1 };
    return { piece, at: start, removed: length };
  };
  /**
   * The words a run removed, standing as they were, when the white space
   * around them moved (another settlement carried them with their space on
   * the other side): they go with one space beside them, so that no two
   * spaces are left together, nor one at an end of the block.
   */
  const wordsInPlace = (change: TextHunk) => {
    const removed = base.slice(change.at, change.at + change.removed);
    const lead = removed.length - removed.trimStart().length;
    const core = removed.trim().length;
    if (core === 0 || core === removed.length) return null;
    const there = inPlace(change.at + lead, core);
    return there && withOneSpace(there.piece, there.at, core);
  };
  /**
   * The words a run removed when the first or last of them was glued to a
   * word it kept ("nuitw2" cut back to "nuit") and the new text holds them
   * apart: no word of the old text matches there, so they are looked for,
   * whole and in order, between the kept words around them, in one piece.
   * Only a single such place counts.
   */
  const wordsBetween = (change: TextHunk) => {
    const words = wordsOf(base.slice(change.at, change.at + change.removed)).map((word) => word.text);
    if (words.length === 0) return null;
    const from = alignment.after(change.at) ?? 0;
    const window = joined.slice(from, alignment.before(change.at + change.removed) ?? joined.length);
    const tokens = tokenize(window);
    const found: [number, number][] = [];
    for (let i = 0, offset = 0; i < tokens.length; offset += tokens[i]!.length, i++) {
      let [j, end, next] = [i, offset, 0];
      while (j < tokens.length && next < words.length) {
        const token = tokens[j]!;
        if (/^\s/u.test(token) && next > 0 && !token.includes(BETWEEN)) {
          end += token.length;
          j++;
          continue;
        }
        if (token !== words[next]) break;
        end += token.length;
        next++;
        j++;
      }
      if (next === words.length) found.push([from + offset, from + end]);
    }
    if (found.length !== 1) return null;
    const [start, end] = found[0]!;
    const there = pieceAt(start, false);
    if (!there) return null;
    return withOneSpace(there.piece, there.at, end - start);
  };
  /**
   * The run without the white space at an end of what it removes when that
   * space is all that keeps two words apart in the block (the space after a
   * word the other device kept going on): never two words glued.
   */
  const spaced = (run: PlacedHunk): PlacedHunk => {
    const text = pieces[run.piece]!;
    const gone = text.slice(run.at, run.at + run.removed);
    const word = (char: string | undefined) => char !== undefined && !/\s/u.test(char);
    const [lead, trail] = [gone.length - gone.trimStart().length, gone.length - gone.trimEnd().length];
    if (lead === gone.length) return run;
    const [before, after] = [text[run.at - 1], text[run.at + run.removed]];
    if (trail > 0 && word(after) && word(run.inserted.at(-1) ?? before)) return { ...run, removed: run.removed - trail };
    if (lead > 0 && word(before) && word(run.inserted[0] ?? after)) return { ...run, at: run.at + lead, removed: run.removed - lead };
    return run;
  };
  const placed: PlacedHunk[] = [];
  const widest = pieces.map((piece) => new Alignment(base, piece)).reduce((best, next, i, all) => (next.sharedLetters > all[best]!.sharedLetters ? i : best), 0);
  for (const hunk of hunks) {
    // The typing replaced text still standing as it was: in its place.
    const change = narrowed(base, hunk);
    const standing = change.removed > 0 ? (inPlace(change.at, change.removed) ?? wordsInPlace(change) ?? (change === hunk ? null : wordsBetween(change))) : null;
    if (standing) {
      placed.push(spaced(placedRun(standing.piece, standing.at, standing.removed, change)));
      continue;
    }
    if (hunk.inserted === '') continue;
    // Typed with a space after it, before a word: it goes with that word.
    const withNext = !/^\s/u.test(hunk.inserted) && /\s$/u.test(hunk.inserted);
    const left = alignment.after(hunk.at);
    const right = alignment.before(hunk.at + hunk.removed);
    const byLeft = left === null ? null : pieceAt(left, true);
    const byRight = right === null ? null : pieceAt(right, false);
    const there = withNext ? (byRight ?? byLeft) : (byLeft ?? byRight);
    if (there) {
      placed.push(placedRun(there.piece, there.at, 0, unglued(pieces[there.piece]!, there.at, hunk)));
      continue;
    }
    const fallback = new Alignment(base, pieces[widest]!);
    placed.push(placedRun(widest, fallback.map(hunk.at), 0, hunk));
  }
  return placed;
}

const textRun = (text: string, marks: Marks): PmNodeJson => (marks && marks.length > 0 ? { type: 'text', text, marks } : { type: 'text', text });

/**
 * The block with `removed` characters at `at` of its text replaced by
 * `inserted`, with the marks it was typed with, or else those of the text it
 * follows. Null for a block whose children are not all text runs: its text
 * is not edited here.
 */
export function applyHunk(node: PmNodeJson, { at, removed, inserted, marks: typed }: TextHunk): PmNodeJson | null {
  const runs = node.content ?? [];
  if (!runs.every(isText)) return null;
  const out: PmNodeJson[] = [];
  let offset = 0;
  let placed = false;
  const place = (marks: Marks) => {
    if (placed || inserted === '') return;
    // Character by character (both halves of a pair share their run's marks); like neighbours join below.
    if (typed) for (let i = 0; i < inserted.length; i++) out.push(textRun(inserted[i]!, typed[i]));
    else out.push(textRun(inserted, marks));
    placed = true;
  };
  for (const run of runs) {
    const text = run.text ?? '';
    const start = offset;
    offset += text.length;
    // Kept before the change, then the inserted text, then kept after it.
    const head = text.slice(0, Math.max(0, Math.min(text.length, at - start)));
    const tail = text.slice(Math.max(0, Math.min(text.length, at + removed - start)));
    if (head !== '') out.push({ ...run, text: head });
    if (at >= start && at <= offset && (head !== '' || start === at)) place(run.marks);
    if (tail !== '' && at + removed < offset) out.push({ ...run, text: tail });
  }
  place(undefined);
  // Neighbouring runs with the same marks read back as one.
  const merged: PmNodeJson[] = [];
  for (const run of out) {
    const last = merged.at(-1);
    if (last && stableKey(last.marks ?? []) === stableKey(run.marks ?? [])) merged[merged.length - 1] = { ...last, text: (last.text ?? '') + (run.text ?? '') };
    else merged.push(run);
  }
  const next: PmNodeJson = { ...node };
  if (merged.length > 0) next.content = merged;
  else delete next.content;
  return sameJson(next, node) ? node : next;
}
