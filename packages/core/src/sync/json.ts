// JSON values that come from outside (the local store, the merge screen,
// another device) are copied and compared in one canonical form: keys sorted,
// nesting and size bounded, and no key that could reach an object's
// prototype. Two devices must produce the same text for the same value,
// because divergence corrections hash it.
import { fail } from '../shared/errors';
import type { PmNodeJson } from './types';

/** Deepest nesting of objects and arrays accepted. */
export const MAX_DEPTH = 64;
/** Most values visited in one walk. */
export const MAX_NODES = 10_000;
/** Keys never accepted in an object from outside. */
export const FORBIDDEN_KEYS: ReadonlySet<string> = new Set(['__proto__', 'constructor', 'prototype']);
/** A node or mark type: a letter, then up to 63 letters, digits or underscores. */
export const SAFE_TYPE = /^[a-zA-Z][a-zA-Z0-9_]{0,63}$/;
/** The type of a bare XML text lying at the top of a text document. */
export const TEXT_BLOCK = '#text';

const ABSENT_KEY = '\u0000absent';

interface Budget {
  visited: number;
}

function isContainer(value: unknown): value is object {
  return typeof value === 'object' && value !== null && !ArrayBuffer.isView(value);
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !ArrayBuffer.isView(value);
}

function visit(budget: Budget, depth: number, container: boolean): void {
  budget.visited += 1;
  if (budget.visited > MAX_NODES) fail('invalid_conflict');
  if (container && depth > MAX_DEPTH) fail('invalid_conflict');
}

function copy(value: unknown, depth: number, budget: Budget): unknown {
  visit(budget, depth, isContainer(value));
  if (Array.isArray(value)) return value.map((item) => copy(item, depth + 1, budget));
  if (!isContainer(value)) return value;
  const source = value as Record<string, unknown>;
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(source).sort()) {
    if (FORBIDDEN_KEYS.has(key)) fail('invalid_conflict');
    const item = source[key];
    if (item !== undefined) out[key] = copy(item, depth + 1, budget);
  }
  return out;
}

/** A copy with every object's keys in sorted order; throws "invalid_conflict" beyond the limits. */
export function canonical<T>(value: T): T {
  return copy(value, 1, { visited: 0 }) as T;
}

/** Whether `canonical` accepts the value. */
export function isSafeJson(value: unknown): boolean {
  try {
    canonical(value);
    return true;
  } catch {
    // Refused: the value is not safe JSON.
    return false;
  }
}

function numberText(value: number): string {
  if (!Number.isFinite(value)) return 'null';
  // Large integers in full digits: the engine's own text would use an exponent.
  if (Number.isInteger(value) && Math.abs(value) >= 1e21) return BigInt(value).toString();
  return Object.is(value, -0) ? '0' : String(value);
}

function write(value: unknown): string | undefined {
  switch (typeof value) {
    case 'string':
      // The engine's writer escapes exactly the required characters, with
      // lower-case hexadecimal for control characters and lone surrogates.
      return JSON.stringify(value);
    case 'number':
      return numberText(value);
    case 'boolean':
      return value ? 'true' : 'false';
    case 'bigint':
      return value.toString();
    case 'undefined':
    case 'function':
    case 'symbol':
      return undefined;
  }
  if (value === null) return 'null';
  if (Array.isArray(value)) return `[${value.map((item) => write(item) ?? 'null').join(',')}]`;
  const source = value as Record<string, unknown>;
  const members: string[] = [];
  // Sorted here again: an object lists integer-like keys first whatever
  // order they were inserted in.
  for (const key of Object.keys(source).sort()) {
    const text = write(source[key]);
    if (text !== undefined) members.push(`${JSON.stringify(key)}:${text}`);
  }
  return `{${members.join(',')}}`;
}

/**
 * Compact JSON with every object's keys in sorted order and no limits: for
 * values built on this device, such as a reading edition.
 */
export function canonicalJson(value: unknown): string {
  return write(value) ?? 'null';
}

/** A comparison text, the same on every device; absent and null differ. */
export function stableKey(value?: unknown): string {
  if (value === undefined) return ABSENT_KEY;
  return write(canonical(value)) ?? ABSENT_KEY;
}

/** Whether two values have the same comparison text. */
export function sameJson(a: unknown, b: unknown): boolean {
  return stableKey(a) === stableKey(b);
}

function hasForbiddenKey(value: object): boolean {
  return Object.keys(value).some((key) => FORBIDDEN_KEYS.has(key));
}

function safeObject(value: unknown, depth: number, budget: Budget): boolean {
  if (!isPlainObject(value)) return false;
  try {
    copy(value, depth, budget);
    return true;
  } catch {
    // Refused: the value is not safe JSON.
    return false;
  }
}

function validMark(mark: unknown, depth: number, budget: Budget): boolean {
  if (!isPlainObject(mark) || hasForbiddenKey(mark)) return false;
  if (typeof mark.type !== 'string' || !SAFE_TYPE.test(mark.type)) return false;
  return mark.attrs === undefined || safeObject(mark.attrs, depth + 2, budget);
}

function validNode(node: unknown, depth: number, budget: Budget): boolean {
  budget.visited += 1;
  if (budget.visited > MAX_NODES || depth > MAX_DEPTH) return false;
  if (!isPlainObject(node) || hasForbiddenKey(node)) return false;
  const { type, text, attrs, content, marks } = node;
  if (typeof type !== 'string' || (type !== TEXT_BLOCK && !SAFE_TYPE.test(type))) return false;
  if (text !== undefined && typeof text !== 'string') return false;
  if (attrs !== undefined && !safeObject(attrs, depth + 1, budget)) return false;
  if (content !== undefined) {
    if (!Array.isArray(content)) return false;
    for (const child of content) if (!validNode(child, depth + 1, budget)) return false;
  }
  if (marks !== undefined) {
    if (!Array.isArray(marks)) return false;
    for (const mark of marks) if (!validMark(mark, depth, budget)) return false;
  }
  return true;
}

/** Whether a value is a rich-text node within the limits. Never throws. */
export function isPmNodeJson(value: unknown): value is PmNodeJson {
  return validNode(value, 1, { visited: 0 });
}
