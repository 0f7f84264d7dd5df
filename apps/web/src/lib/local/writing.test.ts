import { dayAt, serialQueue, shiftDay } from '@ombrail/core';
import { MemoryStorage } from '@ombrail/storage';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PREFERENCES_KEY } from './constants';
import {
  DEFAULT_WRITING_PREFERENCES,
  recordWriting,
  sanitizePreferences,
  setPreferences,
  today,
  type WritingDeps,
} from './writing';

const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = 'Europe/Paris';
});
afterAll(() => {
  process.env.TZ = zone;
});

function deps(time: number) {
  const storage = new MemoryStorage();
  const emitted: string[] = [];
  const d: WritingDeps = { storage, now: () => time, emit: (topic) => emitted.push(topic), settings: serialQueue() };
  return { storage, emitted, d };
}

describe('calendar days', () => {
  it.each([
    ['2024-03-30', 1, '2024-03-31'], // the night the clocks go forward in Paris
    ['2024-03-31', 1, '2024-04-01'],
    ['2024-10-27', -1, '2024-10-26'], // and back
    ['2024-03-01', -1, '2024-02-29'],
    ['2024-12-31', 1, '2025-01-01'],
    ['2024', 0, '2024-01-01'],
    ['', 0, '1970-01-01'],
  ])('shiftDay(%j, %d) is %s', (day, delta, expected) => {
    expect(shiftDay(day, delta)).toBe(expected);
  });

  it('reads the local date: 23:59 and 00:01 in Paris are two days', () => {
    expect(dayAt(Date.parse('2024-03-30T23:59:00+01:00'))).toBe('2024-03-30');
    expect(dayAt(Date.parse('2024-03-31T00:01:00+01:00'))).toBe('2024-03-31');
    expect(dayAt(Date.parse('2024-03-30T23:30:00Z'))).toBe('2024-03-31');
  });
});

describe('sanitizePreferences', () => {
  it.each([
    [{ fontSize: 19.5 }, 'fontSize', 19],
    [{ fontSize: 30 }, 'fontSize', 19],
    [{ fontSize: '19' }, 'fontSize', 19],
    [{ fontSize: 16 }, 'fontSize', 16],
    [{ pageWidth: 88 }, 'pageWidth', 88],
    [{ pageWidth: 89 }, 'pageWidth', 68],
    [{ sessionMinutes: 4 }, 'sessionMinutes', 25],
    [{ breakMinutes: 60 }, 'breakMinutes', 60],
    [{ dailyGoal: null }, 'dailyGoal', null],
    [{ dailyGoal: 0 }, 'dailyGoal', 1500],
    [{ dailyGoal: 100_000 }, 'dailyGoal', 100_000],
    [{ dailyGoal: 100_001 }, 'dailyGoal', 1500],
    [{ fontFamily: 'Comic Sans' }, 'fontFamily', 'Literata'],
    [{ fontFamily: 'EB Garamond' }, 'fontFamily', 'EB Garamond'],
    [{ typewriter: 'yes' }, 'typewriter', true],
    [{ spellcheck: false }, 'spellcheck', false],
  ])('%j gives %s = %j', (stored, field, value) => {
    expect(sanitizePreferences(stored)[field as keyof typeof DEFAULT_WRITING_PREFERENCES]).toBe(value);
  });

  it('reads anything that is not an object as the defaults and drops other fields', () => {
    expect(sanitizePreferences('corrompu')).toEqual(DEFAULT_WRITING_PREFERENCES);
    expect(sanitizePreferences({ extra: 1 })).not.toHaveProperty('extra');
  });

  it('stores an invalid patched field as its default', async () => {
    const { storage, emitted, d } = deps(0);
    await setPreferences(d, { fontFamily: 'Papyrus' as never, fontSize: 22 });
    expect(await storage.getSetting(PREFERENCES_KEY)).toMatchObject({ fontFamily: 'Literata', fontSize: 22 });
    expect(emitted).toEqual(['preferences', 'writing']);
  });
});

describe('writing days', () => {
  const noon = Date.parse('2024-06-15T12:00:00+02:00');

  it('records added words and seconds only, rounded', async () => {
    const { storage, emitted, d } = deps(noon);
    await recordWriting(d, 'p', -12, 30);
    await recordWriting(d, 'p', 0.4, 0.3);
    expect(await storage.writingDays('2024-06-15', '2024-06-15')).toEqual([
      { day: '2024-06-15', projectId: 'p', words: 0, seconds: 30 },
    ]);
    expect(emitted).toEqual(['writing']);
  });

  async function streakWith(days: number[], extra: (d: WritingDeps) => Promise<void> = async () => undefined) {
    const { storage, d } = deps(noon);
    for (const back of days) await storage.addWritingDay({ day: shiftDay('2024-06-15', -back), projectId: 'p', words: 10, seconds: 0 });
    await extra(d);
    return today(d);
  }

  it.each([
    ['yesterday and the day before', [1, 2], 2],
    ['nothing since the day before yesterday', [2, 3, 4], 0],
    ['today, yesterday and the day before', [0, 1, 2], 3],
    ['100 days in a row', Array.from({ length: 100 }, (_, i) => i), 100],
  ])('counts a streak of %s', async (_label, days, streak) => {
    expect((await streakWith(days)).streak).toBe(streak);
  });

  it('gives the day\'s words and goal', async () => {
    const result = await streakWith([1, 2], (d) => recordWriting(d, 'q', 40, 0));
    expect(result).toEqual({ words: 40, goal: 1500, streak: 3 });
  });
});
