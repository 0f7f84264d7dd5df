import type { WritingPreferences } from '../../lib/local';

export interface Bounds {
  min: number;
  max: number;
}

type NumericPreference = 'fontSize' | 'pageWidth' | 'sessionMinutes' | 'breakMinutes' | 'dailyGoal';

/** The inclusive bounds of the numeric writing preferences. */
export const LIMITS: Readonly<Record<NumericPreference & keyof WritingPreferences, Bounds>> = {
  fontSize: { min: 16, max: 24 },
  pageWidth: { min: 52, max: 88 },
  sessionMinutes: { min: 5, max: 120 },
  breakMinutes: { min: 1, max: 60 },
  dailyGoal: { min: 1, max: 100000 },
};

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;

/**
 * A typed whole number within the bounds. Spaces go first, so "2 000" reads
 * as 2000 whatever the writer's grouping habit. Null for an empty entry when
 * empty is allowed; undefined for anything else that is not a valid value.
 */
export function parseBounded(text: string, { min, max }: Bounds, allowEmpty = false): number | null | undefined {
  const compact = text.replace(/\s/g, '');
  if (compact === '') return allowEmpty ? null : undefined;
  // Number() alone would also take "0x10" or "Infinity".
  if (!DECIMAL.test(compact)) return undefined;
  const value = Number(compact);
  return Number.isInteger(value) && value >= min && value <= max ? value : undefined;
}
