// The tally of one writing session: the editor's word counts become the
// author's words and writing time (recorded per day), the scene's stored
// count, and writing seconds per text document (automatic versions).
import { textDocName, type ProjectStructure } from '@ombrail/core';
import type { SceneCounts } from '@ombrail/editor';
import type { WritingToday } from '../../../lib/local';

/** Beyond a minute without a change of the count, the author no longer counts as writing. */
export const IDLE_MS = 60_000;
/** Period at which words and seconds are recorded. */
export const FLUSH_MS = 5_000;
/** A scene's count reaches the structure after this quiet time, so typing never redraws the binder. */
export const WORDS_DELAY_MS = 5_000;


export interface TallyDeps {
  structure: ProjectStructure;
  recordWriting(words: number, seconds: number): Promise<void>;
  noteWriting(docName: string, seconds: number): void;
  /**
   * Whether this member's changes to the structure can leave the device (a
   * reader's would be refused and held forever); read when a count is due.
   */
  canWriteWords?(): boolean;
  now(): number;
  /** Called when what `pending` answers may have changed. */
  changed(): void;
}

interface Batch {
  id: number;
  words: number;
  /** Once recorded: the today figure shown then, which does not include the batch yet. */
  recordedUnder?: WritingToday | undefined;
}

export class WritingTally {
  private node: string | null = null;
  private readonly highs = new Map<string, number>();
  private last: number | null = null;
  private lastChange: number | null = null;
  private words = 0;
  private seconds = 0;
  private sceneWords: { node: string; count: number } | null = null;
  private readonly docSeconds = new Map<string, number>();
  private localEdit = false;
  private batches: Batch[] = [];
  private nextBatch = 1;
  private wordsTimer: ReturnType<typeof setTimeout> | undefined;
  private closed = false;
  /** The today figure on screen, read when a recording succeeds. */
  shownToday: WritingToday | undefined;

  constructor(private readonly deps: TallyDeps) {}

  /** The editor saw the author's own change: the next growth of the count is theirs. */
  noteLocalEdit(): void {
    this.localEdit = true;
  }

  onCounts(node: string, counts: SceneCounts): void {
    const now = this.deps.now();
    const count = counts.scene;
    if (this.node !== node) {
      this.writeSceneWords();
      this.node = node;
      this.last = null;
    }
    // Growth from a collaborator, another device or a restored version only raises the mark.
    const own = this.localEdit;
    this.localEdit = false;
    const unsent = this.words;
    if (this.last === null) {
      const base = this.highs.get(node) ?? this.deps.structure.node(node)?.words ?? count;
      this.highs.set(node, Math.max(base, count));
      if (count > base && own) {
        this.words += count - base;
        this.lastChange = now;
      }
    } else if (count !== this.last) {
      if (this.lastChange !== null && now - this.lastChange <= IDLE_MS) {
        const spent = (now - this.lastChange) / 1000;
        this.seconds += spent;
        const docId = this.deps.structure.node(node)?.docId;
        if (docId) {
          const name = textDocName(docId);
          this.docSeconds.set(name, (this.docSeconds.get(name) ?? 0) + spent);
        }
      }
      this.lastChange = now;
      const high = this.highs.get(node) ?? 0;
      if (count > high) {
        if (own) this.words += count - high;
        this.highs.set(node, count);
      }
    }
    this.last = count;
    this.scheduleSceneWords(node, count);
    if (this.words !== unsent) this.deps.changed();
  }

  private scheduleSceneWords(node: string, count: number): void {
    clearTimeout(this.wordsTimer);
    this.wordsTimer = undefined;
    if (this.deps.structure.node(node)?.words === count) {
      this.sceneWords = null;
      return;
    }
    this.sceneWords = { node, count };
    this.wordsTimer = setTimeout(() => this.writeSceneWords(), WORDS_DELAY_MS);
  }

  /** Writes the scene's count now: on a change of scene and when the screen leaves. */
  writeSceneWords(): void {
    clearTimeout(this.wordsTimer);
    this.wordsTimer = undefined;
    const pending = this.sceneWords;
    this.sceneWords = null;
    if (!pending) return;
    if (this.deps.canWriteWords?.() === false) return;
    const stored = this.deps.structure.node(pending.node);
    if (stored && stored.words !== pending.count) this.deps.structure.setWords(pending.node, pending.count);
  }

  /** Words typed here that `today` does not include yet: unsent, in flight, or recorded after it was read. */
  pending(today: WritingToday | undefined): number {
    let sum = this.words;
    for (const batch of this.batches) if (this.counts(batch, today)) sum += batch.words;
    return sum;
  }

  private counts(batch: Batch, today: WritingToday | undefined): boolean {
    return !('recordedUnder' in batch) || batch.recordedUnder === today;
  }

  /**
   * Records the words and seconds. The scene's count goes to the structure
   * only when the screen is `leaving`: the periodic recording during typing
   * leaves it to the quiet time, or every few seconds of typing would redraw
   * the binder and push the project's structure.
   */
  flush(leaving = false): void {
    if (leaving) this.writeSceneWords();
    for (const [name, seconds] of this.docSeconds) this.deps.noteWriting(name, seconds);
    this.docSeconds.clear();
    const seconds = Math.floor(this.seconds);
    if (this.words === 0 && seconds === 0) return;
    this.seconds -= seconds;
    this.batches = this.batches.filter((batch) => this.counts(batch, this.shownToday));
    const batch: Batch = { id: this.nextBatch++, words: this.words };
    this.batches.push(batch);
    this.words = 0;
    this.deps.recordWriting(batch.words, seconds).then(
      () => {
        batch.recordedUnder = this.shownToday;
        if (!this.closed) this.deps.changed();
      },
      (error: unknown) => {
        this.batches = this.batches.filter((other) => other !== batch);
        this.words += batch.words;
        this.seconds += seconds;
        console.warn('Statistiques d’écriture non enregistrées', error);
        if (!this.closed) this.deps.changed();
      },
    );
  }

  /** The last recording: made when the screen leaves, never tried again. */
  close(): void {
    this.flush(true);
    this.closed = true;
  }
}
