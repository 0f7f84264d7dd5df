// Civil days as whole day numbers since 1970-01-01, computed in UTC so that
// days of 23 or 25 hours at clock changes each count as one day.

const DAY_MS = 86_400_000;
const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const MONTH = /^(\d{4})-(\d{2})$/;

function pad(value: number, width: number): string {
  return String(value).padStart(width, '0');
}

function utcTime(year: number, month: number, day: number): number {
  const date = new Date(0);
  // setUTCFullYear, unlike Date.UTC, keeps years 0 to 99 as written.
  date.setUTCFullYear(year, month - 1, day);
  return date.getTime();
}

/** The day number of "YYYY-MM-DD", or null when it is not a real date. */
export function parseDay(day: unknown): number | null {
  if (typeof day !== 'string') return null;
  const m = DAY.exec(day);
  if (!m) return null;
  const [year, month, date] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const time = utcTime(year, month, date);
  const back = new Date(time);
  if (back.getUTCFullYear() !== year || back.getUTCMonth() !== month - 1 || back.getUTCDate() !== date) return null;
  return Math.round(time / DAY_MS);
}

export function formatDay(n: number): string {
  const date = new Date(n * DAY_MS);
  return `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1, 2)}-${pad(date.getUTCDate(), 2)}`;
}

export function addDays(n: number, days: number): number {
  return n + days;
}

/** "YYYY-MM" of a day number. */
export function monthKey(n: number): string {
  return formatDay(n).slice(0, 7);
}

/** The month before a "YYYY-MM" month; January gives December of the year before. */
export function previousMonth(month: string): string {
  const m = MONTH.exec(month);
  if (!m) return month;
  const year = Number(m[1]);
  const index = Number(m[2]);
  return index <= 1 ? `${pad(year - 1, 4)}-12` : `${pad(year, 4)}-${pad(index - 1, 2)}`;
}

/** The civil day of an instant in the device's time zone. */
export function localDay(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

/** 0 for Sunday; 1970-01-01 was a Thursday. */
export function weekday(n: number): number {
  return (((n + 4) % 7) + 7) % 7;
}

/** The civil day of an instant given in milliseconds, in the device's time zone. */
export function dayAt(time: number): string {
  return localDay(new Date(time));
}

/**
 * The "YYYY-MM-DD" day `delta` days from another, counted on the calendar
 * (whole days, so a change of daylight saving time moves nothing); a missing
 * part counts as 1970, January or the 1st.
 */
export function shiftDay(day: string, delta: number): string {
  const [year, month, date] = day.split('-').map((part) => Number.parseInt(part, 10));
  const time = utcTime(Number.isFinite(year) ? year! : 1970, Number.isFinite(month) ? month! : 1, Number.isFinite(date) ? date! : 1);
  return formatDay(Math.round(time / DAY_MS) + Math.trunc(delta));
}

/**
 * The run of writing days ending today, or yesterday while today has no
 * words yet (a streak is not broken before midnight), and whether it reached
 * back to `from`, where the caller's days may stop.
 */
export function streakEnding(today: number, wrote: (day: number) => boolean, from: number = Number.NEGATIVE_INFINITY): { streak: number; reached: boolean } {
  let day = wrote(today) ? today : today - 1;
  let streak = 0;
  while (wrote(day)) {
    streak += 1;
    if (day <= from) return { streak, reached: true };
    day -= 1;
  }
  return { streak, reached: false };
}
