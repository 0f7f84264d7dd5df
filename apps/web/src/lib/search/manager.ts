// One full-text index per project, stored on the device and kept up to date
// in the background: changes are taken up after a shared calm, one entry is
// recomputed per idle moment, and stamps spare unchanged entries.
import { SearchIndex, isRecord, type ProjectStructure, type SearchDocument, type SearchHit, type SearchKind, type SearchMatch } from '@ombrail/core';
import type { StorageAdapter } from '@ombrail/storage';
import type * as Y from 'yjs';
import { BODY_SUFFIX, readProjectEntries, stamp, textEntry, type TextNode } from './entries';
import { pageVisible, slicer, whenIdle } from '../browser';
import { stringifyInSlices } from './slices';

export const INDEX_FORMAT = 3;
/** The earlier form, one text holding the stamps and the whole index: still read, written again in pieces. */
const ONE_TEXT_FORMAT = 2;
export const SEARCH_DEBOUNCE_MS = 1500;
export const SEARCH_PERSIST_MS = 15_000;
export const PROJECT_SEARCH_LIMIT = 50;

/** A structure document lent for one reading, with the model the workspace keeps of it while it is open. */
export interface DocLease {
  doc: Y.Doc;
  structure?: ProjectStructure;
  release(): void;
}

export interface SearchDeps {
  storage: Pick<StorageAdapter, 'getSearchIndex' | 'setSearchIndex'>;
  readStructure(projectId: string): Promise<DocLease | null>;
  /** The text's state, open and stored merged, or null. */
  readText(docId: string): Promise<Uint8Array | null>;
  onError(error: unknown): void;
}

export interface ProjectIndex {
  index: SearchIndex;
  stamps: Map<string, string>;
}

interface StoredIndex extends ProjectIndex {
  format: number;
}

export interface ProjectSearchHandle {
  ready(): boolean;
  version(): number;
  subscribe(listener: () => void): () => void;
  search(query: string, options?: { kinds?: SearchKind[]; limit?: number }): SearchHit[];
  count(query: string): Map<SearchKind, number>;
  release(): void;
}

interface ProjectState {
  id: string;
  refs: number;
  index: ProjectIndex | null;
  ready: boolean;
  version: number;
  listeners: Set<() => void>;
  building: boolean;
  verified: boolean;
  verify: boolean;
  structureDirty: boolean;
  dirtyTexts: Set<string>;
  texts: Map<string, TextNode> | null;
  unsaved: boolean;
  persistTimer: ReturnType<typeof setTimeout> | undefined;
  dropped: boolean;
}

const nodeOf = (id: string) => (id.endsWith(BODY_SUFFIX) ? id.slice(0, -BODY_SUFFIX.length) : id);


/**
 * A stored index, or null when it cannot be used (the project is then
 * rebuilt). Its first piece holds the stamps and the number of pieces after
 * it, each read in a slice of its own; an index of the previous format,
 * stored as one text, is read at once.
 */
export async function readStoredIndex(
  pieces: readonly string[] | undefined,
  pause: () => Promise<void>,
): Promise<StoredIndex | null> {
  if (!pieces || pieces.length === 0) return null;
  let head: unknown;
  try {
    head = JSON.parse(pieces[0]!);
  } catch {
    // A damaged stored index is rebuilt from the documents.
    return null;
  }
  if (!isRecord(head) || (head.stamps !== null && !isRecord(head.stamps))) return null;
  let index: SearchIndex;
  try {
    if (head.format === ONE_TEXT_FORMAT && pieces.length === 1 && isRecord(head.index)) {
      index = SearchIndex.fromObject(head.index);
    } else if (head.format === INDEX_FORMAT && head.pieces === pieces.length - 1) {
      index = await SearchIndex.fromPieces(pieces.slice(1), pause);
    } else {
      return null;
    }
  } catch {
    // A damaged stored index is rebuilt from the documents.
    return null;
  }
  const stamps = new Map<string, string>();
  for (const [id, value] of Object.entries(head.stamps ?? {})) if (typeof value === 'string') stamps.set(id, value);
  return { index, stamps, format: head.format };
}

function hasWork(state: ProjectState): boolean {
  return state.index === null || state.verify || state.structureDirty || state.texts === null || state.dirtyTexts.size > 0;
}

