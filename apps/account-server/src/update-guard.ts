// What a pushed update may hold, read before anything else touches it. The
// Yjs reader and every `toJSON` walk values and nested types by recursion,
// so one update holding a value nested thousands deep overflows the stack of
// whoever reads it next: the server's own check of every later push, and
// each device. The reader here walks the update's bytes with a loop and a
// depth counter, and the nesting of types is measured on the document after
// the update is applied, by walking up from each new item.
import * as Y from 'yjs';

/** Any shared type: what its events carry does not matter here. */
type Shared = Y.AbstractType<any>;

/** The deepest nesting of values, and of shared types, that a document may hold. */
export const NESTING_LIMIT = 128;

class Truncated extends Error {
  constructor() {
    super('invalid_update');
  }
}

/** A cursor over the bytes of a version-1 update; every read checks what is left. */
class Reader {
  private at = 0;
  constructor(private readonly bytes: Uint8Array) {}

  byte(): number {
    if (this.at >= this.bytes.length) throw new Truncated();
    return this.bytes[this.at++]!;
  }

  /** lib0's unsigned variable-length integer; more than 53 bits is not an update. */
  uint(): number {
    let value = 0;
    for (let shift = 0; shift < 53; shift += 7) {
      const byte = this.byte();
      value += (byte & 0x7f) * 2 ** shift;
      if (byte < 0x80) return value;
    }
    throw new Truncated();
  }

  /** lib0's signed variable-length integer: its bytes are skipped. */
  skipInt(): void {
    while (this.byte() & 0x80);
  }

  skip(count: number): void {
    if (count > this.bytes.length - this.at) throw new Truncated();
    this.at += count;
  }

  /** A length-prefixed UTF-8 string. */
  string(): string {
    const length = this.uint();
    if (length > this.bytes.length - this.at) throw new Truncated();
    const text = Buffer.from(this.bytes.buffer, this.bytes.byteOffset + this.at, length).toString('utf8');
    this.at += length;
    return text;
  }
}

/** How deep the arrays and objects of a JSON text go, counted without parsing it. */
function jsonDepth(text: string): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) i++; // backslash: the next character is escaped
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) inString = true;
    else if (c === 0x5b || c === 0x7b) deepest = Math.max(deepest, ++depth);
    else if (c === 0x5d || c === 0x7d) depth--;
  }
  return deepest;
}

/** lib0's `readAny`, as a loop: answers the deepest nesting of arrays and objects in one value. */
function anyDepth(reader: Reader): number {
  // The arrays and objects open around the value being read, innermost last.
  const open: { left: number; object: boolean }[] = [];
  let deepest = 0;
  let first = true;
  while (first || open.length > 0) {
    if (!first) {
      const level = open.at(-1)!;
      if (level.left === 0) {
        open.pop();
        continue;
      }
      level.left--;
      if (level.object) reader.string(); // the member's key
    }
    first = false;
    const type = reader.byte();
    switch (type) {
      case 127: // undefined
      case 126: // null
      case 121: // false
      case 120: // true
        break;
      case 125:
        reader.skipInt();
        break;
      case 124:
        reader.skip(4);
        break;
      case 123:
      case 122:
        reader.skip(8);
        break;
      case 119:
        reader.string();
        break;
      case 116:
        reader.skip(reader.uint());
        break;
      case 118: // object
      case 117: // array
        open.push({ left: reader.uint(), object: type === 118 });
        deepest = Math.max(deepest, open.length);
        break;
      default:
        throw new Truncated();
    }
  }
  return deepest;
}

const TYPE_XML_ELEMENT = 3;
const TYPE_XML_HOOK = 5;

/** Reads one item's content, answering how deep its values go. */
function contentDepth(reader: Reader, kind: number): number {
  switch (kind) {
    case 1: // deleted
      reader.uint();
      return 0;
    case 2: {
      // JSON, one text per element
      let deepest = 0;
      for (let n = reader.uint(); n > 0; n--) deepest = Math.max(deepest, jsonDepth(reader.string()));
      return deepest;
    }
    case 3: // binary
      reader.skip(reader.uint());
      return 0;
    case 4: // string
      reader.string();
      return 0;
    case 5: // embed
      return jsonDepth(reader.string());
    case 6: // format: key, then JSON
      reader.string();
      return jsonDepth(reader.string());
    case 7: {
      // a nested type: its depth is measured once it has a place in the document
      const ref = reader.uint();
      if (ref === TYPE_XML_ELEMENT || ref === TYPE_XML_HOOK) reader.string();
      else if (ref > 6) throw new Truncated();
      return 0;
    }
    case 8: {
      // any values
      let deepest = 0;
      for (let n = reader.uint(); n > 0; n--) deepest = Math.max(deepest, anyDepth(reader));
      return deepest;
    }
    case 9: // a sub-document: its id, then its options as one value
      reader.string();
      return anyDepth(reader);
    default:
      throw new Truncated();
  }
}

/**
 * How deep the values an update holds go, read without recursion; null when
 * the bytes are not a version-1 update (cut short, an unknown kind of content).
 */
