// The rich text of a text document, block by block, without the editor's
// schema: ids that are the same on every device, a schema-free JSON form of
// each block, and the one way to make a block equal to such a node. Keys and
// attributes are read and written in sorted order, so the same content gives
// the same JSON and the same replicated operations everywhere.
import * as Y from 'yjs';
import { fail } from '../shared/errors';
import { MAX_EDITS, editScript, tokenize, type Step } from './diff';
import { TEXT_BLOCK, canonical, isPmNodeJson, sameJson, stableKey } from './json';
import type { PmNodeJson } from './types';

/** The XML fragment in which a text document holds its text. */
export const CONTENT_FIELD = 'content';

type Mark = NonNullable<PmNodeJson['marks']>[number];
type Block = Y.XmlElement | Y.XmlText;

// Maps, not objects: a node type such as "constructor" must find nothing.
const LEAF_TEXT: ReadonlyMap<string, string> = new Map([
  ['sceneBreak', '\u2042'],
  ['footnote', ''],
  ['hardBreak', '\n'],
]);
const INLINE_TYPES: ReadonlySet<string> = new Set(['text', 'footnote', 'hardBreak', 'entityMention']);
const BLOCK_SEPARATOR = '\n\n';
const DELETION_MARK = 'deletion';
const INSERTION_MARK = 'insertion';

export function contentOf(doc: Y.Doc): Y.XmlFragment {
  return doc.getXmlFragment(CONTENT_FIELD);
}

function isBlock(value: unknown): value is Block {
  return value instanceof Y.XmlElement || value instanceof Y.XmlText;
}

function idOf(item: Y.Item): string {
  return `${item.id.client}:${item.id.clock}`;
}

/** The id of an integrated block: its item's client and clock. */
export function blockId(block: Block): string | null {
  return block._item ? idOf(block._item) : null;
}

function isSet(value: unknown): boolean {
  return value !== null && value !== undefined;
}

function isNonEmptyObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && Object.keys(value).length > 0;
}

function textRuns(text: Y.XmlText): PmNodeJson[] {
  const runs: PmNodeJson[] = [];
  for (const op of text.toDelta() as { insert: unknown; attributes?: Record<string, unknown> }[]) {
    if (typeof op.insert !== 'string' || op.insert.length === 0) continue;
    const node: PmNodeJson = { type: 'text', text: op.insert };
    const attributes = op.attributes ?? {};
    const marks: Mark[] = [];
    for (const key of Object.keys(attributes).sort()) {
      const value = attributes[key];
      if (!isSet(value)) continue;
      // An overlapping mark is stored under its type, "--" and a suffix.
      const mark: Mark = { type: key.split('--')[0]! };
      if (isNonEmptyObject(value)) mark.attrs = canonical(value);
      marks.push(mark);
    }
    if (marks.length > 0) node.marks = marks;
    runs.push(node);
  }
  return runs;
}

function childrenJson(parent: Y.XmlElement): PmNodeJson[] {
  const out: PmNodeJson[] = [];
  for (const child of parent.toArray()) {
    if (child instanceof Y.XmlElement) out.push(elementJson(child));
    else if (child instanceof Y.XmlText) out.push(...textRuns(child));
  }
  return out;
}

function elementJson(element: Y.XmlElement): PmNodeJson {
  const node: PmNodeJson = { type: element.nodeName };
  const attributes = element.getAttributes() as Record<string, unknown>;
  // Prototype-free: a replicated key is copied as it is, and canonical then
  // refuses the forbidden ones instead of letting them reach a prototype.
  const attrs: Record<string, unknown> = Object.create(null);
  for (const key of Object.keys(attributes).sort()) {
    if (isSet(attributes[key])) attrs[key] = attributes[key];
  }
  if (Object.keys(attrs).length > 0) node.attrs = canonical(attrs);
  const content = childrenJson(element);
  if (content.length > 0) node.content = content;
  return node;
}

/** The JSON of one block; a bare top-level text is a "#text" node. */
export function blockToJson(block: Block): PmNodeJson {
  if (block instanceof Y.XmlElement) return elementJson(block);
  const node: PmNodeJson = { type: TEXT_BLOCK };
  const content = textRuns(block);
  if (content.length > 0) node.content = content;
  return node;
}