export class SearchManager {
  private readonly states = new Map<string, ProjectState>();
  private readonly pending = new Map<string, { structure: boolean; texts: Set<string> }>();
  private calm: ReturnType<typeof setTimeout> | undefined;
  /** When the last change came (Date.now()): the calm ends SEARCH_DEBOUNCE_MS after it. */
  private lastChange = 0;
  private worker: Promise<void> | null = null;
  private readonly writes = new Set<Promise<void>>();
  private closed = false;
  private readonly onHidden = () => {
    if (!pageVisible()) void this.flush();
  };

  constructor(private readonly deps: SearchDeps) {
    if (typeof addEventListener === 'function') {
      addEventListener('visibilitychange', this.onHidden);
      addEventListener('pagehide', this.onHidden);
    }
  }

  acquire(projectId: string): ProjectSearchHandle {
    const state = this.stateOf(projectId);
    state.refs += 1;
    if (!state.verified) state.verify = true;
    this.schedule();
    let released = false;
    return {
      ready: () => state.ready,
      version: () => state.version,
      subscribe: (listener) => {
        const entry = () => listener();
        state.listeners.add(entry);
        return () => {
          state.listeners.delete(entry);
        };
      },
      search: (query, options = {}) => this.search(state, query, options),
      count: (query) => this.count(state, query),
      release: () => {
        if (released) return;
        released = true;
        state.refs -= 1;
        if (state.refs === 0) void this.write(projectId, state, false);
        this.schedule();
      },
    };
  }

  textChanged(projectId: string, docId: string): void {
    this.note(projectId).texts.add(docId);
  }

  structureChanged(projectId: string): void {
    this.note(projectId).structure = true;
  }

  async flush(): Promise<void> {
    for (const [id, state] of this.states) void this.write(id, state);
    await Promise.all([...this.writes]);
    // Written, those nobody searches still leave memory after their quiet.
    if (this.closed) return;
    for (const state of this.states.values()) if (state.refs === 0 && state.persistTimer === undefined) this.persistLater(state);
  }

  /** The project was deleted: resolves after the writes already started, so its stored index can go. */
  async forget(projectId: string): Promise<void> {
    this.pending.delete(projectId);
    const state = this.states.get(projectId);
    if (state) {
      clearTimeout(state.persistTimer);
      state.dropped = true;
      this.states.delete(projectId);
    }
    await Promise.all([...this.writes]);
  }

  async settled(): Promise<void> {
    this.takeUp();
    while (this.worker !== null) await this.worker;
    await Promise.all([...this.writes]);
  }

  async close(): Promise<void> {
    if (typeof removeEventListener === 'function') {
      removeEventListener('visibilitychange', this.onHidden);
      removeEventListener('pagehide', this.onHidden);
    }
    await this.settled();
    this.closed = true;
    clearTimeout(this.calm);
    await this.flush();
    this.states.clear();
  }

  private stateOf(projectId: string): ProjectState {
    let state = this.states.get(projectId);
    if (!state) {
      state = {
        id: projectId,
        refs: 0, index: null, ready: false, version: 0, listeners: new Set(), building: false, verified: false,
        verify: false, structureDirty: false, dirtyTexts: new Set(), texts: null, unsaved: false, persistTimer: undefined,
        dropped: false,
      };
      this.states.set(projectId, state);
    }
    return state;
  }

  /**
   * Every change pushes back the one calm shared by all projects. A key
   * typed only notes its moment: the timer armed by the first change of a
   * burst waits again for what is left of the calm when it fires, instead
   * of being set anew at each key.
   */
  private note(projectId: string): { structure: boolean; texts: Set<string> } {
    let entry = this.pending.get(projectId);
    if (!entry) this.pending.set(projectId, (entry = { structure: false, texts: new Set() }));
    this.lastChange = Date.now();
    if (!this.closed && this.calm === undefined) this.waitForCalm(SEARCH_DEBOUNCE_MS);
    return entry;
  }

  private waitForCalm(ms: number): void {
    this.calm = setTimeout(() => {
      const left = this.lastChange + SEARCH_DEBOUNCE_MS - Date.now();
      if (left > 0) this.waitForCalm(left);
      else this.takeUp();
    }, ms);
  }

  private takeUp(): void {
    clearTimeout(this.calm);
    this.calm = undefined;
    if (this.closed) return;
    for (const [projectId, entry] of this.pending) {
      const state = this.stateOf(projectId);
      if (entry.structure) state.structureDirty = true;
      for (const docId of entry.texts) state.dirtyTexts.add(docId);
    }
    this.pending.clear();
    this.schedule();
  }

