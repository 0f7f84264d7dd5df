// Tolerant readers of replicated fields: a missing or malformed value takes
// its default and never breaks display.

export const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');

export const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/** A text with something in it, else null: an empty name is no name. */
export const filledText = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

export const finiteOrNull = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;

export const finiteOr0 = (value: unknown): number => finiteOrNull(value) ?? 0;

/** A plain record: an object that is not an array. */
export const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** Non-empty texts without duplicates, in order. */
export function cleanMentions(list: unknown): string[] {
  if (!Array.isArray(list)) return [];
  return [...new Set(list.filter((item): item is string => typeof item === 'string' && item !== ''))];
}

export const oneOf = <T extends string>(list: readonly T[], value: unknown, fallback: T): T =>
  (list as readonly unknown[]).includes(value) ? (value as T) : fallback;