export function valueDepth(update: Uint8Array): number | null {
  const reader = new Reader(update);
  let deepest = 0;
  try {
    for (let clients = reader.uint(); clients > 0; clients--) {
      let structs = reader.uint();
      reader.uint(); // client
      reader.uint(); // first clock
      for (; structs > 0; structs--) {
        const info = reader.byte();
        const kind = info & 0x1f;
        if (kind === 0 || kind === 10) {
          // garbage-collected or skipped: a length only
          reader.uint();
          continue;
        }
        if (info & 0x80) reader.uint(), reader.uint(); // origin
        if (info & 0x40) reader.uint(), reader.uint(); // right origin
        if ((info & 0xc0) === 0) {
          // no origin: the parent is named, as a root's name or an item's id
          if (reader.uint() === 1) reader.string();
          else reader.uint(), reader.uint();
          if (info & 0x20) reader.string(); // the key in a map
        }
        deepest = Math.max(deepest, contentDepth(reader, kind));
      }
    }
    // The delete set: per client, ranges of clock and length.
    for (let clients = reader.uint(); clients > 0; clients--) {
      reader.uint();
      for (let ranges = reader.uint(); ranges > 0; ranges--) reader.uint(), reader.uint();
    }
  } catch (error) {
    if (error instanceof Truncated) return null;
    throw error;
  }
  return deepest;
}

/** Whether an update reads as one and holds no value nested past the limit. */
export function readableUpdate(update: Uint8Array): boolean {
  const depth = valueDepth(update);
  return depth !== null && depth <= NESTING_LIMIT;
}

/** How many shared types hold `type`, counted up to the document's root (a root is 0). */
function typeDepth(type: Shared, known: Map<Shared, number>): number {
  const below: Shared[] = [];
  let current = type;
  let depth: number;
  for (;;) {
    const cached = known.get(current);
    if (cached !== undefined) {
      depth = cached;
      break;
    }
    const parent = current._item?.parent;
    if (!(parent instanceof Y.AbstractType)) {
      depth = 0;
      known.set(current, 0);
      break;
    }
    below.push(current);
    current = parent as Shared;
  }
  for (let i = below.length - 1; i >= 0; i--) known.set(below[i]!, ++depth);
  return known.get(type)!;
}

/** The items that `doc` gained since the state vector `before` (every item when it is empty). */
export function newItems(doc: Y.Doc, before: Map<number, number>): Y.Item[] {
  const items: Y.Item[] = [];
  for (const [client, structs] of doc.store.clients) {
    const from = before.get(client) ?? 0;
    // Structs are in clock order: the new ones are at the end.
    let low = 0;
    let high = structs.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      const struct = structs[middle]!;
      if (struct.id.clock + struct.length <= from) low = middle + 1;
      else high = middle;
    }
    for (let i = low; i < structs.length; i++) {
      const struct = structs[i]!;
      if (struct instanceof Y.Item && struct.parent instanceof Y.AbstractType) items.push(struct);
    }
  }
  return items;
}

/** The deepest nesting of shared types that the items reach, a type they hold included. */
export function deepestType(items: readonly Y.Item[]): number {
  const known = new Map<Shared, number>();
  let deepest = 0;
  for (const item of items) {
    const depth = typeDepth(item.parent as Shared, known) + (item.content instanceof Y.ContentType ? 1 : 0);
    deepest = Math.max(deepest, depth);
  }
  return deepest;
}

/** The names of the document's top-level types that hold the items. */
export function rootsOf(doc: Y.Doc, items: readonly Y.Item[]): Set<string> {
  const names = new Map<Shared, string>();
  for (const [name, type] of doc.share) names.set(type, name);
  const roots = new Set<string>();
  for (const item of items) {
    let type = item.parent as Shared;
    while (type._item?.parent instanceof Y.AbstractType) type = type._item.parent as Shared;
    roots.add(names.get(type) ?? '');
  }
  return roots;
}

/** Whether `doc` holds updates it could not place: they wait for items the server does not have. */
export function waitsForMissing(doc: Y.Doc): boolean {
  return doc.store.pendingStructs !== null || doc.store.pendingDs !== null;
}

/** What `doc` holds that waits for missing items, as one text to compare before and after an update. */
export function waiting(doc: Y.Doc): string {
  const { pendingStructs, pendingDs } = doc.store;
  return `${Buffer.from(pendingStructs?.update ?? []).toString('base64')}|${Buffer.from(pendingDs ?? []).toString('base64')}`;
}

/**
 * A document made of stored updates, leaving out each one that does not read
 * or nests past the limit: one such update, stored before these checks,
 * never blocks the check of every later push.
 */
export function soundDoc(updates: readonly Uint8Array[]): Y.Doc {
  const kept = updates.filter(readableUpdate);
  // Usually all of them hold: one pass, one measure.
  const whole = new Y.Doc();
  try {
    for (const update of kept) Y.applyUpdate(whole, update);
    if (deepestType(newItems(whole, new Map())) <= NESTING_LIMIT) return whole;
  } catch {
    // Found below, one update at a time.
  }
  whole.destroy();
  for (;;) {
    const doc = new Y.Doc();
    let bad = -1;
    for (let i = 0; i < kept.length && bad < 0; i++) {
      const before = Y.decodeStateVector(Y.encodeStateVector(doc));
      try {
        Y.applyUpdate(doc, kept[i]!);
        if (deepestType(newItems(doc, before)) > NESTING_LIMIT) bad = i;
      } catch {
        bad = i;
      }
    }
    if (bad < 0) return doc;
    kept.splice(bad, 1);
    doc.destroy();
  }
}
