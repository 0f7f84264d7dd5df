import { createTranslator } from '@ombrail/i18n';
import { onTestFinished, expect, test } from 'vitest';
import { dayDate, durationParts, monthDate, streakLevels } from './stats-model';

const words = (...counts: number[]) => counts.map((n) => ({ words: n }));

test.each([null, 0, -5])('without a daily goal (%s) the best day is the reference', (goal) => {
  expect(streakLevels(words(0, 400, 200, 199, 1, -3), goal)).toEqual([0, 3, 2, 1, 1, 0]);
  // Nobody wrote: every day is empty, nothing divides by zero.
  expect(streakLevels(words(0, 0), goal)).toEqual([0, 0]);
});

test('a daily goal is the reference, and passing it is still the top level', () => {
  expect(streakLevels(words(1000, 3000, 500, 499, 0), 1000)).toEqual([3, 3, 2, 1, 0]);
});

test.each([
  [59, { h: 0, m: 1 }, '1 min', '1 min'],
  [3570, { h: 1, m: 0 }, '1 h 0', '1 h 0 min'],
  [29, { h: 0, m: 0 }, '0 min', '0 min'],
  [-90, { h: 0, m: 0 }, '0 min', '0 min'],
  [7_290, { h: 2, m: 2 }, '2 h 2', '2 h 2 min'],
])('%i seconds read as %j', (seconds, parts, french, english) => {
  expect(durationParts(seconds)).toEqual(parts);
  expect(createTranslator('fr').t('stats.duration', parts)).toBe(french);
  expect(createTranslator('en').t('stats.duration', parts)).toBe(english);
});

test.each(['Pacific/Kiritimati', 'America/Los_Angeles'])('under %s a day is formatted as itself', (zone) => {
  const before = process.env.TZ;
  process.env.TZ = zone;
  onTestFinished(() => {
    if (before === undefined) delete process.env.TZ;
    else process.env.TZ = before;
  });
  const shown = (date: Date) => new Intl.DateTimeFormat('en-CA', { year: 'numeric', month: '2-digit', day: '2-digit' }).format(date);
  for (const day of ['2026-01-01', '2026-03-08', '2026-03-29', '2026-11-01', '2026-12-31']) expect(shown(dayDate(day))).toBe(day);
  expect(shown(monthDate('2026-02'))).toBe('2026-02-01');
  // Missing parts read as 1970, January, 1st.
  expect(shown(dayDate(''))).toBe('1970-01-01');
  expect(shown(dayDate('2026'))).toBe('2026-01-01');
});
