// Settling a document that changed here while offline and elsewhere at the
// same time. The replicated merge never loses an edit, but a block rewritten
// on both sides holds both rewrites interleaved: under "lww" and "manual"
// the later side's value is written back over it. Two devices settling the
// same divergence must write byte-identical corrections, so the kept side
// depends only on the stamps, blocks are taken in key order, writes happen
// in sorted key order, and the correction's replica id is a hash of the
// merged state and of the values written.
import * as Y from 'yjs';
import { fail } from '../shared/errors';
import { countWords } from '../text/wordcount';
import { contentOf, newNeighbours, nodeText, plainText, readBlocks, recreationOf, setBlock, untrackedPlainText, withoutTypingBeforeRemoved } from './blocks';
import { canonical, isPmNodeJson, isSafeJson, sameJson, stableKey } from './json';
import { Alignment, applyHunk, charMarks, holdsPartOf, hunksOf, letters, lettersKept, placeHunks, type TextHunk } from './reshape';
import type { BlockContent, ConflictStrategy, PmNodeJson, StoredConflict } from './types';

export type DivergenceKind = 'text' | 'structure';

export interface DivergenceInput {
  projectId: string;
  docName: string;
  kind: DivergenceKind;
  /** The last common state, as a full-state update. */
  base: Uint8Array;
  localUpdates: readonly Uint8Array[];
  remoteUpdates: readonly Uint8Array[];
  strategy: ConflictStrategy;
  localHlc: string;
  /** "" when the remote changes came without a stamp. */
  remoteHlc: string;
  remoteDeviceName: string | null;
  now: number;
  newId: () => string;
  /**
   * Settles only the blocks deleted or reshaped on one side and changed on
   * the other, where the replicated merge drops or repeats text; every other
   * block keeps the merge (both sides' typing, as live writing merges).
   */
  reshapedOnly?: boolean;
  /**
   * This device only suggests (a proofreader's, whose every change is a
   * tracked revision): it writes no settlement but the carrying of its own
   * typing out of a block the other side reshaped, into where that block's
   * text now lives, as the suggestion it was; and nothing at all when that
   * would change the text beyond tracked insertions, which the server refuses.
   */
  suggestionsOnly?: boolean;
}

export interface BeforeMerge {
  snapshot: Uint8Array;
  words: number;
  side: 'local' | 'remote';
}

export interface DivergenceResult {
  correction: Uint8Array | null;
  conflicts: StoredConflict[];
  beforeMerge: BeforeMerge | null;
  kept: 'local' | 'remote' | null;
  touchedBlocks: number;
}

/** Fields recomputed by their writers: settled silently, never a conflict. */
export const DERIVED_FIELDS: ReadonlySet<string> = new Set(['updatedAt', 'words']);

type Fields = Record<string, unknown>;

export interface StructureState {
  meta: Fields;
  nodes: Map<string, Fields>;
}

export type BlockKey = { kind: 'meta'; field: string } | { kind: 'node'; id: string; field?: string };

export type ConflictChoice = 'local' | 'remote' | { merged: BlockContent };

// ---- Structure documents ----

function jsonOf(value: unknown): unknown {
  return canonical(value instanceof Y.AbstractType ? value.toJSON() : value);
}

function fieldsOf(map: Y.Map<unknown>): Fields {
  // Prototype-free: field names are replicated data.
  const fields: Fields = Object.create(null);
  for (const key of [...map.keys()].sort()) fields[key] = jsonOf(map.get(key));
  return canonical(fields);
}

/** The project's fields and every node's fields, as canonical JSON. */
export function readStructure(doc: Y.Doc): StructureState {
  const nodes = new Map<string, Fields>();
  doc.getMap('nodes').forEach((value, id) => {
    if (value instanceof Y.Map) nodes.set(id, fieldsOf(value));
  });
  return { meta: fieldsOf(doc.getMap('meta')), nodes };
}

export function parseBlockKey(key: string): BlockKey {
  if (key.startsWith('meta:') && key.length > 'meta:'.length) return { kind: 'meta', field: key.slice('meta:'.length) };
  const parts = key.split(':');
  if (parts[0] === 'node' && parts[1]) {
    if (parts.length === 2) return { kind: 'node', id: parts[1] };
    if (parts.length === 3 && parts[2]) return { kind: 'node', id: parts[1], field: parts[2] };
  }
  return fail('invalid_block');
}

function isPlainObject(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !ArrayBuffer.isView(value);
}

/** An array is a replicated array for `keywords` and a plain value elsewhere, as the structure stores them. */
function stored(field: string, value: unknown): unknown {
  const copy = canonical(value);
  if (field === 'keywords' && Array.isArray(copy)) {
    const array = new Y.Array<unknown>();
    array.push(copy);
    return array;
  }
  return copy;
}

function writeField(map: Y.Map<unknown>, field: string, value: unknown): boolean {
  if (value === undefined) {
    if (!map.has(field)) return false;
    map.delete(field);
    return true;
  }
  if (map.has(field) && sameJson(jsonOf(map.get(field)), value)) return false;
  map.set(field, stored(field, value));
  return true;
}

function newNodeMap(fields: Fields): Y.Map<unknown> {
  const map = new Y.Map<unknown>();
  for (const key of Object.keys(fields).sort()) {
    if (fields[key] !== undefined) map.set(key, stored(key, fields[key]));
  }
  return map;
}

