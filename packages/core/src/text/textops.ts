import { fail as failWith } from '../shared/errors';
// Moving or copying the top-level blocks of one text document into another,
// as new changes that keep every formatting, and carrying the comment
// anchors of the moved text along.
import * as Y from 'yjs';
import type { RelocatedAnchors } from '../comments';
import { base64ToBytes, bytesToBase64 } from '../shared/base64';

export type { RelocatedAnchors } from '../comments';

export type TextOpErrorCode = 'invalid_block' | 'same_doc';

const fail: (code: TextOpErrorCode) => never = failWith;

const FRAGMENT = 'content';

type Copiable = Y.XmlElement | Y.XmlText;

function isCopiable(node: unknown): node is Copiable {
  return node instanceof Y.XmlElement || node instanceof Y.XmlText;
}

function copiableChildren(parent: Y.XmlFragment | Y.XmlElement): Copiable[] {
  return parent.toArray().filter(isCopiable);
}

/** A new element or text with the same name, attributes, content and formatting; hooks are dropped. */
function deepCopy(node: Copiable): Copiable {
  if (node instanceof Y.XmlText) {
    const copy = new Y.XmlText();
    const delta = node.toDelta().map((op: { insert: unknown; attributes?: object }) => {
      const insert = isCopiable(op.insert) ? deepCopy(op.insert) : op.insert;
      return op.attributes ? { insert, attributes: { ...op.attributes } } : { insert };
    });
    // Unsanitised: a final line break is content, not an artefact.
    copy.applyDelta(delta, { sanitize: false });
    return copy;
  }
  const copy = new Y.XmlElement(node.nodeName);
  for (const [key, value] of Object.entries(node.getAttributes())) copy.setAttribute(key, value as string);
  copy.insert(0, copiableChildren(node).map(deepCopy));
  return copy;
}

function encodeAnchor(type: Y.AbstractType<any>, index: number, assoc: number): string {
  return bytesToBase64(Y.encodeRelativePosition(Y.createRelativePositionFromTypeIndex(type, index, assoc)));
}

interface Located {
  anchor: string;
  /** Indices among copiable children from the fragment down to the anchor's type. */
  path: number[];
  index: number;
  assoc: number;
}

/** Resolves each distinct anchor in the source; the unreadable and the unreachable are left out. */
function locate(doc: Y.Doc, anchors: readonly string[]): Located[] {
  const fragment = doc.getXmlFragment(FRAGMENT);
  const out: Located[] = [];
  for (const anchor of new Set(anchors)) {
    let absolute: Y.AbsolutePosition | null;
    try {
      absolute = Y.createAbsolutePositionFromRelativePosition(Y.decodeRelativePosition(base64ToBytes(anchor)), doc);
    } catch {
      // An anchor that no longer decodes points nowhere; the others still count.
      continue;
    }
    if (!absolute) continue;
    const path: number[] = [];
    let type: Y.AbstractType<any> = absolute.type;
    let reached = true;
    while (type !== fragment) {
      const parent = type._item?.parent;
      const inElement = parent instanceof Y.XmlElement || parent === fragment;
      if (!isCopiable(type) || !inElement || type._item?.deleted) {
        reached = false;
        break;
      }
      const at = copiableChildren(parent as Y.XmlElement | Y.XmlFragment).indexOf(type);
      if (at < 0) {
        reached = false;
        break;
      }
      path.unshift(at);
      type = parent as Y.AbstractType<any>;
    }
    if (reached) out.push({ anchor, path, index: absolute.index, assoc: absolute.assoc });
  }
  return out;
}

