// Reading of a scene's free `when` field ("Jour 3", "14 juillet 1910",
// "8 h 30"...) into a sortable story time. French and English forms are read
// whatever the language, which only orders day and month in numeric dates.

export interface StoryTime {
  /** A day ordinal: the number written, or for a date the days since 1970-01-01. */
  day: number | null;
  /** YYYY-MM-DD when a date was read. */
  date: string | null;
  /** HH:MM, 00:00 to 23:59. */
  time: string | null;
}

const WEEKDAYS =
  /(?<![\p{L}\p{N}])(?:lundi|mardi|mercredi|jeudi|vendredi|samedi|dimanche|monday|tuesday|wednesday|thursday|friday|saturday|sunday|mon|tues|tue|wed|thurs|thu|fri|sat|sun)(?![\p{L}\p{N}])\.?/gu;

const MONTHS: ReadonlyArray<[string, number]> = (
  [
    ['janvier', 1], ['janv', 1], ['fevrier', 2], ['fevr', 2], ['fev', 2], ['mars', 3], ['avril', 4], ['avr', 4],
    ['mai', 5], ['juin', 6], ['juillet', 7], ['juil', 7], ['aout', 8], ['septembre', 9], ['sept', 9],
    ['octobre', 10], ['oct', 10], ['novembre', 11], ['nov', 11], ['decembre', 12], ['dec', 12],
    ['january', 1], ['jan', 1], ['february', 2], ['feb', 2], ['march', 3], ['mar', 3], ['april', 4], ['apr', 4],
    ['may', 5], ['june', 6], ['jun', 6], ['july', 7], ['jul', 7], ['august', 8], ['aug', 8],
    ['september', 9], ['sep', 9], ['october', 10], ['november', 11], ['december', 12],
  ] as Array<[string, number]>
).sort((a, b) => b[0].length - a[0].length);
const MONTH_NUMBER = new Map(MONTHS);
const MONTH = `(${MONTHS.map(([name]) => name).join('|')})`;
const ORDINAL = '(?:eme|er|re|e|st|nd|rd|th)';

const ISO = /\b(\d{4})-(\d{2})-(\d{2})(?:(?=t)|\b)/;
const DAY_MONTH_YEAR = new RegExp(`(\\d{1,2})${ORDINAL}?\\s+${MONTH}\\.?,?\\s+(\\d{1,4})`);
const MONTH_DAY_YEAR = new RegExp(`${MONTH}\\.?\\s+(\\d{1,2})${ORDINAL}?,?\\s+(\\d{1,4})`);
const NUMERIC = /(\d{1,2})[/.](\d{1,2})[/.](\d{4})/;

const MERIDIEM = '(am|pm|a\\.m\\.|p\\.m\\.)(?![\\p{L}\\p{N}_])';
const CLOCK = new RegExp(`(\\d{1,2}):(\\d{2})(?::\\d{2})?(?:\\s*${MERIDIEM})?`, 'u');
const HOUR_MERIDIEM = new RegExp(`(\\d{1,2})\\s*${MERIDIEM}`, 'u');
const HOUR_H = /(\d{1,2})\s*h(?:\s*(\d{2}))?/;

const DAY_WORD = /(?:jour|day|j|d)\s*\.?\s*(\d{1,6})/;
const ORDINAL_DAY = new RegExp(`(\\d{1,6})\\s*${ORDINAL}\\s+(?:jour|day)`);
const SEPARATORS = /[\s,;.:\-–—()]+/g;

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/** Days from 1970-01-01 to a valid date of the proleptic Gregorian calendar, or null. */
function dayNumber(year: number, month: number, day: number): number | null {
  if (month < 1 || month > 12 || day < 1 || day > 31) return null;
  const date = new Date(0);
  // setUTCFullYear takes years below 100 as written.
  date.setUTCFullYear(year, month - 1, day);
  if (date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) return null;
  return Math.round(date.getTime() / 86_400_000);
}

interface Found {
  value: StoryTime['date'];
  day: number;
}

function readDate(text: string, english: boolean): { found: Found | null; rest: string } {
  const patterns: Array<[RegExp, (m: RegExpExecArray) => [number, number, number]]> = [
    [ISO, (m) => [+m[1]!, +m[2]!, +m[3]!]],
    [DAY_MONTH_YEAR, (m) => [+m[3]!, MONTH_NUMBER.get(m[2]!)!, +m[1]!]],
    [MONTH_DAY_YEAR, (m) => [+m[3]!, MONTH_NUMBER.get(m[1]!)!, +m[2]!]],
    [
      NUMERIC,
      (m) => {
        const first = +m[1]!;
        const second = +m[2]!;
        const year = +m[3]!;
        if (english) return first > 12 ? [year, second, first] : [year, first, second];
        return second > 12 ? [year, first, second] : [year, second, first];
      },
    ],
  ];
  for (const [pattern, parts] of patterns) {
    const match = pattern.exec(text);
    if (!match) continue;
    const [year, month, day] = parts(match);
    const number = dayNumber(year, month, day);
    if (number === null) continue;
    return {
      found: { value: `${pad(year, 4)}-${pad(month)}-${pad(day)}`, day: number },
      rest: text.slice(0, match.index) + ' ' + text.slice(match.index + match[0].length),
    };
  }
  return { found: null, rest: text };
}

function readTime(text: string): { time: string | null; rest: string } {
  const patterns: Array<[RegExp, (m: RegExpExecArray) => [number, number, string | undefined]]> = [
    [CLOCK, (m) => [+m[1]!, +m[2]!, m[3]]],
    [HOUR_MERIDIEM, (m) => [+m[1]!, 0, m[2]]],
    [HOUR_H, (m) => [+m[1]!, m[2] === undefined ? 0 : +m[2], undefined]],
  ];
  for (const [pattern, parts] of patterns) {
    const match = pattern.exec(text);
    if (!match) continue;
    let [hours, minutes, meridiem] = parts(match);
    if (meridiem !== undefined) {
      if (hours < 1 || hours > 12) continue;
      hours = (hours % 12) + (meridiem.startsWith('p') ? 12 : 0);
    }
    if (hours > 23 || minutes > 59) continue;
    return {
      time: `${pad(hours)}:${pad(minutes)}`,
      rest: text.slice(0, match.index) + ' ' + text.slice(match.index + match[0].length),
    };
  }
  return { time: null, rest: text };
}

function readDay(text: string): number | null {
  const word = DAY_WORD.exec(text) ?? ORDINAL_DAY.exec(text);
  if (word) return Number(word[1]);
  const bare = text.replace(SEPARATORS, ' ').trim();
  return /^\d{1,6}$/.test(bare) ? Number(bare) : null;
}

/** Reads a scene's `when`; anything unreadable gives nulls. */
export function parseStoryTime(when: string, language: string): StoryTime {
  const english = typeof language === 'string' && language.trim().toLowerCase().split(/[-_]/)[0] === 'en';
  const normalised = (typeof when === 'string' ? when : '')
    .replace(/[\u00a0\u202f\u2007\u2009]/g, ' ')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .trim()
    .replace(WEEKDAYS, ' ');
  if (normalised.trim() === '') return { day: null, date: null, time: null };
  const { found, rest } = readDate(normalised, english);
  const { time, rest: left } = readTime(rest);
  return { day: found ? found.day : readDay(left), date: found ? found.value : null, time };
}