/** Writes one structure block inside the caller's transaction; answers whether anything changed. */
export function writeStructureBlock(doc: Y.Doc, key: string, value: unknown): boolean {
  const block = parseBlockKey(key);
  if (block.kind === 'meta') return writeField(doc.getMap('meta'), block.field, value);
  const nodes = doc.getMap<unknown>('nodes');
  const current = nodes.get(block.id);
  const node = current instanceof Y.Map ? (current as Y.Map<unknown>) : null;
  if (block.field === undefined) {
    if (value === undefined) {
      if (!nodes.has(block.id)) return false;
      nodes.delete(block.id);
      return true;
    }
    if (!isPlainObject(value)) fail('invalid_block');
    if (node && sameJson(fieldsOf(node), value)) return false;
    nodes.set(block.id, newNodeMap(canonical(value)));
    return true;
  }
  if (node) return writeField(node, block.field, value);
  if (value === undefined) return false;
  nodes.set(block.id, newNodeMap({ id: block.id, [block.field]: value }));
  return true;
}

// ---- Touched blocks ----

interface Touched {
  key: string;
  local: unknown;
  remote: unknown;
  derived: boolean;
  conflict: boolean;
  /** The value written whichever side is kept: both sides' changes, already combined. */
  combined?: unknown;
  /** False: the replicated merge already holds what stays, nothing is written. */
  write?: boolean;
  /** Written to carry typing where the text of a reshaped block now lives. */
  carry?: boolean;
}

function compare(key: string, base: unknown, local: unknown, remote: unknown, derived: boolean): Touched | null {
  const baseKey = stableKey(base);
  const localKey = stableKey(local);
  const remoteKey = stableKey(remote);
  if (localKey === baseKey || remoteKey === baseKey) return null;
  return { key, local, remote, derived, conflict: !derived && localKey !== remoteKey };
}

/**
 * The copy an earlier settlement made of a block deleted on this side, still
 * as the base holds it: the block then stands there, not deleted.
 */
function copyOf(doc: Y.Doc, blocks: Map<string, PmNodeJson>, baseBlocks: Map<string, PmNodeJson>, id: string, node: PmNodeJson) {
  if (blocks.has(id)) return null;
  const copy = recreationOf(contentOf(doc), id);
  if (!copy || baseBlocks.has(copy.id) || !sameJson(blocks.get(copy.id), node)) return null;
  return copy.id;
}

/**
 * The blocks a split of the block made on this side: created beside it since
 * the base and holding words it had there, while the block itself (`value`,
 * null when deleted) lost some. Empty when it was not split.
 */
function piecesOf(doc: Y.Doc, id: string, since: ReadonlyMap<number, number>, base: PmNodeJson, value: PmNodeJson | null): Set<string> {
  const text = nodeText(base);
  const pieces = new Set<string>();
  if (value && lettersKept(text, nodeText(value)) === letters(text)) return pieces;
  for (const [piece, node] of newNeighbours(contentOf(doc), id, since)) {
    if (lettersKept(text, nodeText(node)) > 0) pieces.add(piece);
  }
  return pieces;
}

/** The blocks created or changed since the base, on this side, where the text of a base block lives on. */
function holders(blocks: Map<string, PmNodeJson>, baseBlocks: Map<string, PmNodeJson>, base: PmNodeJson): [string, PmNodeJson][] {
  const text = nodeText(base);
  return [...blocks].filter(([id, node]) => {
    const before = baseBlocks.get(id);
    return (!before || !sameJson(before, node)) && holdsPartOf(nodeText(node), text);
  });
}

function livesOn(blocks: Map<string, PmNodeJson>, baseBlocks: Map<string, PmNodeJson>, base: PmNodeJson): boolean {
  return holders(blocks, baseBlocks, base).length > 0;
}

/** Whether every holder is a block created since the base: dropping it drops nothing that was there before. */
function ownBlocks(copies: [string, PmNodeJson][], baseBlocks: Map<string, PmNodeJson>): boolean {
  return copies.length > 0 && copies.every(([id]) => !baseBlocks.has(id));
}

/** Whether one side's copies also hold a paragraph of `later` that this side joined into them and the other side still has. */
function joinedInto(copies: [string, PmNodeJson][], blocks: Map<string, PmNodeJson>, otherBlocks: Map<string, PmNodeJson>, later: [string, PmNodeJson][]): boolean {
  return later.some(([other, node]) => !blocks.has(other) && otherBlocks.has(other) && copies.some(([, copy]) => holdsPartOf(nodeText(copy), nodeText(node))));
}

/**
 * Typing into a block the other side replaced as it stood before a split
 * made here, which it has not seen: its new block holds the text of a part
 * split off the block, while that part stands there as in the base. That
 * side's own settlement of the split carries the block's words into its new
 * block; this side's typing since goes there too, beside them, where the
 * block's text met the part's. Null when the block was not replaced so.
 */