/** Live blocks in document order, by id. */
export function readBlocks(doc: Y.Doc): Map<string, PmNodeJson> {
  const blocks = new Map<string, PmNodeJson>();
  for (const child of contentOf(doc).toArray()) {
    if (isBlock(child) && child._item) blocks.set(idOf(child._item), blockToJson(child));
  }
  return blocks;
}

function textFrom(nodes: readonly PmNodeJson[]): Y.XmlText {
  const text = new Y.XmlText();
  const delta: { insert: string; attributes: Record<string, unknown> }[] = [];
  for (const node of nodes) {
    if (typeof node.text !== 'string' || node.text.length === 0) continue;
    const attributes: Record<string, unknown> = {};
    // Two marks of one type share one attribute: the last one stays.
    for (const mark of node.marks ?? []) attributes[mark.type] = mark.attrs ?? {};
    delta.push({ insert: node.text, attributes });
  }
  if (delta.length > 0) text.applyDelta(delta);
  return text;
}

function childrenFrom(content: readonly PmNodeJson[]): Block[] {
  const out: Block[] = [];
  let run: PmNodeJson[] = [];
  const flush = () => {
    if (run.length > 0) out.push(textFrom(run));
    run = [];
  };
  for (const node of content) {
    if (node.type === 'text') {
      run.push(node);
    } else {
      flush();
      out.push(build(node));
    }
  }
  flush();
  return out;
}

function build(node: PmNodeJson): Block {
  if (node.type === TEXT_BLOCK) return textFrom(node.content ?? []);
  const element = new Y.XmlElement(node.type);
  const attrs = node.attrs ?? {};
  for (const key of Object.keys(attrs).sort()) {
    const value = attrs[key];
    if (isSet(value)) element.setAttribute(key, canonical(value) as string);
  }
  const children = childrenFrom(node.content ?? []);
  if (children.length > 0) element.insert(0, children);
  return element;
}

/** A new block, not yet in any document; throws "invalid_conflict" for a node outside the limits. */
export function nodeFromJson(node: PmNodeJson): Block {
  if (!isPmNodeJson(node)) fail('invalid_conflict');
  return build(node);
}

/** One character of a text (an embed counts as one), with its formatting. */
interface Char {
  code: number;
  attrs: Record<string, unknown>;
}

function currentChars(text: Y.XmlText): Char[] {
  const chars: Char[] = [];
  for (const op of text.toDelta() as { insert: unknown; attributes?: Record<string, unknown> }[]) {
    const attrs = op.attributes ?? {};
    // An embed never equals a wanted character: when the text changes, it goes.
    if (typeof op.insert !== 'string') chars.push({ code: -1, attrs });
    else for (let i = 0; i < op.insert.length; i++) chars.push({ code: op.insert.charCodeAt(i), attrs });
  }
  return chars;
}

function markAttributes(node: PmNodeJson): Record<string, unknown> {
  const attributes: Record<string, unknown> = {};
  // Two marks of one type share one attribute: the last one stays.
  for (const mark of node.marks ?? []) attributes[mark.type] = mark.attrs ?? {};
  return attributes;
}

/** The formatting as the JSON reads it: an overlapping mark's suffix cut, null values left out. */
function formatKey(attrs: Record<string, unknown>): string {
  const read: Record<string, unknown> = {};
  for (const key of Object.keys(attrs).sort()) if (isSet(attrs[key])) read[key.split('--')[0]!] = attrs[key];
  return stableKey(read);
}

/** The change that gives a character `wanted` formatting: wanted values set, every other attribute removed. */
function formatPatch(current: Record<string, unknown>, wanted: Record<string, unknown>): Record<string, unknown> {
  const patch: Record<string, unknown> = {};
  for (const key of Object.keys(current).sort()) if (!(key in wanted)) patch[key] = null;
  for (const key of Object.keys(wanted).sort()) patch[key] = wanted[key];
  return patch;
}

