// Typing that lands in a block the other side reshaped. Turning a paragraph
// into a heading, joining it into the one before or splitting it copies its
// text into another block and deletes (or cuts) the old one, so the other
// side's typing into the old block has no place in the replicated merge.
// Here the typing is read as runs of changed words, each carried into the
// block where the text around it now lives.
import { wordDiff } from './diff';
import { sameJson, stableKey } from './json';
import type { PmNodeJson } from './types';

/** One run of changed text: where it starts in the old text, how much it removed, what it put there. */
export interface TextHunk {
  at: number;
  removed: number;
  inserted: string;
}

/** Characters of a block's old text that another block must hold for the text to live on there (fewer when it is shorter). */
const MIN_SHARED = 8;

/** The runs of changed text from `before` to `after`, word by word, in order. */
export function hunksOf(before: string, after: string): TextHunk[] {
  const hunks: TextHunk[] = [];
  let at = 0;
  let open: TextHunk | null = null;
  for (const part of wordDiff(before, after)) {
    if (part.type === 'same') {
      at += part.text.length;
      open = null;
      continue;
    }
    if (!open) {
      open = { at, removed: 0, inserted: '' };
      hunks.push(open);
    }
    if (part.type === 'del') {
      open.removed += part.text.length;
      at += part.text.length;
    } else {
      open.inserted += part.text;
    }
  }
  return hunks;
}

/** A stretch of an old text and where it stands in a new text that holds part of it. */
interface Segment {
  same: boolean;
  from: number;
  to: number;
  /** Where the stretch is (or, when gone, was) in the new text. */
  at: number;
}

/** How the offsets of `base` fall in `text`, which kept some of it: the text a reshape left. */
export class Alignment {
  private readonly segments: Segment[] = [];
  /** Characters of `base` that `text` still holds. */
  readonly shared: number = 0;

  constructor(
    readonly base: string,
    readonly text: string,
  ) {
    let from = 0;
    let at = 0;
    for (const part of wordDiff(base, text)) {
      const length = part.text.length;
      if (part.type === 'add') {
        at += length;
        continue;
      }
      const same = part.type === 'same';
      this.segments.push({ same, from, to: from + length, at });
      from += length;
      if (same) {
        at += length;
        this.shared += length;
      }
    }
  }

  /** Where an offset of the old text falls in the new one; kept text added just before it stays before. */
  map(offset: number): number {
    for (const segment of this.segments) {
      if (offset >= segment.to) continue;
      return segment.same ? segment.at + Math.max(0, offset - segment.from) : segment.at;
    }
    return this.text.length;
  }
}

function commonSuffix(a: string, b: string): number {
  let n = 0;
  while (n < a.length && n < b.length && a[a.length - 1 - n] === b[b.length - 1 - n]) n += 1;
  return n;
}

function commonPrefix(a: string, b: string, from: number): number {
  let n = 0;
  while (from + n < a.length && n < b.length && a[from + n] === b[n]) n += 1;
  return n;
}

/** Whether `text` holds a piece of `base` long enough to say that `base` lives on in it. */
export function holdsPartOf(text: string, base: string): boolean {
  const length = Math.min(base.trim().length, MIN_SHARED);
  if (length === 0) return false;
  for (let at = 0; at + length <= base.length; at += 1) {
    const piece = base.slice(at, at + length);
    if (piece.trim().length === length && text.includes(piece)) return true;
  }
  return false;
}

/**
 * Where in `text` the run that changed `base` belongs, with how much of its
 * surrounding text was found there; null when too little of it was.
 */
export function placeHunk(text: string, base: string, hunk: TextHunk): { at: number; score: number } | null {
  const left = base.slice(0, hunk.at);
  const removed = base.slice(hunk.at, hunk.at + hunk.removed);
  const right = base.slice(hunk.at + hunk.removed);
  let best: { at: number; score: number } | null = null;
  for (let at = 0; at + removed.length <= text.length; at += 1) {
    if (!text.startsWith(removed, at)) continue;
    const score = commonSuffix(text.slice(0, at), left) + commonPrefix(text, right, at + removed.length) + removed.length;
    if (!best || score > best.score) best = { at, score };
  }
  // A few letters in common are chance (the end of one word and another): too little to say where it goes.
  const enough = Math.min(MIN_SHARED, base.length);
  return best && best.score > 0 && best.score >= enough ? best : null;
}

const isText = (node: PmNodeJson) => node.type === 'text';

/**
 * The block with `removed` characters at `at` of its text replaced by
 * `inserted`, which takes the marks of the text it follows. Null for a block
 * whose children are not all text runs: its text is not edited here.
 */
export function applyHunk(node: PmNodeJson, at: number, removed: number, inserted: string): PmNodeJson | null {
  const runs = node.content ?? [];
  if (!runs.every(isText)) return null;
  const out: PmNodeJson[] = [];
  let offset = 0;
  let placed = false;
  const place = (marks: PmNodeJson['marks']) => {
    if (placed || inserted === '') return;
    out.push(marks && marks.length > 0 ? { type: 'text', text: inserted, marks } : { type: 'text', text: inserted });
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