function replacedBeforeSplit(
  base: Y.Doc,
  reshapedBlocks: Map<string, PmNodeJson>,
  typedBlocks: Map<string, PmNodeJson>,
  baseBlocks: Map<string, PmNodeJson>,
  carried: Map<string, Carried>,
  id: string,
  node: PmNodeJson,
  typed: PmNodeJson,
  merged: (() => Map<string, PmNodeJson>) | null,
): Carried[] | null {
  for (const [part, partNode] of newNeighbours(contentOf(base), id, new Map())) {
    if (!sameJson(reshapedBlocks.get(part), partNode)) continue;
    const copies = [...reshapedBlocks].filter(([copy, value]) => !baseBlocks.has(copy) && holdsPartOf(nodeText(value), nodeText(partNode)));
    if (copies.length === 0) continue;
    return carry(reshapedBlocks, typedBlocks, baseBlocks, new Set(), carried, id, joinedNode([node, partNode]), joinedNode([typed, partNode]), false, merged);
  }
  return null;
}

/**
 * Deletes the parts a split made, as the losing side of a settlement holds
 * them: only those holding nothing but the block's words in the base
 * (`base`), or every one when `base` is null (their typing is carried).
 */
function dropParts(touched: Touched[], pieces: ReadonlySet<string>, blocks: Map<string, PmNodeJson>, base: PmNodeJson | null): void {
  const text = base && nodeText(base);
  for (const piece of pieces) {
    const pieceText = nodeText(blocks.get(piece)!);
    if (text === null || lettersKept(text, pieceText) === letters(pieceText)) touched.push({ key: piece, local: null, remote: null, derived: false, conflict: false, combined: null });
  }
}

/**
 * The block's text with a part split off it, as one side holds that part,
 * in the place of the words of the block it holds: its typing then reads
 * as typing into the block.
 */
function inPlaceOf(block: PmNodeJson, part: PmNodeJson): PmNodeJson {
  const text = nodeText(block);
  const [from, to] = new Alignment(text, nodeText(part)).span() ?? [text.length, text.length];
  const runs = charMarks(part) ? (part.content ?? []) : [{ type: 'text', text: nodeText(part) }];
  const content = [{ type: 'text', text: text.slice(0, from) }, ...runs, { type: 'text', text: text.slice(to) }].filter((run) => run.text !== '');
  return content.length > 0 ? { type: 'paragraph', content } : { type: 'paragraph' };
}

/** One paragraph holding the texts of `nodes`, a space between two, with their marks when they hold only text runs. */
function joinedNode(nodes: readonly PmNodeJson[]): PmNodeJson {
  if (!nodes.every(charMarks)) return { type: 'paragraph', content: [{ type: 'text', text: nodes.map(nodeText).join(' ') }] };
  return { type: 'paragraph', content: nodes.flatMap((node, index) => [...(index > 0 ? [{ type: 'text', text: ' ' }] : []), ...(node.content ?? [])]) };
}

/** A block that takes in the typing of the other side, with its value on the side that reshaped and its value with that typing. */
interface Carried {
  id: string;
  reshaped: PmNodeJson;
  combined: PmNodeJson;
}

/**
 * Carries the other side's typing into the blocks of the reshaping side where
 * the typed-into text now lives: the block itself when it was split and the
 * typing stayed in it, or blocks created or changed since the base (the
 * heading that replaced it, the paragraph it was joined into, the part split
 * off). Blocks the typing side changed too are left alone, unless
 * `merged` gives the replicated merge they keep (online, where neither
 * side's value is written back over them): the typing goes into that. With
 * `intoCarried`, when that leaves none, the blocks this settlement already
 * carries text into are taken, or else a block the block was a copy of.
 * Each run of
 * typing goes beside the words around it (`placeHunks`). Null when no block
 * holds enough of the old text.
 */
function carry(
  reshapedBlocks: Map<string, PmNodeJson>,
  typedBlocks: Map<string, PmNodeJson>,
  baseBlocks: Map<string, PmNodeJson>,
  pieces: ReadonlySet<string>,
  carried: Map<string, Carried>,
  id: string,
  base: PmNodeJson,
  typed: PmNodeJson,
  intoCarried: boolean,
  merged: (() => Map<string, PmNodeJson>) | null,
): Carried[] | null {
  const baseText = nodeText(base);
  const hunks = hunksOf(baseText, nodeText(typed), charMarks(typed));
  if (hunks.length === 0) return null;
  const candidates: { id: string; value: PmNodeJson; reshaped: PmNodeJson; hunks: TextHunk[] }[] = [];
  for (const [candidate, node] of reshapedBlocks) {
    const before = baseBlocks.get(candidate);
    const changedHere = candidate === id || before === undefined || !sameJson(before, node);
    const untouchedThere = candidate === id || before === undefined || sameJson(typedBlocks.get(candidate), before);
    const both = changedHere && !untouchedThere ? merged?.().get(candidate) : undefined;
    if (!changedHere || (!untouchedThere && !both)) continue;
    const reshaped = carried.get(candidate)?.reshaped ?? both ?? node;
    const value = carried.get(candidate)?.combined ?? both ?? node;
    // A part of a split, the one split off or the one left, holds what it holds, however short.
    const part = pieces.has(candidate) || (candidate === id && pieces.size > 0);
    if (!(part ? lettersKept(baseText, nodeText(value)) > 0 : holdsPartOf(nodeText(value), baseText))) continue;
    candidates.push({ id: candidate, value, reshaped, hunks: [] });
  }
  // The other side replaced the blocks holding the text too (it was joined
  // into a paragraph the other side made a heading): it lives where this
  // settlement carries that paragraph's text.
  if (candidates.length === 0 && intoCarried) {
    for (const [candidate, { combined, reshaped }] of carried) if (holdsPartOf(nodeText(combined), baseText)) candidates.push({ id: candidate, value: combined, reshaped, hunks: [] });
  }
  // Deleted whole as the copy of another block, which stays as it was there
  // (a settlement dropping one of two headings made of one paragraph): the
  // typing goes into that block, as the typing side holds it.
  if (candidates.length === 0 && intoCarried && !reshapedBlocks.has(id) && pieces.size === 0) {
    for (const [candidate, before] of baseBlocks) {
      const value = typedBlocks.get(candidate);
      if (candidate !== id && value && sameJson(before, base) && sameJson(reshapedBlocks.get(candidate), before)) candidates.push({ id: candidate, value, reshaped: carried.get(candidate)?.reshaped ?? before, hunks: [] });
    }
  }
  if (candidates.length === 0) return null;
  for (const { piece, ...hunk } of placeHunks(baseText, candidates.map((candidate) => nodeText(candidate.value)), hunks)) candidates[piece]!.hunks.push(hunk);
  const results: Carried[] = [];
  for (const candidate of candidates) {
    if (candidate.hunks.length === 0) continue;
    let combined: PmNodeJson | null = candidate.value;
    // From the last run to the first: each leaves the offsets before it as
    // they were, and of two runs at one place the earlier ends up first.
    for (const hunk of [...candidate.hunks].reverse().sort((x, y) => y.at - x.at)) {
      combined = combined && applyHunk(combined, hunk);
    }
    if (!combined) return null;
    results.push({ id: candidate.id, reshaped: candidate.reshaped, combined });
  }
  return results;
}