/** Steps over characters from steps over words: a word is kept, removed or added whole. */
function charSteps(current: readonly Char[], wanted: readonly Char[]): Step[] {
  const textOf = (chars: readonly Char[]) => chars.map((char) => (char.code < 0 ? '\uFFFC' : String.fromCharCode(char.code))).join('');
  const [wordsA, wordsB] = [tokenize(textOf(current)), tokenize(textOf(wanted))];
  const numbers = new Map<string, number>();
  let unique = -1;
  // An embed never equals a wanted character: the word that holds it differs from every other.
  const number = (word: string) => {
    if (word.includes('\uFFFC')) return unique--;
    let value = numbers.get(word);
    if (value === undefined) numbers.set(word, (value = numbers.size));
    return value;
  };
  const a = Int32Array.from(wordsA, number);
  const b = Int32Array.from(wordsB, number);
  let prefix = 0;
  while (prefix < a.length && prefix < b.length && a[prefix] === b[prefix]) prefix++;
  let suffix = 0;
  while (suffix < a.length - prefix && suffix < b.length - prefix && a[a.length - 1 - suffix] === b[b.length - 1 - suffix]) suffix++;
  const midA = a.subarray(prefix, a.length - suffix);
  const midB = b.subarray(prefix, b.length - suffix);
  const middle = midA.length > 0 && midB.length > 0 ? editScript(midA, midB, MAX_EDITS) : null;
  const words: Step[] = [
    ...Array<Step>(prefix).fill('same'),
    ...(middle ?? [...Array<Step>(midA.length).fill('del'), ...Array<Step>(midB.length).fill('add')]),
    ...Array<Step>(suffix).fill('same'),
  ];
  const steps: Step[] = [];
  let i = 0;
  let j = 0;
  let removed = '';
  let added = '';
  // A changed run keeps the letters it starts and ends with on both sides:
  // "w0w6" becoming "w0" removes "w6" only, so that a rewrite made at the
  // same time elsewhere never finds the letters it kept removed and typed again.
  const flush = () => {
    let head = 0;
    while (head < removed.length && head < added.length && removed[head] === added[head] && removed.charCodeAt(head) !== 0xfffc) head++;
    let tail = 0;
    while (tail < removed.length - head && tail < added.length - head && removed.at(-1 - tail) === added.at(-1 - tail) && removed.charCodeAt(removed.length - 1 - tail) !== 0xfffc) tail++;
    for (let k = 0; k < head; k++) steps.push('same');
    for (let k = head; k < removed.length - tail; k++) steps.push('del');
    for (let k = head; k < added.length - tail; k++) steps.push('add');
    for (let k = 0; k < tail; k++) steps.push('same');
    removed = '';
    added = '';
  };
  for (const step of words) {
    if (step === 'same') {
      flush();
      for (let k = 0; k < wordsA[i]!.length; k++) steps.push('same');
    } else if (step === 'del') removed += wordsA[i]!;
    else added += wordsB[j]!;
    if (step !== 'add') i++;
    if (step !== 'del') j++;
  }
  flush();
  return steps;
}

type TextOp =
  | { type: 'format'; at: number; length: number; patch: Record<string, unknown>; key: string }
  | { type: 'delete'; at: number; length: number }
  | { type: 'insert'; at: number; text: string; attrs: Record<string, unknown>; key: string };

/**
 * Makes a text equal to the runs by changing only the words that differ:
 * what another device types into it meanwhile is never inside a deleted
 * range, so it survives the rewrite, and no word is rebuilt from pieces of
 * others.
 */
function rewriteText(text: Y.XmlText, runs: readonly PmNodeJson[]): void {
  const current = currentChars(text);
  const wanted: Char[] = [];
  for (const run of runs) {
    if (typeof run.text !== 'string') continue;
    const attrs = markAttributes(run);
    for (let i = 0; i < run.text.length; i++) wanted.push({ code: run.text.charCodeAt(i), attrs });
  }
  // Positions in the text as it was; runs of one kind are joined.
  const ops: TextOp[] = [];
  let i = 0;
  let j = 0;
  for (const step of charSteps(current, wanted)) {
    const last = ops.at(-1);
    if (step === 'same') {
      const from = current[i]!.attrs;
      const to = wanted[j]!.attrs;
      if (formatKey(from) !== formatKey(to)) {
        const patch = formatPatch(from, to);
        const key = stableKey(patch);
        if (last?.type === 'format' && last.key === key && last.at + last.length === i) last.length++;
        else ops.push({ type: 'format', at: i, length: 1, patch, key });
      }
      i++;
      j++;
    } else if (step === 'del') {
      if (last?.type === 'delete' && last.at + last.length === i) last.length++;
      else ops.push({ type: 'delete', at: i, length: 1 });
      i++;
    } else {
      const char = String.fromCharCode(wanted[j]!.code);
      const key = formatKey(wanted[j]!.attrs);
      if (last?.type === 'insert' && last.at === i && last.key === key) last.text += char;
      else ops.push({ type: 'insert', at: i, text: char, attrs: wanted[j]!.attrs, key });
      j++;
    }
  }
  // Applied from the end, so each position is still the one it was read at.
  for (const op of ops.reverse()) {
    if (op.type === 'format') text.format(op.at, op.length, op.patch);
    else if (op.type === 'delete') text.delete(op.at, op.length);
    else text.insert(op.at, op.text, { ...op.attrs });
  }
}

