import type { Scene } from './types';

const DAY_TIME = /^\D*?(\d+)\s*·\s*(.*)$/s;

/** A story day and time as typed: "J3 · 08:20" and "D3 · 08:20" give day 3 at "08:20"; "08:20" only a time. */
export function parseDayTime(text: string): Partial<Scene> {
  const trimmed = text.trim();
  const match = DAY_TIME.exec(trimmed);
  if (match === null) return { time: trimmed };
  return { day: Number(match[1]), time: match[2]! };
}

/**
 * A word goal as typed, thousands separated by any spaces: null when empty
 * (no goal), the number when it is a whole number above 0, else undefined
 * (the entry is invalid and nothing is reported).
 */
export function parseGoal(text: string): number | null | undefined {
  const compact = text.replace(/\s/g, '');
  if (compact === '') return null;
  if (!/^\d+$/.test(compact)) return undefined;
  const goal = Number(compact);
  return goal > 0 && Number.isSafeInteger(goal) ? goal : undefined;
}