function touchedText(
  base: Y.Doc,
  local: Y.Doc,
  remote: Y.Doc,
  strategy: ConflictStrategy,
  kept: 'local' | 'remote',
  reshapedOnly: boolean,
  mergedBlocks: () => Map<string, PmNodeJson>,
): Touched[] {
  const settling = strategy !== 'crdt';
  // Online under "lww", a block both sides wrote in keeps the replicated
  // merge: typing carried there goes into that. "manual" keeps such typing
  // in the conflict shown to the author instead.
  const merged = reshapedOnly && strategy === 'lww' ? mergedBlocks : null;
  const localBlocks = readBlocks(local);
  const remoteBlocks = readBlocks(remote);
  const baseBlocks = readBlocks(base);
  const since = Y.decodeStateVector(Y.encodeStateVector(base));
  const touched: Touched[] = [];
  const carried = new Map<string, Carried & { localReshaped: boolean }>();
  /** Writes the blocks that take in carried typing; a block already carried into stays on the side it was. */
  const noteCarried = (results: readonly Carried[], localReshaped: boolean) => {
    for (const result of results) {
      const before = carried.get(result.id);
      if (!before) touched.push({ key: result.id, local: null, remote: null, derived: false, conflict: false, carry: true });
      carried.set(result.id, before ? { ...before, combined: result.combined } : { ...result, localReshaped });
    }
  };
  /** Blocks of the base settled with an earlier one. */
  const settled = new Set<string>();
  for (const [index, [id, node]] of [...baseBlocks].entries()) {
    if (settled.has(id)) continue;
    const localValue: PmNodeJson | null = localBlocks.get(id) ?? null;
    const remoteValue: PmNodeJson | null = remoteBlocks.get(id) ?? null;
    // A paragraph deleted here but brought back by a settlement elsewhere
    // and edited on the other side: the edit goes to the copy, never to a
    // second copy.
    const localCopy = settling && remoteValue ? copyOf(local, localBlocks, baseBlocks, id, node) : null;
    const remoteCopy = settling && localValue ? copyOf(remote, remoteBlocks, baseBlocks, id, node) : null;
    const copy = localCopy ?? remoteCopy;
    if (copy) {
      const edited = localCopy ? remoteValue : localValue;
      if (stableKey(edited) !== stableKey(node)) touched.push({ key: copy, local: edited, remote: edited, derived: false, conflict: false });
      continue;
    }
    const found = compare(id, node, localValue, remoteValue, false);
    if (!found) continue;
    if (!settling) {
      touched.push(found);
      continue;
    }
    // A block reshaped on one side (replaced under another type, joined
    // into another, split) lives on in other blocks there: writing either
    // side's whole block back would repeat its text. The other side's typing
    // goes where the text now is, once.
    const localPieces = piecesOf(local, id, since, node, localValue);
    const remotePieces = piecesOf(remote, id, since, node, remoteValue);
    const localSplit = localValue !== null && localPieces.size > 0;
    const remoteSplit = remoteValue !== null && remotePieces.size > 0;
    const localReshaped = localValue === null || localSplit;
    const remoteReshaped = remoteValue === null || remoteSplit;
    if (reshapedOnly && !localReshaped && !remoteReshaped) continue;
    if (localSplit && remoteSplit) {
      // Each side moved the same words into blocks of its own: the kept
      // side's stay, the block as it left it; the other's parts go. A part
      // typed into since gives its typing to the kept side's blocks, beside
      // the words around it, or else stays (nothing typed is dropped here;
      // the losing side's block is in the conflict or the version kept).
      const [pieces, blocks, keptBlocks, keptPieces] = kept === 'local' ? [remotePieces, remoteBlocks, localBlocks, localPieces] : [localPieces, localBlocks, remoteBlocks, remotePieces];
      for (const piece of pieces) {
        const part = blocks.get(piece)!;
        if (lettersKept(nodeText(node), nodeText(part)) === letters(nodeText(part))) continue;
        const results = carry(keptBlocks, blocks, baseBlocks, keptPieces, carried, id, node, inPlaceOf(node, part), true, merged);
        if (!results) continue;
        noteCarried(results, kept === 'local');
        touched.push({ key: piece, local: null, remote: null, derived: false, conflict: false, combined: null });
      }
      dropParts(touched, pieces, blocks, node);
      // The block itself stays in conflict as the two sides left it, with the parts' typing it took in.
      const into = carried.get(id);
      touched.push(into ? { ...found, combined: into.combined, carry: true } : found);
      continue;
    }
    if (localValue === null && remoteValue === null) {
      // Moved on both sides (made a heading on both, or one's words carried
      // into another block by a settlement): a side whose copies are blocks
      // of its own gives them up, its typing in them carried into the other
      // side's copy; of two such sides, the kept one stays.
      const [localCopies, remoteCopies] = [holders(localBlocks, baseBlocks, node), holders(remoteBlocks, baseBlocks, node)];
      const [localOwn, remoteOwn] = [ownBlocks(localCopies, baseBlocks), ownBlocks(remoteCopies, baseBlocks)];
      if (localCopies.length > 0 && remoteCopies.length > 0 && (localOwn || remoteOwn)) {
        // Copies that also took in a later paragraph the other side kept stay:
        // that paragraph's settlement carries the other side's typing there.
        const later = [...baseBlocks].slice(index + 1);
        const [localJoined, remoteJoined] = [joinedInto(localCopies, localBlocks, remoteBlocks, later), joinedInto(remoteCopies, remoteBlocks, localBlocks, later)];
        const dropLocal = localJoined !== remoteJoined && (localJoined ? remoteOwn : localOwn) ? remoteJoined : localOwn && (!remoteOwn || kept === 'remote');
        const [copies, blocks, keptBlocks] = dropLocal ? [localCopies, localBlocks, remoteBlocks] : [remoteCopies, remoteBlocks, localBlocks];
        // Copies that also hold later paragraphs moved on both sides, and
        // all of their copies (joined into one on this side), are carried
        // once against all of them: the text of one is no typing into another.
        const copyIds = new Set(copies.map(([copy]) => copy));
        const group = [...baseBlocks].slice(index).filter(
          ([other, otherNode]) =>
            other === id ||
            (!localBlocks.has(other) && !remoteBlocks.has(other) && holders(blocks, baseBlocks, otherNode).every(([copy]) => copyIds.has(copy)) && copies.some(([, copy]) => holdsPartOf(nodeText(copy), nodeText(otherNode)))),
        );
        const moved = group.length === 1 ? node : joinedNode(group.map(([, other]) => other));
        const typed = joinedNode(copies.map(([, copy]) => copy));
        const pure = hunksOf(nodeText(moved), nodeText(typed)).length === 0;
        const results = pure ? [] : carry(keptBlocks, blocks, baseBlocks, new Set(), carried, id, moved, typed, false, merged);
        if (results) {
          for (const [other] of group) settled.add(other);
          noteCarried(results, !dropLocal);
          for (const [copy] of copies) touched.push({ key: copy, local: null, remote: null, derived: false, conflict: false, combined: null });
          continue;
        }
      }
    }
    const localMoved = localValue === null && remoteSplit && livesOn(localBlocks, baseBlocks, node);
    const remoteMoved = remoteValue === null && localSplit && livesOn(remoteBlocks, baseBlocks, node);
    if (localMoved || remoteMoved) {
      // Joined (or made a heading) on one side, split on the other: the
      // paragraph moved whole stays, and the split side's typing, in the
      // block and its parts, is carried there as typing into the paragraph.
      const [splitValue, pieces, blocks] = localMoved ? [remoteValue!, remotePieces, remoteBlocks] : [localValue!, localPieces, localBlocks];
      const parts = [...blocks].filter(([block]) => pieces.has(block)).map(([, part]) => part);
      const typed = joinedNode([splitValue, ...parts]);
      const [movedBlocks, movedPieces] = localMoved ? [localBlocks, localPieces] : [remoteBlocks, remotePieces];
      const results = carry(movedBlocks, blocks, baseBlocks, movedPieces, carried, id, node, typed, true, merged);
      noteCarried(results ?? [], localMoved);
      dropParts(touched, pieces, blocks, results ? null : node);
      if (results || strategy !== 'manual') continue;
      touched.push({ ...found, write: false });
      continue;
    }
    if (localReshaped !== remoteReshaped) {
      // Typing made where the base had already removed the words around it
      // is the typing device's to carry, against that removal: carried here
      // too, it would stand twice.
      const value = (localReshaped ? remoteValue : localValue)!;
      const typed = withoutTypingBeforeRemoved(localReshaped ? remote : local, base, id) ?? value;
      const [reshapedBlocks, typedBlocks] = localReshaped ? [localBlocks, remoteBlocks] : [remoteBlocks, localBlocks];
      const pieces = localReshaped ? localPieces : remotePieces;
      const onlyTheirs = typed !== value && hunksOf(nodeText(node), nodeText(typed)).length === 0;
      const replaced = () => ((localReshaped ? localValue : remoteValue) === null ? replacedBeforeSplit(base, reshapedBlocks, typedBlocks, baseBlocks, carried, id, node, typed, merged) : null);
      const results = onlyTheirs ? [] : (carry(reshapedBlocks, typedBlocks, baseBlocks, pieces, carried, id, node, typed, true, merged) ?? replaced());
      if (results) {
        noteCarried(results, localReshaped);
        // Typing into the part a split moved away also stays, in the
        // replicated merge, at the end of the part left: it goes from there.
        // Words the typing side removed that still stand there as they were
        // (the split side never saw them go) go too: written back, the part
        // left would bring them back beside a copy carried elsewhere.
        const reshapedLeft = localReshaped ? localValue : remoteValue;
        const left = reshapedLeft && (withoutRemoved(reshapedLeft, node, typed) ?? reshapedLeft);
        if (left && !carried.has(id)) touched.push({ key: id, local: left, remote: left, derived: false, conflict: false, combined: left, carry: true });
        continue;
      }
    }
    if (localSplit || remoteSplit) {
      // The replicated merge keeps every word of both, once; "manual" still
      // shows the author both versions.
      if (strategy === 'manual') touched.push({ ...found, write: false });
      continue;
    }
    // Online, joined into a block both sides wrote in: that block keeps the
    // replicated merge, so its words stand there, and bringing it back would
    // repeat them. "manual" keeps the typing in the conflict shown to the author.
    const movedAway = localValue === null ? livesOn(localBlocks, baseBlocks, node) : remoteValue === null && livesOn(remoteBlocks, baseBlocks, node);
    if (strategy === 'manual' && reshapedOnly && movedAway) {
      touched.push({ ...found, write: false });
      continue;
    }
    touched.push(found);
  }
  if (settling) touched.push(...movedTwice(baseBlocks, localBlocks, remoteBlocks, kept, touched));
  for (const block of touched) {
    const moved = carried.get(block.key);
    if (!moved || block.combined !== undefined) continue;
    const [mine, theirs] = moved.localReshaped ? [moved.reshaped, moved.combined] : [moved.combined, moved.reshaped];
    Object.assign(block, { local: mine, remote: theirs, combined: moved.combined, conflict: strategy === 'manual' && stableKey(mine) !== stableKey(theirs), carry: true });
  }
  return touched;
}