type Group = { text: PmNodeJson[] } | { node: PmNodeJson };

function groupsOf(content: readonly PmNodeJson[]): Group[] {
  const groups: Group[] = [];
  for (const node of content) {
    const last = groups.at(-1);
    if (node.type !== 'text') groups.push({ node });
    else if (last && 'text' in last) last.text.push(node);
    else groups.push({ text: [node] });
  }
  return groups;
}

function fits(child: unknown, group: Group): boolean {
  if ('text' in group) return child instanceof Y.XmlText;
  return child instanceof Y.XmlElement && child.nodeName === group.node.type;
}

function update(child: Block, group: Group): void {
  if ('text' in group) rewriteText(child as Y.XmlText, group.text);
  else if (!sameJson(elementJson(child as Y.XmlElement), group.node)) rewriteElement(child as Y.XmlElement, group.node);
}

/**
 * Makes an integrated element equal to a node of its type, keeping its
 * identity and that of every child that keeps its place and kind: only what
 * differs is rewritten, so concurrent typing inside the block survives.
 */
export function rewriteElement(element: Y.XmlElement, node: PmNodeJson): void {
  if (!isPmNodeJson(node) || node.type !== element.nodeName) fail('invalid_conflict');
  const current = element.getAttributes() as Record<string, unknown>;
  const wanted = node.attrs ?? {};
  for (const key of Object.keys(current).sort()) {
    if (!isSet(wanted[key])) element.removeAttribute(key);
  }
  for (const key of Object.keys(wanted).sort()) {
    const value = wanted[key];
    if (isSet(value) && !sameJson(current[key], value)) element.setAttribute(key, canonical(value) as string);
  }
  const content = node.content ?? [];
  if (sameJson(childrenJson(element), content)) return;
  const children = element.toArray() as Block[];
  const groups = groupsOf(content);
  let prefix = 0;
  while (prefix < children.length && prefix < groups.length && fits(children[prefix], groups[prefix]!)) prefix++;
  let suffix = 0;
  while (
    suffix < children.length - prefix &&
    suffix < groups.length - prefix &&
    fits(children[children.length - 1 - suffix], groups[groups.length - 1 - suffix]!)
  ) {
    suffix++;
  }
  for (let i = 0; i < prefix; i++) update(children[i]!, groups[i]!);
  for (let i = 1; i <= suffix; i++) update(children[children.length - i]!, groups[groups.length - i]!);
  const removed = children.length - prefix - suffix;
  if (removed > 0) element.delete(prefix, removed);
  const added = childrenFrom(groups.slice(prefix, groups.length - suffix).flatMap((group) => ('text' in group ? group.text : [group.node])));
  if (added.length > 0) element.insert(prefix, added);
}

export interface Located {
  item: Y.Item;
  /** The block's place among the live blocks; for a deleted one, where it stood. */
  index: number;
}

/** Finds the item of a block id, deleted ones included. */
export function locate(fragment: Y.XmlFragment, id: string): Located | null {
  const match = /^(\d+):(\d+)$/.exec(id);
  if (!match) return null;
  const client = Number(match[1]);
  const clock = Number(match[2]);
  let index = 0;
  for (let item = fragment._start; item !== null; item = item.right) {
    if (item.id.client === client && item.id.clock <= clock && clock < item.id.clock + item.length) {
      return { item, index };
    }
    if (!item.deleted && item.countable) index += item.length;
  }
  return null;
}

function liveBlock(item: Y.Item): Block | null {
  if (item.deleted || !(item.content instanceof Y.ContentType)) return null;
  const type = item.content.type;
  return isBlock(type) ? type : null;
}

