// The scene filter of the plan views as the page address holds it. The
// address is outside input: every value is checked, cut and deduplicated
// here, and a filter set from the screen goes through the same reader.
import { SCENE_STATUSES, type LabelIndex, type SceneFilter, type SceneStatus } from '@ombrail/core';

export const MAX_VALUES = 50;
export const MAX_TEXT = 200;

export interface PlanSearch {
  status?: SceneStatus[];
  label?: LabelIndex[];
  pov?: string[];
  kw?: string[];
  entity?: string[];
  q?: string;
  /** The collection shown as applied: a display mark, never part of the filter. */
  col?: string;
}

/** The address's own form: each list joined by commas, as the router writes it. */
export type PlanAddress = Partial<Record<keyof PlanSearch, string>>;

const LIST_KEYS = ['status', 'label', 'pov', 'kw', 'entity'] as const;
type ListKey = (typeof LIST_KEYS)[number];

/**
 * Splits a list at its unescaped commas. Inside a value "\," stands for a
 * comma and "\\" for a backslash; any other backslash is kept as written,
 * so a hand-typed "a\b" reads as itself.
 */
export function splitList(text: string): string[] {
  const out: string[] = [];
  let value = '';
  for (let i = 0; i < text.length; i++) {
    const c = text[i]!;
    const next = text[i + 1];
    if (c === '\\' && (next === '\\' || next === ',')) {
      value += next;
      i++;
    } else if (c === ',') {
      out.push(value);
      value = '';
    } else {
      value += c;
    }
  }
  out.push(value);
  return out;
}

export function joinList(values: readonly string[]): string {
  return values.map((value) => value.replace(/[\\,]/g, (c) => `\\${c}`)).join(',');
}

function rawList(raw: unknown): unknown[] {
  if (Array.isArray(raw)) return raw;
  if (typeof raw === 'string') return splitList(raw);
  if (typeof raw === 'number') return [raw];
  return [];
}

function cleanList(raw: unknown): string[] {
  const seen = new Set<string>();
  for (const item of rawList(raw)) {
    if (typeof item !== 'string' && typeof item !== 'number') continue;
    const value = String(item).trim().slice(0, MAX_TEXT);
    if (value !== '') seen.add(value);
  }
  return [...seen].slice(0, MAX_VALUES);
}

function cleanText(raw: unknown): string | undefined {
  if (typeof raw !== 'string' && typeof raw !== 'number') return undefined;
  const value = String(raw).slice(0, MAX_TEXT);
  return value.trim() === '' ? undefined : value;
}

const isStatus = (value: string): value is SceneStatus => (SCENE_STATUSES as readonly string[]).includes(value);

function toLabel(value: string): LabelIndex | null {
  const n = Number(value);
  return Number.isInteger(n) && n >= 1 && n <= 6 ? (n as LabelIndex) : null;
}

/** Reads an address's raw search object; never fails, dropping what it cannot read. */
export function parsePlanSearch(raw: Record<string, unknown> | null | undefined): PlanSearch {
  const source = raw ?? {};
  const out: PlanSearch = {};
  const status = cleanList(source['status']).filter(isStatus);
  if (status.length > 0) out.status = status;
  const label = [...new Set(cleanList(source['label']).map(toLabel).filter((n): n is LabelIndex => n !== null))];
  if (label.length > 0) out.label = label;
  for (const key of ['pov', 'kw', 'entity'] as const) {
    const list = cleanList(source[key]);
    if (list.length > 0) out[key] = list;
  }
  const q = cleanText(source['q']);
  if (q !== undefined) out.q = q;
  const col = cleanText(source['col']);
  if (col !== undefined) out.col = col;
  return out;
}

/** The search in the address's text form, lists joined with their commas escaped. */
export function toAddress(search: PlanSearch): PlanAddress {
  const out: PlanAddress = {};
  for (const key of LIST_KEYS) {
    const list = search[key] as readonly (string | number)[] | undefined;
    if (list && list.length > 0) out[key] = joinList(list.map(String));
  }
  if (search.q !== undefined) out.q = search.q;
  if (search.col !== undefined) out.col = search.col;
  return out;
}

const RENAMES: ReadonlyArray<[ListKey | 'q', keyof SceneFilter]> = [
  ['status', 'statuses'],
  ['label', 'labels'],
  ['pov', 'povs'],
  ['kw', 'keywords'],
  ['entity', 'entityIds'],
  ['q', 'text'],
];

export function toFilter(search: PlanSearch): SceneFilter {
  const out: Record<string, unknown> = {};
  for (const [from, to] of RENAMES) if (search[from] !== undefined) out[to] = search[from];
  return out as SceneFilter;
}

export function fromFilter(filter: SceneFilter, col?: string): PlanSearch {
  const raw: Record<string, unknown> = {};
  for (const [to, from] of RENAMES) if (filter[from] !== undefined) raw[to] = filter[from];
  if (col !== undefined) raw['col'] = col;
  return parsePlanSearch(raw);
}

export function activeCount(filter: SceneFilter): number {
  let n = 0;
  for (const [, key] of RENAMES) {
    const value = filter[key];
    if (Array.isArray(value) ? value.length > 0 : typeof value === 'string' && value.trim() !== '') n++;
  }
  return n;
}

const FILTER_KEYS = ['statuses', 'labels', 'povs', 'keywords', 'entityIds', 'text'] as const;
const codeUnitOrder = (a: string | number, b: string | number) => {
  const x = String(a);
  const y = String(b);
  return x < y ? -1 : x > y ? 1 : 0;
};

function canonical(filter: SceneFilter): string {
  const clean = toFilter(fromFilter(filter));
  return JSON.stringify(
    FILTER_KEYS.map((key) => {
      const value = clean[key];
      return [key, Array.isArray(value) ? [...(value as (string | number)[])].sort(codeUnitOrder) : (value ?? null)];
    }),
  );
}

/** Whether two filters select the same scenes, whatever the order of their lists. */
export function sameFilter(a: SceneFilter, b: SceneFilter): boolean {
  return canonical(a) === canonical(b);
}