/**
 * `block` without the words of `base` that `typed` removed and that `block`
 * still holds where they were, each with the space before it (or else the
 * one after it).
 */
function withoutRemoved(block: PmNodeJson, base: PmNodeJson, typed: PmNodeJson): PmNodeJson | null {
  const removed = new Alignment(nodeText(base), nodeText(typed)).changes().removed;
  if (removed.length === 0) return block;
  const standing = new Alignment(nodeText(base), nodeText(block));
  let value: PmNodeJson | null = block;
  // From the last word to the first: each leaves the offsets before it as they were.
  for (const word of [...removed].reverse()) {
    const at = standing.kept(word.from);
    if (!value || at === null || standing.kept(word.from + word.text.length - 1) !== at + word.text.length - 1) continue;
    value = applyHunk(value, withSpace(nodeText(value), at, word.text.length));
  }
  return value;
}

/** Removing `length` characters at `from` of `text`, with the space before them, or else the one after them. */
function withSpace(text: string, from: number, length: number): TextHunk {
  if (/\s/u.test(text[from - 1] ?? '')) return { at: from - 1, removed: length + 1, inserted: '' };
  if (/\s/u.test(text[from + length] ?? '')) return { at: from, removed: length + 1, inserted: '' };
  return { at: from, removed: length, inserted: '' };
}