  private schedule(): void {
    if (this.closed || this.worker !== null) return;
    this.worker = this.work().finally(() => {
      this.worker = null;
      if ([...this.states.values()].some(hasWork)) this.schedule();
    });
  }

  private async work(): Promise<void> {
    for (;;) {
      const next = [...this.states].find(([, state]) => hasWork(state));
      if (!next) break;
      await whenIdle();
      const [projectId, state] = next;
      if (this.states.get(projectId) !== state) continue;
      try {
        await this.step(projectId, state);
      } catch (error) {
        this.deps.onError(error);
        state.verify = state.structureDirty = state.building = false;
        state.dirtyTexts.clear();
        state.texts ??= new Map();
        if (state.index === null) this.states.delete(projectId);
        else this.markReady(state);
      }
    }
    // Projects nobody searches leave memory once their index is written, after
    // a quiet of SEARCH_PERSIST_MS: the next burst of a writer's changes
    // applies to the index in memory instead of reading it back from the store
    // and writing it whole again.
    for (const [projectId, state] of this.states) {
      if (state.refs > 0 || hasWork(state) || this.pending.has(projectId)) continue;
      if (state.persistTimer === undefined) this.persistLater(state);
    }
  }

  private persistLater(state: ProjectState): void {
    clearTimeout(state.persistTimer);
    state.persistTimer = setTimeout(() => void this.persist(state), SEARCH_PERSIST_MS);
  }

  /** Writes the index after its quiet; nobody searching it, it then leaves memory. */
  private async persist(state: ProjectState): Promise<void> {
    // Nobody changes it any more: it can be read a slice at a time.
    await this.write(state.id, state, false);
    const idle = state.refs === 0 && !hasWork(state) && !this.pending.has(state.id) && !state.unsaved && state.persistTimer === undefined;
    if (idle && this.states.get(state.id) === state) this.states.delete(state.id);
  }

  private async step(projectId: string, state: ProjectState): Promise<void> {
    if (state.index === null) {
      const stored = await readStoredIndex(await this.deps.storage.getSearchIndex(projectId), slicer());
      if (stored) {
        state.index = { index: stored.index, stamps: stored.stamps };
        // Written again in pieces at its next write.
        if (stored.format !== INDEX_FORMAT) state.unsaved = true;
        this.markReady(state);
      } else {
        state.index = { index: new SearchIndex(), stamps: new Map() };
        state.building = state.verify = true;
      }
      return;
    }
    if (state.structureDirty || state.verify || state.texts === null) {
      await this.readStructure(projectId, state);
      return;
    }
    const docId = state.dirtyTexts.values().next().value as string;
    state.dirtyTexts.delete(docId);
    const node = state.texts.get(docId);
    if (node) this.apply(state, textEntry(node, await this.deps.readText(docId)));
    if (state.dirtyTexts.size === 0 && state.building) this.built(state);
  }

  /**
   * A full build is stored as soon as it ends, without waiting for its quiet:
   * a page closed meanwhile would leave the next one to build it all again.
   */
  private built(state: ProjectState): void {
    state.building = false;
    this.markReady(state);
    void this.write(state.id, state, false);
  }

  private async readStructure(projectId: string, state: ProjectState): Promise<void> {
    let entries: SearchDocument[] = [];
    let texts: TextNode[] = [];
    const lease = await this.deps.readStructure(projectId);
    if (lease) {
      try {
        ({ entries, texts } = readProjectEntries(lease.doc, lease.structure));
      } finally {
        lease.release();
      }
    }
    const index = state.index!;
    const kept = new Set(entries.map((entry) => entry.id));
    // A large project's entries are many small steps: the page goes first between them.
    const pause = slicer();
    for (const id of [...index.stamps.keys()]) {
      if (!kept.has(nodeOf(id))) this.remove(state, id);
      await pause();
    }
    for (const entry of entries) {
      this.apply(state, entry);
      await pause();
    }

    const previous = state.texts;
    state.texts = new Map(texts.map((node) => [node.docId, node]));
    // A text entry carries its node's title.
    if (previous) for (const node of texts) if (previous.get(node.docId)?.title !== node.title) state.dirtyTexts.add(node.docId);
    if (state.verify) {
      for (const node of texts) state.dirtyTexts.add(node.docId);
      state.verify = false;
      state.verified = true;
    }
    state.structureDirty = false;
    if (state.building && state.dirtyTexts.size === 0) this.built(state);
    else if (!state.building) this.markReady(state);
  }

