import { fail } from '../shared/errors';
import { formatDay, monthKey, parseDay, previousMonth, streakEnding, weekday } from './calendar';

export interface DayStat {
  /** The local civil day, "YYYY-MM-DD". */
  day: string;
  projectId: string;
  words: number;
  seconds: number;
}

export interface StatsInput {
  days: DayStat[];
  today: string;
  dailyGoal: number | null;
  project?: { words: number; wordGoal: number | null; deadline: string | null };
  /** 0 for Sunday, 1 for Monday (default). */
  weekStartsOn?: 0 | 1;
}

export interface WritingStats {
  today: { words: number; seconds: number; goal: number | null };
  streak: { current: number; best: number };
  last30: { day: string; words: number; seconds: number }[];
  weeks: { week: string; words: number }[];
  months: { month: string; words: number }[];
  averagePerWritingDay: number;
  estimatedFinish: string | null;
  neededPerDay: number | null;
}

function amount(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
}

/** Goals and statistics from the recorded writing days (all projects and devices given). */
export function writingStats(input: StatsInput): WritingStats {
  const today = parseDay(input.today);
  if (today === null) fail('invalid_day');

  const totals = new Map<number, { words: number; seconds: number }>();
  for (const entry of Array.isArray(input.days) ? input.days : []) {
    const n = parseDay(entry?.day);
    if (n === null) continue;
    const total = totals.get(n) ?? { words: 0, seconds: 0 };
    total.words += amount(entry.words);
    total.seconds += amount(entry.seconds);
    totals.set(n, total);
  }
  const wordsOn = (n: number) => totals.get(n)?.words ?? 0;

  const last30 = [];
  for (let n = today - 29; n <= today; n++) {
    last30.push({ day: formatDay(n), words: wordsOn(n), seconds: totals.get(n)?.seconds ?? 0 });
  }
  const words30 = last30.reduce((sum, d) => sum + d.words, 0);
  const writingDays30 = last30.filter((d) => d.words > 0).length;

  let best = 0;
  let run = 0;
  let previous = Number.NaN;
  for (const n of [...totals.keys()].filter((n) => n <= today && wordsOn(n) > 0).sort((a, b) => a - b)) {
    run = n === previous + 1 ? run + 1 : 1;
    best = Math.max(best, run);
    previous = n;
  }
  const current = streakEnding(today, (n) => wordsOn(n) > 0).streak;

  const startsOn = input.weekStartsOn === 0 ? 0 : 1;
  const thisWeek = today - ((weekday(today) - startsOn + 7) % 7);
  const weeks = [];
  for (let k = 11; k >= 0; k--) {
    const start = thisWeek - 7 * k;
    let words = 0;
    for (let n = start; n < start + 7; n++) words += wordsOn(n);
    weeks.push({ week: formatDay(start), words });
  }

  const monthKeys = [monthKey(today)];
  while (monthKeys.length < 12) monthKeys.unshift(previousMonth(monthKeys[0] as string));
  const byMonth = new Map(monthKeys.map((m) => [m, 0]));
  for (const [n, total] of totals) {
    if (n > today) continue;
    const key = monthKey(n);
    const sum = byMonth.get(key);
    if (sum !== undefined) byMonth.set(key, sum + total.words);
  }

  let estimatedFinish: string | null = null;
  let neededPerDay: number | null = null;
  const goal = input.project?.wordGoal;
  if (input.project && typeof goal === 'number' && Number.isFinite(goal) && goal > 0) {
    const remaining = goal - amount(input.project.words);
    if (remaining <= 0) {
      estimatedFinish = formatDay(today);
    } else {
      // remaining / (words30 / 30), kept in integers where it can be.
      if (words30 > 0) estimatedFinish = formatDay(today + Math.ceil((remaining * 30) / words30));
      const deadline = parseDay(input.project.deadline);
      if (deadline !== null) neededPerDay = Math.ceil(remaining / Math.max(1, deadline - today + 1));
    }
  }

  return {
    today: { words: wordsOn(today), seconds: totals.get(today)?.seconds ?? 0, goal: input.dailyGoal },
    streak: { current, best: Math.max(best, current) },
    last30,
    weeks,
    months: monthKeys.map((month) => ({ month, words: byMonth.get(month) ?? 0 })),
    averagePerWritingDay: writingDays30 > 0 ? Math.round(words30 / writingDays30) : 0,
    estimatedFinish,
    neededPerDay,
  };
}