/**
 * Words moved on both sides: taken out of one place of a block on each side
 * and typed elsewhere on each (two settlements that carried the same typing
 * before either saw the other). The kept side's copy stays; the other side's
 * goes, from a block only that side changed, with a space beside it.
 */
function movedTwice(
  baseBlocks: Map<string, PmNodeJson>,
  localBlocks: Map<string, PmNodeJson>,
  remoteBlocks: Map<string, PmNodeJson>,
  kept: 'local' | 'remote',
  touched: readonly Touched[],
): Touched[] {
  const changes = (blocks: Map<string, PmNodeJson>) => {
    const removed = new Map<string, string>();
    const added: { id: string; text: string; from: number }[] = [];
    for (const [id, node] of baseBlocks) {
      const value = blocks.get(id);
      if (!value || sameJson(value, node)) continue;
      const found = new Alignment(nodeText(node), nodeText(value)).changes();
      for (const word of found.removed) removed.set(`${id}@${word.from}`, word.text);
      for (const word of found.added) added.push({ id, ...word });
    }
    return { removed, added };
  };
  const [mine, theirs] = [changes(localBlocks), changes(remoteBlocks)];
  const [keptSide, losing, losingBlocks, keptBlocks] = kept === 'local' ? [mine, theirs, remoteBlocks, localBlocks] : [theirs, mine, localBlocks, remoteBlocks];
  const written = new Set(touched.map((block) => block.key));
  const cuts = new Map<string, { from: number; length: number }[]>();
  for (const [place, word] of mine.removed) {
    if (theirs.removed.get(place) !== word || !keptSide.added.some((added) => added.text === word)) continue;
    const copies = losing.added.filter((added) => added.text === word);
    const copy = copies[0];
    // Only one copy, in a block the kept side left as it was: no guess.
    if (copies.length !== 1 || !copy || written.has(copy.id) || !sameJson(keptBlocks.get(copy.id), baseBlocks.get(copy.id))) continue;
    cuts.set(copy.id, [...(cuts.get(copy.id) ?? []), { from: copy.from, length: word.length }]);
  }
  const out: Touched[] = [];
  for (const [id, words] of cuts) {
    let value: PmNodeJson | null = losingBlocks.get(id)!;
    // From the last word to the first: each leaves the offsets before it as they were.
    for (const { from, length } of words.sort((x, y) => y.from - x.from)) {
      if (!value) break;
      const text = nodeText(value);
      // With the space before it, or else the one after it.
      value = applyHunk(value, withSpace(text, from, length));
    }
    if (value) out.push({ key: id, local: value, remote: value, derived: false, conflict: false, combined: value });
  }
  return out;
}

