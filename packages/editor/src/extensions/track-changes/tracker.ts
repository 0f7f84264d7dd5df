// The change tracker: after each batch of transactions it puts removed text
// back struck through and marks inserted text, both in the author's name.
// It only reads the replace steps of local transactions and the ranges they
// touch, never the whole document.
import { ySyncPluginKey } from '@tiptap/y-tiptap';
import type { Mark, MarkType, Node as PmNode, Slice } from '@tiptap/pm/model';
import { TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { AddMarkStep, Mapping, ReplaceStep, type StepMap } from '@tiptap/pm/transform';
import type { RevisionAuthor } from '../options';
import { DELETION, INSERTION, trackChangesKey, type RevisionAttrs } from './marks';

/** A random UUID where the platform has one, else the time and a random part in base 36. */
export function newRevisionId(): string {
  const cryptoApi = globalThis.crypto as Crypto | undefined;
  if (typeof cryptoApi?.randomUUID === 'function') return cryptoApi.randomUUID();
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}

function newRevision(author: RevisionAuthor): RevisionAttrs {
  return { id: newRevisionId(), authorId: author.id, authorName: author.name, date: Date.now() };
}

interface RevisionTypes {
  insertion: MarkType;
  deletion: MarkType;
}

function revisionTypes(state: EditorState): RevisionTypes | null {
  const insertion = state.schema.marks[INSERTION];
  const deletion = state.schema.marks[DELETION];
  return insertion && deletion ? { insertion, deletion } : null;
}

const isOwnInsertion = (mark: Mark, types: RevisionTypes, author: RevisionAuthor) =>
  mark.type === types.insertion && mark.attrs.authorId === author.id;

function ownInsertionOf(node: PmNode | null | undefined, types: RevisionTypes, author: RevisionAuthor): Mark | undefined {
  return node?.marks.find((mark) => isOwnInsertion(mark, types, author));
}

function ownDeletionOf(node: PmNode | null | undefined, types: RevisionTypes, author: RevisionAuthor): Mark | undefined {
  return node?.marks.find((mark) => mark.type === types.deletion && mark.attrs.authorId === author.id);
}

const isRevision = (mark: Mark, types: RevisionTypes) => mark.type === types.insertion || mark.type === types.deletion;

/** What one replace step of the batch did, in the batch's final document. */
interface Operation {
  /** Where the removed content stood (leaning left). */
  place: number;
  /** The removed content, when it is to be kept struck through. */
  removed: Slice | null;
  /** The inserted range, when it counts. */
  inserted: { from: number; to: number } | null;
  forward: boolean;
}

function hasInline(slice: Slice): boolean {
  let found = false;
  slice.content.descendants((node) => {
    if (node.isInline) found = true;
    return !found;
  });
  return found;
}

function hasForeignText(slice: Slice, types: RevisionTypes, author: RevisionAuthor | null): boolean {
  let found = false;
  slice.content.descendants((node) => {
    if (node.isText && !(author && ownInsertionOf(node, types, author))) found = true;
    return !found;
  });
  return found;
}

/**
 * An input rule rewrites its whole match; only the characters that really
 * change count. A removed character carrying the author's own insertion is
 * never common: its copy must carry the mark again.
 */
function shrink(doc: PmNode, step: ReplaceStep, types: RevisionTypes, author: RevisionAuthor | null): [number, number] {
  const { from, to, slice } = step;
  if (from === to || slice.openStart !== 0 || slice.openEnd !== 0 || slice.size === 0) return [0, 0];
  const $from = doc.resolve(from);
  if (!$from.sameParent(doc.resolve(to))) return [0, 0];
  let inserted = '';
  let plain = true;
  slice.content.forEach((node) => {
    if (node.isText) inserted += node.text;
    else plain = false;
  });
  if (!plain) return [0, 0];
  // One character of the removed range per entry: its text, or null when it may not count.
  const removed: (string | null)[] = [];
  let onlyText = true;
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isInline) return true;
    if (!node.isText) {
      onlyText = false;
      return false;
    }
    const own = author !== null && ownInsertionOf(node, types, author) !== undefined;
    const text = node.text!.slice(Math.max(0, from - pos), Math.min(node.text!.length, to - pos));
    for (let i = 0; i < text.length; i++) removed.push(own ? null : text[i]!);
    return false;
  });
  if (!onlyText) return [0, 0];
  let prefix = 0;
  while (prefix < removed.length && prefix < inserted.length && removed[prefix] === inserted[prefix]) prefix++;
  let suffix = 0;
  while (
    suffix < removed.length - prefix &&
    suffix < inserted.length - prefix &&
    removed[removed.length - 1 - suffix] === inserted[inserted.length - 1 - suffix]
  ) {
    suffix++;
  }
  return [prefix, suffix];
}

