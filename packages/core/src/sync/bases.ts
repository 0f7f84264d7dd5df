// The common bases of the documents a sync touches, kept in memory once read:
// while a writer types online each cycle advances the same document's base,
// which weighs what the whole document weighs, by a change of a few hundred
// bytes. The store is written first, the memory after, so memory is never
// ahead of the store nor poorer than it. Where the store can append to a
// base, a change is stored as it comes and folded into the base's state only
// once the changes weigh as much as the state, so each advance costs what
// the change weighs.
import type { SyncStore } from './contract';
import { merge, mergeOnto, pacer, type Pacer, type UpdateMerger } from './helpers';

/** Bytes of bases kept in memory; the least recently used go first (the store still holds them). */
export const BASE_MEMORY_BYTES = 16 * 1024 * 1024;
/** Changes appended to a stored base before it is folded, whatever they weigh: a later first read merges them all. */
export const BASE_TAIL_MAX = 256;

interface KeptBase {
  projectId: string;
  /** The base's state as last stored whole. */
  state: Uint8Array;
  /** What was appended to it since, in order. */
  tail: Uint8Array[];
  tailBytes: number;
}

const weight = (base: KeptBase) => base.state.byteLength + base.tailBytes;

export class SyncBases {
  private readonly kept = new Map<string, KeptBase>();
  private bytes = 0;

  constructor(
    private readonly store: SyncStore,
    private readonly mergeUpdates?: UpdateMerger,
    private readonly budget = BASE_MEMORY_BYTES,
  ) {}

  /** The document's base as one update, or null when it has none. */
  async read(projectId: string, docName: string, pace: Pacer = pacer()): Promise<Uint8Array | null> {
    const base = await this.load(projectId, docName);
    if (!base) return null;
    if (base.tail.length === 0) return base.state;
    // Merged for the reader only: what is stored stays as it is.
    return mergeOnto(base.state, base.tail, pace, this.mergeUpdates);
  }

  /** Stores `state` as the document's whole base. */
  async write(projectId: string, docName: string, state: Uint8Array): Promise<void> {
    await this.store.setBase(docName, state);
    this.keep(docName, { projectId, state, tail: [], tailBytes: 0 });
  }

  /**
   * Takes `updates` into the document's base; without a base yet, the base
   * becomes `current()`, the document's whole current state.
   */
  async advance(projectId: string, docName: string, updates: readonly Uint8Array[], current: () => Promise<Uint8Array>, pace: Pacer = pacer()): Promise<void> {
    const base = await this.load(projectId, docName);
    if (!base) return this.write(projectId, docName, await current());
    if (updates.length === 0) return;
    const change = updates.length === 1 ? updates[0]! : merge(updates)!;
    const folds = base.tail.length >= BASE_TAIL_MAX || base.tailBytes + change.byteLength > base.state.byteLength;
    if (!folds && this.store.appendBase) {
      if (await this.store.appendBase(docName, change)) {
        // Unless forgotten meanwhile: then the store alone holds it.
        if (this.kept.get(docName) === base) {
          base.tail.push(change);
          base.tailBytes += change.byteLength;
          this.bytes += change.byteLength;
          this.trim();
        }
        return;
      }
      // Its base went from the store behind the engine: taken again as if never made.
      this.forget(docName);
      return this.write(projectId, docName, await current());
    }
    await this.write(projectId, docName, await mergeOnto(base.state, [...base.tail, change], pace, this.mergeUpdates));
  }

  /** Drops what memory holds of the document: read again from the store next time. */
  forget(docName: string): void {
    const base = this.kept.get(docName);
    if (!base) return;
    this.kept.delete(docName);
    this.bytes -= weight(base);
  }

  forgetProject(projectId: string): void {
    for (const [docName, base] of [...this.kept]) if (base.projectId === projectId) this.forget(docName);
  }

  private async load(projectId: string, docName: string): Promise<KeptBase | null> {
    const known = this.kept.get(docName);
    if (known) {
      // Most recently used last.
      this.kept.delete(docName);
      this.kept.set(docName, known);
      return known;
    }
    const state = await this.store.getBase(docName);
    // Read meanwhile by another step of the same cycle: the first one stays.
    const raced = this.kept.get(docName);
    if (raced) return raced;
    if (!state) return null;
    const base = { projectId, state, tail: [], tailBytes: 0 };
    this.keep(docName, base);
    return base;
  }

  private keep(docName: string, base: KeptBase): void {
    this.forget(docName);
    if (weight(base) > this.budget) return;
    this.kept.set(docName, base);
    this.bytes += weight(base);
    this.trim();
  }

  private trim(): void {
    for (const [docName] of this.kept) {
      if (this.bytes <= this.budget) return;
      this.forget(docName);
    }
  }
}