/** An own member only: field names are replicated data and may name inherited ones. */
function own(object: Fields | undefined, key: string): unknown {
  return object && Object.hasOwn(object, key) ? object[key] : undefined;
}

function union(...objects: (Fields | undefined)[]): Set<string> {
  const keys = new Set<string>();
  for (const object of objects) for (const key of Object.keys(object ?? {})) keys.add(key);
  return keys;
}

function touchedStructure(base: Y.Doc, local: Y.Doc, remote: Y.Doc): Touched[] {
  const [b, l, r] = [readStructure(base), readStructure(local), readStructure(remote)];
  const touched: Touched[] = [];
  const push = (found: Touched | null) => found && touched.push(found);
  for (const field of union(b.meta, l.meta, r.meta)) {
    push(compare(`meta:${field}`, own(b.meta, field), own(l.meta, field), own(r.meta, field), DERIVED_FIELDS.has(field)));
  }
  const ids = new Set([...b.nodes.keys(), ...l.nodes.keys(), ...r.nodes.keys()]);
  for (const id of ids) {
    const [baseNode, localNode, remoteNode] = [b.nodes.get(id), l.nodes.get(id), r.nodes.get(id)];
    if (localNode && remoteNode) {
      for (const field of union(baseNode, localNode, remoteNode)) {
        const values = [own(baseNode, field), own(localNode, field), own(remoteNode, field)] as const;
        push(compare(`node:${id}:${field}`, ...values, DERIVED_FIELDS.has(field)));
      }
    } else {
      // A node deleted on one side is settled whole, never field by field.
      push(compare(`node:${id}`, baseNode, localNode, remoteNode, false));
    }
  }
  return touched.sort((x, y) => (x.key < y.key ? -1 : x.key > y.key ? 1 : 0));
}

// ---- Settling ----

function scratch(...updates: readonly Uint8Array[]): Y.Doc {
  const doc = new Y.Doc({ gc: false });
  for (const update of updates) Y.applyUpdate(doc, update);
  return doc;
}

/** 32-bit FNV-1a over byte chunks, each followed by the separator 0xff. */
function correctionClient(chunks: readonly Uint8Array[]): number {
  let hash = 0x811c9dc5;
  const mix = (byte: number) => {
    hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  };
  for (const chunk of chunks) {
    for (const byte of chunk) mix(byte);
    mix(0xff);
  }
  return hash >>> 0;
}

/** The replicas whose changes a side adds to the base, in increasing order. */
function newClients(base: Y.Doc, side: Y.Doc): number[] {
  const known = Y.decodeStateVector(Y.encodeStateVector(base));
  return [...Y.decodeStateVector(Y.encodeStateVector(side))].filter(([client, clock]) => clock > (known.get(client) ?? 0)).map(([client]) => client).sort((x, y) => x - y);
}

/** Negative when the local side is merged first: the same answer, mirrored, on the other device. */
function sideOrder(base: Y.Doc, local: Y.Doc, remote: Y.Doc): number {
  const [l, r] = [newClients(base, local), newClients(base, remote)];
  for (let i = 0; i < Math.min(l.length, r.length); i++) if (l[i] !== r[i]) return l[i]! - r[i]!;
  if (l.length !== r.length) return l.length - r.length;
  // The same replicas on both sides: the side holding more goes first.
  const [lb, rb] = [Y.encodeStateAsUpdate(local), Y.encodeStateAsUpdate(remote)];
  if (lb.byteLength !== rb.byteLength) return rb.byteLength - lb.byteLength;
  for (let i = 0; i < lb.byteLength; i++) if (lb[i] !== rb[i]) return lb[i]! - rb[i]!;
  return 0;
}

function targetOf(block: Touched, kept: 'local' | 'remote'): unknown {
  if (block.combined !== undefined) return block.combined;
  if (block.key.endsWith(':updatedAt') && typeof block.local === 'number' && typeof block.remote === 'number') {
    return Math.max(block.local, block.remote);
  }
  return kept === 'local' ? block.local : block.remote;
}

function contentFor(kind: DivergenceKind, value: unknown): BlockContent {
  if (kind === 'structure') return value === undefined ? { kind: 'field' } : { kind: 'field', value };
  const node = isPmNodeJson(value) ? (value as PmNodeJson) : null;
  return { kind: 'text', node, text: node ? nodeText(node) : '' };
}

