// The text of stored states and open documents, and restoring a version as
// a new change that keeps the history and synchronises like any edit.
import * as Y from 'yjs';
import {
  blockId,
  blockToJson,
  contentOf,
  nodeFromJson,
  plainText,
  readBlocks,
  rewriteElement,
  visiblePlainText,
} from './blocks';
import { sameJson } from './json';
import type { PmNodeJson } from './types';

function withScratch<T>(state: Uint8Array, read: (doc: Y.Doc) => T): T {
  const doc = new Y.Doc();
  try {
    Y.applyUpdate(doc, state);
    return read(doc);
  } finally {
    doc.destroy();
  }
}

/** The plain text of a stored text document, tracked deletions kept. */
export function docPlainText(state: Uint8Array): string {
  return withScratch(state, plainText);
}

/** The plain text of an open text document without tracked deletions. */
export function visibleText(doc: Y.Doc): string {
  return visiblePlainText(doc);
}

/** The plain text of a stored text document without tracked deletions. */
export function docVisibleText(state: Uint8Array): string {
  return withScratch(state, visiblePlainText);
}

/** Indices (into `positions`) of a longest subsequence whose values strictly increase. */
function longestIncreasing(positions: readonly number[]): Set<number> {
  const ends: number[] = [];
  const links: number[] = [];
  positions.forEach((position, i) => {
    let low = 0;
    let high = ends.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (positions[ends[mid]!]! < position) low = mid + 1;
      else high = mid;
    }
    links[i] = low > 0 ? ends[low - 1]! : -1;
    ends[low] = i;
  });
  const kept = new Set<number>();
  for (let i = ends.at(-1) ?? -1; i >= 0; i = links[i]!) kept.add(i);
  return kept;
}

/** Makes the fragment hold `wanted` in order, keeping and writing as little as it can. */
function replaceContent(fragment: Y.XmlFragment, wanted: readonly [string, PmNodeJson][]): void {
  const wantedAt = new Map(wanted.map(([id], position) => [id, position]));
  const children = fragment.toArray();
  const candidates: number[] = [];
  const positions: number[] = [];
  children.forEach((child, index) => {
    const id = child instanceof Y.XmlElement || child instanceof Y.XmlText ? blockId(child) : null;
    const position = id === null ? undefined : wantedAt.get(id);
    if (position !== undefined) {
      candidates.push(index);
      positions.push(position);
    }
  });
  const keptIds = new Set<string>();
  const keptChildren = new Set<number>();
  for (const i of longestIncreasing(positions)) {
    keptChildren.add(candidates[i]!);
    keptIds.add(wanted[positions[i]!]![0]);
  }
  for (let index = children.length - 1; index >= 0; index--) {
    if (!keptChildren.has(index)) fragment.delete(index, 1);
  }
  wanted.forEach(([id, node], position) => {
    if (!keptIds.has(id)) {
      fragment.insert(position, [nodeFromJson(node)]);
      return;
    }
    const child = fragment.get(position) as Y.XmlElement | Y.XmlText;
    if (sameJson(blockToJson(child), node)) return;
    if (child instanceof Y.XmlElement && child.nodeName === node.type) {
      rewriteElement(child, node);
    } else {
      const replacement = nodeFromJson(node);
      fragment.delete(position, 1);
      fragment.insert(position, [replacement]);
    }
  });
}

/** Makes the document's text equal to a version's, in one transaction with `origin`. */
export function restoreSnapshot(doc: Y.Doc, snapshot: Uint8Array, origin: unknown): void {
  const wanted = withScratch(snapshot, (version) => [...readBlocks(version)]);
  doc.transact(() => replaceContent(contentOf(doc), wanted), origin);
}
