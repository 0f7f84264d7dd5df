// The statistics page's readings of the figures: civil days as dates, a
// duration in hours and minutes, and the streak calendar's levels.

/**
 * The local date at noon of a "YYYY-MM-DD" day, so that no time zone moves
 * it to a neighbouring day when it is formatted; missing parts read as
 * 1970, January, 1st.
 */
export function dayDate(day: string): Date {
  const [year, month, date] = day.split('-').map((part) => Number.parseInt(part, 10));
  const result = new Date(1970, 0, 1, 12);
  // setFullYear, unlike the constructor, keeps years 0 to 99 as written.
  result.setFullYear(year || 1970, (month || 1) - 1, date || 1);
  return result;
}

/** The first day of a "YYYY-MM" month, at noon. */
export function monthDate(month: string): Date {
  return dayDate(`${month}-01`);
}

/** Whole hours and the remaining minutes, the seconds rounded to the nearest minute. */
export function durationParts(seconds: number): { h: number; m: number } {
  const minutes = Math.max(0, Math.round(seconds / 60)) || 0;
  return { h: Math.floor(minutes / 60), m: minutes % 60 };
}

/**
 * One level per day, 0 to 3, against the daily goal, or without one against
 * the period's best day: the goal reached (or the best day) 3, half of it 2,
 * any other writing day 1, no writing 0.
 */
export function streakLevels(days: readonly { words: number }[], goal: number | null): number[] {
  const reference = typeof goal === 'number' && goal > 0 ? goal : Math.max(0, ...days.map((day) => (day.words > 0 ? day.words : 0)));
  return days.map(({ words }) => {
    if (!(words > 0)) return 0;
    if (reference === 0) return 1;
    const ratio = words / reference;
    return ratio >= 1 ? 3 : ratio >= 0.5 ? 2 : 1;
  });
}