function operationsOf(
  transactions: readonly Transaction[],
  local: (tr: Transaction) => boolean,
  oldState: EditorState,
  types: RevisionTypes,
  author: RevisionAuthor | null,
): Operation[] {
  const maps: StepMap[] = transactions.flatMap((tr) => tr.mapping.maps as StepMap[]);
  const operations: Operation[] = [];
  let index = 0;
  transactions.forEach((tr, t) => {
    const isLocal = local(tr);
    const inputRule = tr.getMeta('inputRule') === true;
    tr.steps.forEach((step, s) => {
      const global = index++;
      if (!isLocal || !(step instanceof ReplaceStep)) return;
      const before = tr.docs[s]!;
      const [prefix, suffix] = inputRule ? shrink(before, step, types, author) : [0, 0];
      const rFrom = step.from + prefix;
      const rTo = step.to - suffix;
      const later = new Mapping(maps.slice(global + 1));
      const removedSlice = rTo > rFrom ? before.slice(rFrom, rTo) : null;
      const keep = removedSlice !== null && hasInline(removedSlice) && hasForeignText(removedSlice, types, author);
      const insertedSize = step.slice.size - prefix - suffix;
      const insertedFrom = later.map(step.from + prefix, 1);
      const insertedTo = later.map(step.from + prefix + insertedSize, -1);
      const counts = insertedSize > 0 && hasInline(step.slice);
      const sel = oldState.selection;
      operations.push({
        place: later.map(step.from + prefix, -1),
        removed: keep ? removedSlice : null,
        inserted: counts ? { from: insertedFrom, to: insertedTo } : null,
        forward: t === 0 && s === 0 && sel.empty && rFrom === sel.from,
      });
    });
  });
  return operations;
}

/** Every text node of a range, cut to it. */
function textRanges(doc: PmNode, from: number, to: number): { node: PmNode; from: number; to: number }[] {
  const out: { node: PmNode; from: number; to: number }[] = [];
  doc.nodesBetween(from, to, (node, pos) => {
    if (node.isText) out.push({ node, from: Math.max(pos, from), to: Math.min(pos + node.nodeSize, to) });
    return !node.isInline;
  });
  return out;
}

function trackingPass(
  state: EditorState,
  operations: Operation[],
  types: RevisionTypes,
  author: RevisionAuthor,
  caretMarks: boolean,
): Transaction | null {
  const tr = state.tr;
  // The caret after a deletion, as a position and the step count it belongs to.
  let caret: { pos: number; steps: number } | null = null;
  for (const op of operations) {
    if (op.removed) {
      const place = tr.mapping.map(op.place, -1);
      const stepsBefore = tr.steps.length;
      tr.replace(place, place, op.removed);
      const added = tr.mapping.slice(stepsBefore);
      const rs = added.map(place, -1);
      const re = added.map(place, 1);
      const $start = tr.doc.resolve(rs);
      const $end = tr.doc.resolve(re);
      const neighbour = ownDeletionOf($start.nodeBefore, types, author) ?? ownDeletionOf($end.nodeAfter, types, author);
      const deletion = types.deletion.create(neighbour ? neighbour.attrs : newRevision(author));
      const drop: [number, number][] = [];
      tr.doc.nodesBetween(rs, re, (node, pos) => {
        if (!node.isInline) return true;
        const from = Math.max(pos, rs);
        const to = Math.min(pos + node.nodeSize, re);
        if (!node.isText || ownInsertionOf(node, types, author)) drop.push([from, to]);
        else if (!node.marks.some((mark) => mark.type === types.deletion)) tr.addMark(from, to, deletion);
        return false;
      });
      const marked = tr.steps.length;
      for (let i = drop.length - 1; i >= 0; i--) tr.delete(drop[i]![0], drop[i]![1]);
      const dropped = tr.mapping.slice(marked);
      caret = { pos: op.forward ? dropped.map(re, -1) : dropped.map(rs, 1), steps: tr.steps.length };
    }
    if (op.inserted) {
      const from = tr.mapping.map(op.inserted.from, 1);
      const to = tr.mapping.map(op.inserted.to, -1);
      if (from >= to) continue;
      caret = null;
      const texts = textRanges(tr.doc, from, to);
      const settled = texts.every(
        ({ node }) => ownInsertionOf(node, types, author) && !node.marks.some((mark) => mark.type === types.deletion),
      );
      if (settled) continue;
      const $from = tr.doc.resolve(from);
      const $to = tr.doc.resolve(to);
      const neighbour = ownInsertionOf($from.nodeBefore, types, author) ?? ownInsertionOf($to.nodeAfter, types, author);
      const insertion = types.insertion.create(neighbour ? neighbour.attrs : newRevision(author));
      tr.removeMark(from, to, types.deletion);
      tr.removeMark(from, to, types.insertion);
      for (const text of texts) tr.addMark(text.from, text.to, insertion);
    }
  }
  if (!tr.docChanged) return null;
  if (caret) {
    const pos = tr.mapping.slice(caret.steps).map(caret.pos);
    tr.setSelection(TextSelection.create(tr.doc, pos));
  }
  if (caretMarks) settleCaretMarks(tr, types, true, author);
  return tr;
}