function insertAt(fragment: Y.XmlFragment, index: number, node: PmNodeJson): string {
  const block = nodeFromJson(node);
  fragment.insert(index, [block]);
  return blockId(block)!;
}

/**
 * Makes the block of `id` equal to `target` (null deletes it) and answers the
 * block's id afterwards. Runs inside the caller's transaction.
 */
export function setBlock(fragment: Y.XmlFragment, id: string, target: PmNodeJson | null): string {
  const found = locate(fragment, id);
  const block = found ? liveBlock(found.item) : null;
  if (found && block) {
    if (target === null) {
      fragment.delete(found.index, 1);
      return id;
    }
    if (sameJson(blockToJson(block), target)) return id;
    if (block instanceof Y.XmlElement && block.nodeName === target.type) {
      rewriteElement(block, target);
      return id;
    }
    // Validate before deleting, so a refused target leaves the block.
    const replacement = nodeFromJson(target);
    fragment.delete(found.index, 1);
    fragment.insert(found.index, [replacement]);
    return blockId(replacement)!;
  }
  if (target === null) return id;
  if (!found) return insertAt(fragment, fragment.length, target);
  // A deleted block comes back where it stood, under a new id, right after
  // its deleted item: a later settlement can then tell the copy for what it is.
  const copy = nodeFromJson(target);
  fragment.insertAfter(found.item, [copy]);
  return blockId(copy)!;
}

/**
 * A live block created right after the deleted item of `id`, as `setBlock`
 * brings a deleted block back; null when there is none.
 */
export function recreationOf(fragment: Y.XmlFragment, id: string): { id: string; block: Block } | null {
  const found = locate(fragment, id);
  if (!found || !found.item.deleted) return null;
  const last = found.item.lastId;
  for (let item = found.item.right; item !== null; item = item.right) {
    const origin = item.origin;
    const block = liveBlock(item);
    if (block && origin && origin.client === last.client && origin.clock === last.clock) return { id: idOf(item), block };
  }
  return null;
}

/**
 * The live blocks created since `base` (a state vector) right beside the
 * block of `id` (just after or just before its item), as splitting it creates
 * one, or beside such a block, live or since deleted (a part split off, then
 * turned into a heading or split again).
 */
export function newNeighbours(fragment: Y.XmlFragment, id: string, base: ReadonlyMap<number, number>): Map<string, PmNodeJson> {
  const neighbours = new Map<string, PmNodeJson>();
  const found = locate(fragment, id);
  if (!found) return neighbours;
  const isNew = (item: Y.Item) => item.id.clock >= (base.get(item.id.client) ?? 0);
  const beside = [found.item];
  const besideOne = (item: Y.Item) =>
    beside.some(({ id: first, lastId: last }) => {
      const { origin, rightOrigin } = item;
      const after = origin !== null && origin.client === last.client && origin.clock === last.clock;
      const before = rightOrigin !== null && rightOrigin.client === first.client && rightOrigin.clock === first.clock;
      return after || before;
    });
  // Origins point left and right: passes until no new item joins.
  for (let grew = true; grew; ) {
    grew = false;
    for (let item = fragment._start; item !== null; item = item.right) {
      if (!isNew(item) || beside.includes(item) || !besideOne(item)) continue;
      beside.push(item);
      grew = true;
    }
  }
  for (let item = fragment._start; item !== null; item = item.right) {
    const block = item === found.item ? null : liveBlock(item);
    if (block && beside.includes(item)) neighbours.set(idOf(item), blockToJson(block));
  }
  return neighbours;
}

/**
 * The block of `id` as `doc` holds it, without the text typed since `base`
 * (a document) right before text that `base` had already deleted: typing
 * made by a device that had not yet seen that deletion, and which that
 * device settles against it when it sends the typing. Null when the block
 * holds no such text, or is not a live element of plain text runs.
 */
