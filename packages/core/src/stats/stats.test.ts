import { describe, expect, it } from 'vitest';
import { addDays, formatDay, localDay, monthKey, parseDay, previousMonth } from './calendar';
import { writingStats, type DayStat, type StatsInput } from './stats';

const TODAY = '2026-03-08'; // a Sunday

function day(offset: number): string {
  return formatDay(addDays(parseDay(TODAY)!, offset));
}

function entry(dayText: string, words: number, projectId = 'p', seconds = 60): DayStat {
  return { day: dayText, projectId, words, seconds };
}

function stats(days: DayStat[], more: Partial<StatsInput> = {}) {
  return writingStats({ days, today: TODAY, dailyGoal: 500, ...more });
}

describe('calendar', () => {
  it.each([
    ['1970-01-01', 0],
    ['1969-12-31', -1],
    ['2024-02-29', 19782],
    ['0099-06-01', parseDay('0099-06-01')],
    ['2026-02-30', null],
    ['2025-02-29', null],
    ['2026-13-01', null],
    ['2026-3-08', null],
    [' 2026-03-08', null],
  ])('parseDay(%s)', (text, expected) => {
    const n = parseDay(text);
    expect(n).toBe(expected);
    if (n !== null) expect(formatDay(n)).toBe(text);
  });

  it('steps months and reads local days', () => {
    expect(previousMonth('2026-01')).toBe('2025-12');
    expect(previousMonth('2026-10')).toBe('2026-09');
    expect(monthKey(parseDay('2026-03-31')!)).toBe('2026-03');
    expect(localDay(new Date(2026, 0, 5, 23, 59))).toBe('2026-01-05');
  });
});

describe('writingStats', () => {
  it('adds up one day across projects and ignores impossible days and bad amounts', () => {
    const result = stats([
      entry(TODAY, 300, 'a', 600),
      entry(TODAY, 200, 'b', 60),
      entry('2026-02-30', 5000),
      entry('yesterday', 5000),
      entry(day(-1), Number.NaN),
      entry(day(-1), -40),
      entry(day(-2), Infinity),
    ]);
    expect(result.today).toEqual({ words: 500, seconds: 660, goal: 500 });
    expect(result.last30).toHaveLength(30);
    expect(result.last30[0]).toEqual({ day: day(-29), words: 0, seconds: 0 });
    expect(result.last30[29]).toEqual({ day: TODAY, words: 500, seconds: 660 });
    expect(result.months.at(-1)).toEqual({ month: '2026-03', words: 500 });
    expect(result.averagePerWritingDay).toBe(500);
  });

  it.each([
    ['today, yesterday and the day before', [0, -1, -2], 3, 3],
    ['yesterday only', [-1], 1, 1],
    ['neither today nor yesterday', [-2, -3, -5, -6, -7, -8], 0, 4],
    ['a run that ended long ago', [0, -40, -41, -42, -43, -44], 1, 5],
    ['days after today', [1, 2, 3, 0], 1, 1],
  ])('streaks: %s', (_name, offsets, current, best) => {
    expect(stats(offsets.map((o) => entry(day(o), 10))).streak).toEqual({ current, best });
  });

  it('starts weeks on the chosen day', () => {
    const days = [entry(day(-6), 100), entry(day(-7), 20), entry(TODAY, 3)];
    const monday = stats(days).weeks;
    expect(monday).toHaveLength(12);
    expect(monday.at(-1)).toEqual({ week: '2026-03-02', words: 103 });
    expect(monday.at(-2)).toEqual({ week: '2026-02-23', words: 20 });
    expect(monday[0]!.week).toBe('2025-12-15');
    const sunday = stats(days, { weekStartsOn: 0 }).weeks;
    expect(sunday.at(-1)).toEqual({ week: TODAY, words: 3 });
    expect(sunday.at(-2)).toEqual({ week: '2026-03-01', words: 120 });
  });

  it('keys twelve months back across the year', () => {
    const result = stats([entry('2025-04-30', 7), entry('2025-03-31', 9), entry('2026-03-09', 11)]);
    expect(result.months.map((m) => m.month)).toEqual([
      '2025-04', '2025-05', '2025-06', '2025-07', '2025-08', '2025-09',
      '2025-10', '2025-11', '2025-12', '2026-01', '2026-02', '2026-03',
    ]);
    expect(result.months[0]!.words).toBe(7);
    expect(result.months.at(-1)!.words).toBe(0); // tomorrow is not counted
  });

  it.each([
    ['at the pace of the last 30 days', { deadline: null }, day(67), null],
    ['with a deadline in 9 days', { deadline: day(9) }, day(67), 2000],
    ['with a deadline passed', { deadline: day(-1) }, day(67), 20000],
    ['with a malformed deadline', { deadline: '2026-02-30' }, day(67), null],
  ])('projects %s', (_name, project, finish, needed) => {
    // 9,000 words over the last 30 days, some of them written 31 days ago.
    const days = [entry(day(-29), 4000), entry(day(-3), 5000), entry(day(-30), 100_000)];
    const result = stats(days, { project: { words: 60_000, wordGoal: 80_000, ...project } });
    expect(result.estimatedFinish).toBe(finish);
    expect(result.neededPerDay).toBe(needed);
    expect(result.averagePerWritingDay).toBe(4500);
  });

  it('has no projection without a goal or pace, and is done once reached', () => {
    expect(stats([entry(TODAY, 10)], { project: { words: 10, wordGoal: 0, deadline: day(3) } })).toMatchObject({
      estimatedFinish: null,
      neededPerDay: null,
    });
    expect(stats([], { project: { words: 10, wordGoal: 100, deadline: day(3) } })).toMatchObject({
      estimatedFinish: null,
      neededPerDay: 23,
    });
    expect(stats([], { project: { words: 100, wordGoal: 100, deadline: day(3) } })).toMatchObject({
      estimatedFinish: TODAY,
      neededPerDay: null,
    });
  });

  it('refuses a malformed today', () => {
    expect(() => stats([], { today: '2026-02-30' })).toThrow('invalid_day');
  });
});