export function resolveDivergence(input: DivergenceInput): DivergenceResult {
  const docs: Y.Doc[] = [];
  const open = (...updates: Uint8Array[]) => {
    const doc = scratch(...updates);
    docs.push(doc);
    return doc;
  };
  try {
    const base = open(input.base);
    const local = open(input.base, ...input.localUpdates);
    const remote = open(input.base, ...input.remoteUpdates);
    // Stamps end with their device's id, so two devices never tie; equal
    // stamps keep the remote side, and an absent remote stamp loses.
    const kept = input.localHlc > input.remoteHlc ? 'local' : 'remote';
    // Applying formatting and deletions cleans up formatting left around
    // nothing, and what that cleanup deletes depends on the order the sides
    // arrive in: both devices merge them in the same order.
    let mergedDoc: Y.Doc | null = null;
    const mergedState = () => {
      if (mergedDoc) return mergedDoc;
      const [first, second] = sideOrder(base, local, remote) <= 0 ? [input.localUpdates, input.remoteUpdates] : [input.remoteUpdates, input.localUpdates];
      return (mergedDoc = open(input.base, ...first, ...second));
    };
    let mergedText: Map<string, PmNodeJson> | null = null;
    const mergedBlocks = () => (mergedText ??= readBlocks(mergedState()));
    const touched = input.kind === 'text' ? touchedText(base, local, remote, input.strategy, kept, input.reshapedOnly === true, mergedBlocks) : touchedStructure(base, local, remote);
    const touchedBlocks = touched.filter((block) => !block.derived).length;
    const settled: DivergenceResult = { correction: null, conflicts: [], beforeMerge: null, kept: null, touchedBlocks };
    if (input.strategy === 'crdt' || touched.length === 0) return settled;

    const merged = mergedState();
    const suggesting = input.suggestionsOnly === true;
    const targets = touched.filter((block) => block.write !== false && (!suggesting || block.carry)).map((block) => ({ block, value: targetOf(block, kept) }));

    // The strategy is left out: two devices that settle one divergence under
    // different strategies still write the same values under the same ids.
    const encoder = new TextEncoder();
    merged.clientID = correctionClient([
      encoder.encode(input.kind),
      Y.encodeSnapshot(Y.snapshot(merged)),
      ...targets.map(({ block, value }) => encoder.encode(`${block.key}=${stableKey(value)}`)),
    ]);

    let correction: Uint8Array | null = null;
    const capture = (update: Uint8Array) => {
      correction = update;
    };
    const blockIds = new Map<string, string>();
    const untracked = suggesting ? untrackedPlainText(merged) : null;
    merged.on('update', capture);
    merged.transact(() => {
      for (const { block, value } of targets) {
        if (input.kind === 'text') blockIds.set(block.key, setBlock(contentOf(merged), block.key, (value ?? null) as PmNodeJson | null));
        else writeStructureBlock(merged, block.key, value);
      }
    });
    merged.off('update', capture);

    if (suggesting) return untrackedPlainText(merged) === untracked ? { ...settled, correction } : settled;
    const result: DivergenceResult = { ...settled, correction };
    const conflicting = touched.filter((block) => block.conflict);
    if (conflicting.length === 0) return result;

    if (input.strategy === 'lww') {
      const losing = kept === 'local' ? 'remote' : 'local';
      const losingDoc = losing === 'local' ? local : remote;
      return {
        ...result,
        kept,
        beforeMerge: {
          snapshot: Y.encodeStateAsUpdate(losingDoc),
          words: input.kind === 'text' ? countWords(plainText(losingDoc)) : 0,
          side: losing,
        },
      };
    }
    return {
      ...result,
      conflicts: conflicting.map((block) => ({
        id: input.newId(),
        projectId: input.projectId,
        docName: input.docName,
        block: blockIds.get(block.key) ?? block.key,
        local: contentFor(input.kind, block.local),
        remote: contentFor(input.kind, block.remote),
        remoteDeviceName: input.remoteDeviceName,
        status: 'open',
        resolution: null,
        createdAt: input.now,
        resolvedAt: null,
      })),
    };
  } finally {
    for (const doc of docs) doc.destroy();
  }
}

function validContent(content: unknown): content is BlockContent {
  if (!isPlainObject(content)) return false;
  if (content.kind === 'field') return !('value' in content) || content.value === undefined || isSafeJson(content.value);
  if (content.kind === 'text') return typeof content.text === 'string' && (content.node === null || isPmNodeJson(content.node));
  return false;
}

/** Writes the author's choice on an open conflict, in one transaction with `origin`. */
export function applyConflictChoice(doc: Y.Doc, conflict: StoredConflict, choice: ConflictChoice, origin: unknown): void {
  let content: unknown;
  if (choice === 'local') content = conflict.local;
  else if (choice === 'remote') content = conflict.remote;
  else if (isPlainObject(choice)) content = choice.merged;
  if (!validContent(content) || typeof conflict.block !== 'string') fail('invalid_conflict');
  const chosen = content;
  doc.transact(() => {
    if (chosen.kind === 'text') setBlock(contentOf(doc), conflict.block, chosen.node);
    else writeStructureBlock(doc, conflict.block, chosen.value);
  }, origin);
}
