// Writing days, the streak of consecutive writing days, and the account's
// writing preferences on this device.
import { dayAt, formatDay, parseDay, shiftDay, streakEnding, type WritingStats } from '@ombrail/core';
import type { StorageAdapter, WritingDayRecord } from '@ombrail/storage';
import { PREFERENCES_KEY } from './constants';

export const FONT_FAMILIES = ['Literata', 'Inter', 'EB Garamond', 'Courier Prime'] as const;
export type FontFamily = (typeof FONT_FAMILIES)[number];

export interface WritingPreferences {
  fontFamily: FontFamily;
  fontSize: number;
  pageWidth: number;
  typography: boolean;
  spellcheck: boolean;
  typewriter: boolean;
  dimNeighbours: boolean;
  sessionMinutes: number;
  breakMinutes: number;
  dailyGoal: number | null;
}

export const DEFAULT_WRITING_PREFERENCES: Readonly<WritingPreferences> = Object.freeze({
  fontFamily: 'Literata',
  fontSize: 19,
  pageWidth: 68,
  typography: true,
  spellcheck: true,
  typewriter: true,
  dimNeighbours: true,
  sessionMinutes: 25,
  breakMinutes: 5,
  dailyGoal: 1500,
});

export interface WritingToday {
  words: number;
  goal: number | null;
  streak: number;
}

/** Days read at once when counting a streak. */
export const STREAK_WINDOW_DAYS = 62;

/** Words per day, every project together. */
export function wordsByDay(records: readonly WritingDayRecord[]): Map<string, number> {
  const totals = new Map<string, number>();
  for (const record of records) totals.set(record.day, (totals.get(record.day) ?? 0) + record.words);
  return totals;
}

/** The streak ending today (or yesterday: a streak is not broken before midnight), and whether it reached `from`. */
export function streakFrom(totals: ReadonlyMap<string, number>, today: string, from: string): { streak: number; reached: boolean } {
  const wrote = (day: number) => (totals.get(formatDay(day)) ?? 0) > 0;
  return streakEnding(parseDay(today) ?? Number.NaN, wrote, parseDay(from) ?? Number.NEGATIVE_INFINITY);
}

function wholeIn(value: unknown, min: number, max: number, fallback: number): number {
  return typeof value === 'number' && Number.isInteger(value) && value >= min && value <= max ? value : fallback;
}

function flag(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

/** Any stored value as valid preferences: each invalid field takes its default. */
export function sanitizePreferences(stored: unknown): WritingPreferences {
  const source = typeof stored === 'object' && stored !== null ? (stored as Record<string, unknown>) : {};
  const d = DEFAULT_WRITING_PREFERENCES;
  return {
    fontFamily: FONT_FAMILIES.includes(source.fontFamily as FontFamily) ? (source.fontFamily as FontFamily) : d.fontFamily,
    fontSize: wholeIn(source.fontSize, 16, 24, d.fontSize),
    pageWidth: wholeIn(source.pageWidth, 52, 88, d.pageWidth),
    typography: flag(source.typography, d.typography),
    spellcheck: flag(source.spellcheck, d.spellcheck),
    typewriter: flag(source.typewriter, d.typewriter),
    dimNeighbours: flag(source.dimNeighbours, d.dimNeighbours),
    sessionMinutes: wholeIn(source.sessionMinutes, 5, 120, d.sessionMinutes),
    breakMinutes: wholeIn(source.breakMinutes, 1, 60, d.breakMinutes),
    dailyGoal: source.dailyGoal === null ? null : wholeIn(source.dailyGoal, 1, 100_000, 1500),
  };
}

/** What the writing operations need of their workspace. */
export interface WritingDeps {
  storage: StorageAdapter;
  now: () => number;
  emit: (topic: 'writing' | 'preferences') => void;
  /** The workspace's settings queue: one read-modify-write at a time. */
  settings: <T>(task: () => Promise<T>) => Promise<T>;
}

/** Adds written words and seconds to today's row of the project; deletions never subtract. */
export async function recordWriting(deps: WritingDeps, projectId: string, wordsAdded: number, seconds: number): Promise<void> {
  const words = Math.max(0, Math.round(wordsAdded) || 0);
  const time = Math.max(0, Math.round(seconds) || 0);
  if (words === 0 && time === 0) return;
  await deps.storage.addWritingDay({ day: dayAt(deps.now()), projectId, words, seconds: time });
  deps.emit('writing');
}

export async function preferences(deps: Pick<WritingDeps, 'storage'>): Promise<WritingPreferences> {
  return sanitizePreferences(await deps.storage.getSetting(PREFERENCES_KEY));
}

/** Lays the patch over the current preferences; an invalid field becomes its default. */
export async function setPreferences(deps: WritingDeps, patch: Partial<WritingPreferences>): Promise<WritingPreferences> {
  const next = await deps.settings(async () => {
    const merged = sanitizePreferences({ ...(await preferences(deps)), ...patch });
    await deps.storage.setSetting(PREFERENCES_KEY, merged);
    return merged;
  });
  deps.emit('preferences');
  deps.emit('writing');
  return next;
}

/** Today's figure as the statistics count it. */
export function todayOf(stats: Pick<WritingStats, 'today' | 'streak'>): WritingToday {
  return { words: stats.today.words, goal: stats.today.goal, streak: stats.streak.current };
}

export async function today(deps: Pick<WritingDeps, 'storage' | 'now'>): Promise<WritingToday> {
  const day = dayAt(deps.now());
  const goal = (await preferences(deps)).dailyGoal;
  let from = shiftDay(day, -(STREAK_WINDOW_DAYS - 1));
  const totals = wordsByDay(await deps.storage.writingDays(from, day));
  let result = streakFrom(totals, day, from);
  while (result.reached) {
    const older = await deps.storage.writingDays(shiftDay(from, -STREAK_WINDOW_DAYS), shiftDay(from, -1));
    if (older.length === 0) break;
    for (const [d, words] of wordsByDay(older)) totals.set(d, (totals.get(d) ?? 0) + words);
    from = shiftDay(from, -STREAK_WINDOW_DAYS);
    result = streakFrom(totals, day, from);
  }
  return { words: totals.get(day) ?? 0, goal, streak: result.streak };
}