export function withoutTypingBeforeRemoved(doc: Y.Doc, base: Y.Doc, id: string): PmNodeJson | null {
  const found = locate(contentOf(doc), id);
  const block = found ? liveBlock(found.item) : null;
  if (!(block instanceof Y.XmlElement) || !block.toArray().every((child) => child instanceof Y.XmlText)) return null;
  const known = Y.decodeStateVector(Y.encodeStateVector(base));
  const removed = Y.createDeleteSetFromStructStore(base.store);
  const isNew = (client: number, clock: number) => clock >= (known.get(client) ?? 0);
  /** Whether each new character, by "client:clock", was typed before removed text. */
  const stale = new Map<string, boolean>();
  const follows = (right: Y.ID | null): boolean => {
    if (right === null) return false;
    if (isNew(right.client, right.clock)) return stale.get(`${right.client}:${right.clock}`) ?? false;
    return Y.isDeleted(removed, right);
  };
  const runs: PmNodeJson[] = [];
  let dropped = false;
  for (const text of block.toArray() as Y.XmlText[]) {
    const kept: boolean[] = [];
    for (let item = text._start; item !== null; item = item.right) {
      if (!item.countable) continue;
      if (!(item.content instanceof Y.ContentString)) return null;
      for (let k = 0; k < item.length; k++) {
        const clock = item.id.clock + k;
        const fresh = isNew(item.id.client, clock);
        // Typed before a character the base had deleted: the typing device
        // still saw it. (Its left neighbour tells nothing: new text goes
        // after the deleted text before it.) Typed at the end, it cannot be
        // told apart from typing made knowing of the deletion, and stays.
        // Only the first character of an item has origins of its own.
        const late = fresh && (k > 0 ? (stale.get(`${item.id.client}:${clock - 1}`) ?? false) : follows(item.rightOrigin));
        if (fresh) stale.set(`${item.id.client}:${clock}`, late);
        if (!item.deleted) kept.push(!late);
      }
    }
    let offset = 0;
    for (const run of textRuns(text)) {
      const chars = run.text ?? '';
      let left = '';
      for (let i = 0; i < chars.length; i++) if (kept[offset + i] !== false) left += chars[i];
      offset += chars.length;
      if (left.length < chars.length) dropped = true;
      if (left !== '') runs.push({ ...run, text: left });
    }
  }
  if (!dropped) return null;
  const node = blockToJson(block);
  const merged: PmNodeJson[] = [];
  for (const run of runs) {
    const last = merged.at(-1);
    if (last && stableKey(last.marks ?? []) === stableKey(run.marks ?? [])) merged[merged.length - 1] = { ...last, text: (last.text ?? '') + (run.text ?? '') };
    else merged.push(run);
  }
  if (merged.length > 0) node.content = merged;
  else delete node.content;
  return node;
}

/** The text of a node, runs carrying the mark `skipped` left out. */
function textOf(node: PmNodeJson, skipped: string | null): string {
  if (node.type === 'text') {
    if (skipped !== null && node.marks?.some((mark) => mark.type === skipped)) return '';
    return node.text ?? '';
  }
  // A mention reads as the name it shows: a search finds the character there.
  if (node.type === 'entityMention') return typeof node.attrs?.['label'] === 'string' ? node.attrs['label'] : '';
  const leaf = LEAF_TEXT.get(node.type);
  if (leaf !== undefined) return leaf;
  const children = node.content ?? [];
  const inline = children.some((child) => INLINE_TYPES.has(child.type));
  return children.map((child) => textOf(child, skipped)).join(inline ? '' : BLOCK_SEPARATOR);
}

/** The plain text of a node, tracked deletions kept. */
export function nodeText(node: PmNodeJson): string {
  return textOf(node, null);
}

/** The plain text of a node without tracked deletions. */
export function visibleNodeText(node: PmNodeJson): string {
  return textOf(node, DELETION_MARK);
}

function documentText(doc: Y.Doc, skipped: string | null): string {
  return [...readBlocks(doc).values()].map((node) => textOf(node, skipped)).join(BLOCK_SEPARATOR);
}

/** The plain text of a text document, tracked deletions kept. */
export function plainText(doc: Y.Doc): string {
  return documentText(doc, null);
}

/** The plain text of a text document without tracked deletions. */
export function visiblePlainText(doc: Y.Doc): string {
  return documentText(doc, DELETION_MARK);
}

/**
 * The plain text of a text document as it stands before any tracked
 * revision: tracked insertions left out, tracked deletions kept. A writer
 * who only suggests leaves it as it is.
 */
export function untrackedPlainText(doc: Y.Doc): string {
  return documentText(doc, INSERTION_MARK);
}