/** The equivalent positions in the target of the anchors that moved with blocks `fromBlock` onward. */
function relocate(located: readonly Located[], target: Y.XmlFragment, offset: number, fromBlock: number): Map<string, string> {
  const relocated = new Map<string, string>();
  for (const { anchor, path, index, assoc } of located) {
    if (path.length === 0) {
      // Between blocks: an anchor at the cut that sticks to the block before it stays.
      const moves = index > fromBlock || (index === fromBlock && (fromBlock === 0 || assoc >= 0));
      if (moves) relocated.set(anchor, encodeAnchor(target, offset + index - fromBlock, assoc));
      continue;
    }
    if (path[0]! < fromBlock) continue;
    let type: Copiable | undefined = copiableChildren(target)[offset + path[0]! - fromBlock];
    for (const step of path.slice(1)) {
      type = type instanceof Y.XmlElement ? copiableChildren(type)[step] : undefined;
    }
    if (type) relocated.set(anchor, encodeAnchor(type, index, assoc));
  }
  return relocated;
}

/**
 * Moves the blocks of `source` from `fromBlock` to the end of `target`.
 * Answers the anchors found in the moved blocks with their new equivalents;
 * those in the blocks that stay remain valid in the source.
 */
export function splitTextDoc(
  source: Y.Doc,
  fromBlock: number,
  target: Y.Doc,
  origin: unknown,
  anchors: readonly string[] = [],
): RelocatedAnchors {
  if (!Number.isInteger(fromBlock) || fromBlock < 0) fail('invalid_block');
  if (source === target) fail('same_doc');
  const fragment = source.getXmlFragment(FRAGMENT);
  if (fromBlock >= fragment.length) return new Map();
  const located = locate(source, anchors);
  const copies = fragment.toArray().slice(fromBlock).filter(isCopiable).map(deepCopy);
  const into = target.getXmlFragment(FRAGMENT);
  let relocated = new Map<string, string>();
  target.transact(() => {
    const offset = copiableChildren(into).length;
    into.insert(into.length, copies);
    relocated = relocate(located, into, offset, fromBlock);
  }, origin);
  source.transact(() => fragment.delete(fromBlock, fragment.length - fromBlock), origin);
  return relocated;
}

/**
 * Appends a copy of every block of `source` to `target`, after a scene break
 * when asked and the target is not empty. The source is left unchanged.
 */
export function appendTextDoc(
  target: Y.Doc,
  source: Y.Doc,
  origin: unknown,
  separator = false,
  anchors: readonly string[] = [],
): RelocatedAnchors {
  if (source === target) fail('same_doc');
  const copies = copiableChildren(source.getXmlFragment(FRAGMENT)).map(deepCopy);
  if (copies.length === 0) return new Map();
  const located = locate(source, anchors);
  const into = target.getXmlFragment(FRAGMENT);
  let relocated = new Map<string, string>();
  target.transact(() => {
    const blocks: Copiable[] = separator && into.length > 0 ? [new Y.XmlElement('sceneBreak'), ...copies] : copies;
    const offset = copiableChildren(into).length + blocks.length - copies.length;
    into.insert(into.length, blocks);
    relocated = relocate(located, into, offset, 0);
  }, origin);
  return relocated;
}

/** An anchor at the very end of the text, sticking to what comes before it. */
export function endAnchor(doc: Y.Doc): string {
  const fragment = doc.getXmlFragment(FRAGMENT);
  return encodeAnchor(fragment, fragment.length, -1);
}

/** The entities mentioned in the text, in order of first appearance. */
export function mentionedEntities(doc: Y.Doc): string[] {
  const found = new Set<string>();
  const visit = (node: unknown) => {
    if (node instanceof Y.XmlElement) {
      if (node.nodeName === 'entityMention') {
        const id = node.getAttribute('entityId');
        if (typeof id === 'string' && id !== '') found.add(id);
      }
      node.toArray().forEach(visit);
    } else if (node instanceof Y.XmlText) {
      // Inline elements may also be embedded in a text.
      for (const op of node.toDelta() as Array<{ insert: unknown }>) visit(op.insert);
    }
  };
  doc.getXmlFragment(FRAGMENT).toArray().forEach(visit);
  return [...found];
}