function strippingPass(state: EditorState, operations: Operation[], types: RevisionTypes, caretMarks: boolean): Transaction | null {
  const tr = state.tr;
  for (const op of operations) {
    if (op.inserted && op.inserted.from < op.inserted.to) tr.removeMark(op.inserted.from, op.inserted.to, types.deletion);
  }
  if (!tr.docChanged) return null;
  if (caretMarks) settleCaretMarks(tr, types, false, null);
  return tr;
}

/**
 * The marks the next typed text will carry, set on the transaction; answers
 * whether they changed. With tracking on they hold the author's insertion, so
 * a typed character needs no appended change; with tracking off they never
 * hold a revision, so text typed into struck text comes in plain.
 */
function settleCaretMarks(tr: Transaction, types: RevisionTypes, enabled: boolean, author: RevisionAuthor | null): boolean {
  const selection = tr.selection;
  const $cursor = selection instanceof TextSelection ? selection.$cursor : null;
  if (!$cursor) return false;
  const stored = tr.storedMarks;
  const current = stored ?? $cursor.marks();
  const start = current.filter((mark) => !isRevision(mark, types));
  if (!enabled || !author) {
    if (!current.some((mark) => isRevision(mark, types))) return false;
    tr.setStoredMarks(start);
    return true;
  }
  const neighbour = ownInsertionOf($cursor.nodeBefore, types, author) ?? ownInsertionOf($cursor.nodeAfter, types, author);
  const storedOwn = stored?.find((mark) => isOwnInsertion(mark, types, author));
  const storedDeletion = stored?.some((mark) => mark.type === types.deletion) ?? false;
  if (storedOwn && (!neighbour || neighbour.attrs.id === storedOwn.attrs.id) && !storedDeletion) return false;
  const insertion = types.insertion.create(neighbour ? neighbour.attrs : newRevision(author));
  tr.setStoredMarks(insertion.addToSet(start));
  return true;
}

export interface TrackerSettings {
  enabled: boolean;
  author: RevisionAuthor;
  /**
   * An input method composition is under way: the view would end it on
   * seeing stored marks, so the caret marks wait for its end.
   */
  composing?: boolean;
}

const isFromBinding = (tr: Transaction) => tr.getMeta(ySyncPluginKey) !== undefined;

/**
 * Whether a transaction can bring struck text in: text inserted with the
 * deletion mark, or the mark added. With tracking off that alone is stripped,
 * so a key that brings none costs no look at the steps' ranges.
 */
function bringsDeletion(tr: Transaction, types: RevisionTypes): boolean {
  const struck = (node: PmNode) => node.marks.some((mark) => mark.type === types.deletion);
  return tr.steps.some((step) => {
    if (step instanceof AddMarkStep) return step.mark.type === types.deletion;
    if (!(step instanceof ReplaceStep)) return false;
    let found = false;
    step.slice.content.descendants((node) => {
      if (!found && struck(node)) found = true;
      return !found;
    });
    return found;
  });
}

/** The tracker's answer to one batch: the appended transaction, or null. */
export function trackBatch(
  transactions: readonly Transaction[],
  oldState: EditorState,
  newState: EditorState,
  settings: TrackerSettings,
): Transaction | null {
  const types = revisionTypes(newState);
  if (!types) return null;
  const local = (tr: Transaction) => tr.docChanged && !isFromBinding(tr) && !tr.getMeta(trackChangesKey);
  let result: Transaction | null = null;
  const author = settings.enabled ? settings.author : null;
  if (transactions.some((tr) => local(tr) && (author !== null || bringsDeletion(tr, types)))) {
    const operations = operationsOf(transactions, local, oldState, types, author);
    const caretMarks = !settings.composing;
    result = author
      ? trackingPass(newState, operations, types, author, caretMarks)
      : strippingPass(newState, operations, types, caretMarks);
    // The binding records a batch as one update and its last document
    // change decides whether it is recorded: an edit and its tracking must
    // undo together, so a document change stays in the history.
    if (result) return result.setMeta(trackChangesKey, true);
  }
  const tr = newState.tr;
  if (settings.composing || !settleCaretMarks(tr, types, settings.enabled, settings.author)) return null;
  return tr.setMeta(trackChangesKey, true).setMeta('addToHistory', false);
}