  private apply(state: ProjectState, entry: SearchDocument): void {
    if (state.dropped) return;
    const value = stamp(entry);
    const index = state.index!;
    if (index.stamps.get(entry.id) === value) return;
    index.index.upsert(entry);
    index.stamps.set(entry.id, value);
    this.changed(state);
  }

  private remove(state: ProjectState, id: string): void {
    if (state.dropped) return;
    state.index!.index.remove(id);
    state.index!.stamps.delete(id);
    this.changed(state);
  }

  private changed(state: ProjectState): void {
    state.unsaved = true;
    state.version += 1;
    this.persistLater(state);
    for (const listener of [...state.listeners]) listener();
  }

  private markReady(state: ProjectState): void {
    if (state.ready) return;
    state.ready = true;
    state.version += 1;
    for (const listener of [...state.listeners]) listener();
  }

  /**
   * Stores the project's index as pieces. In the background they are written
   * a slice at a time, the page going first between slices; a page being
   * hidden or closed writes them at once.
   */
  private write(projectId: string, state: ProjectState, now = true): Promise<void> {
    clearTimeout(state.persistTimer);
    state.persistTimer = undefined;
    if (!state.unsaved || state.index === null || state.dropped) return Promise.resolve();
    state.unsaved = false;
    const index = state.index.index;
    // Read with the index's first slice: the stamps and the index change together.
    const stamps = Object.fromEntries(state.index.stamps);
    // At once when the page is going: nothing else runs in between.
    const pieces = this.piecesInSlices(index, stamps, now ? async () => undefined : slicer());
    const write = pieces
      .then((written) => {
        if (written === null) return this.writeAgain(projectId, state);
        return state.dropped ? undefined : this.deps.storage.setSearchIndex(projectId, written);
      })
      .catch((error: unknown) => {
        state.unsaved = true;
        this.deps.onError(error);
      });
    this.writes.add(write);
    void write.finally(() => this.writes.delete(write));
    return write;
  }

  /** The stored pieces, read and written a slice at a time; null when the index changed meanwhile. */
  private async piecesInSlices(
    index: SearchIndex,
    stamps: Record<string, string>,
    pause: () => Promise<void>,
  ): Promise<string[] | null> {
    const pieces = await index.toPiecesInSlices(pause);
    if (pieces === null) return null;
    const head = `{"format":${INDEX_FORMAT},"pieces":${pieces.length},"stamps":${await stringifyInSlices(stamps, pause)}}`;
    return [head, ...pieces];
  }

  /** An index that changed while it was being read is written on the next occasion, or at once if the page is going. */
  private async writeAgain(projectId: string, state: ProjectState): Promise<void> {
    if (state.dropped) return;
    state.unsaved = true;
    if (!pageVisible() || this.closed) return this.write(projectId, state);
    if (this.states.get(projectId) === state) {
      // A change since has already set the next write.
      if (state.persistTimer === undefined) this.persistLater(state);
      return;
    }
    // Out of memory, only a vacuum still changes it: tried again soon, and awaited by whoever awaits this write.
    await whenIdle();
    return this.write(projectId, state, false);
  }

  private search(state: ProjectState, query: string, options: { kinds?: SearchKind[]; limit?: number }): SearchHit[] {
    if (query.trim() === '' || state.index === null) return [];
    const limit = options.limit ?? PROJECT_SEARCH_LIMIT;
    if (!(limit > 0)) return [];
    const kinds = options.kinds;
    const index = state.index.index;
    // A node's title and body are two entries: the first met is its best
    // (the matches come best first, equal scores in their order of arrival).
    // Excerpts are made for the hits kept only.
    const byNode = new Map<string, SearchMatch>();
    for (const match of index.ranked(query)) {
      if (byNode.size === limit) break;
      if (kinds && !kinds.includes(match.kind)) continue;
      const id = nodeOf(match.id);
      if (!byNode.has(id)) byNode.set(id, match);
    }
    return [...byNode].map(([id, match]) => ({ ...index.hit(match), id }));
  }

  private count(state: ProjectState, query: string): Map<SearchKind, number> {
    const counts = new Map<SearchKind, number>();
    if (query.trim() === '' || state.index === null) return counts;
    const seen = new Set<string>();
    for (const match of state.index.index.ranked(query)) {
      const id = nodeOf(match.id);
      if (seen.has(id)) continue;
      seen.add(id);
      counts.set(match.kind, (counts.get(match.kind) ?? 0) + 1);
    }
    return counts;
  }
}
