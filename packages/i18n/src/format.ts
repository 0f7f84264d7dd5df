import type { Locale } from './catalog';

export interface Formatter {
  /** Decimal form with grouping. */
  readonly number: (value: number) => string;
  /** A ratio as a whole percentage. */
  readonly percent: (ratio: number) => string;
  /** With the given options, else the long date style; a moment that is no date reads as unknown. */
  readonly date: (value: Date | number, options?: Intl.DateTimeFormatOptions) => string;
  /** The day and short month, with the year when it is not the reference's (by default now's); unknown when it is no date. */
  readonly shortDate: (value: Date | number, now?: Date | number) => string;
  /** How long ago (or when) a moment is, as a reader of a list of changes expects it; unknown when it is no date. */
  readonly relative: (value: Date | number, now?: Date | number) => string;
  /** The conjunction list form. */
  readonly list: (items: readonly string[]) => string;
}

const FORMAT_LOCALE: Record<Locale, string> = { fr: 'fr-FR', en: 'en-GB' };

/**
 * What a date that cannot be read shows: a malformed date from the server
 * (`Date.parse` of a bad text is NaN) must cost its own label only, never the
 * page, as `Intl.DateTimeFormat` throws on a time value it cannot place.
 */
const UNKNOWN_DATE: Record<Locale, string> = { fr: 'date inconnue', en: 'unknown date' };

/** The furthest moment a JavaScript date can hold, either side of the epoch. */
const MAX_TIME = 8.64e15;

const MINUTE = 60_000;
const HOUR = 3_600_000;
const DAY = 86_400_000;

const toMs = (value: Date | number): number => (value instanceof Date ? value.getTime() : typeof value === 'number' ? value : Number.NaN);
const isTime = (ms: number): boolean => Number.isFinite(ms) && Math.abs(ms) <= MAX_TIME;

/**
 * Calendar days from the local day of `from` to the local day of `to`.
 * Counting elapsed milliseconds would be off by one across a daylight-saving
 * change, where a local day lasts 23 or 25 hours.
 */
export function calendarDaysBetween(from: number, to: number): number {
  const a = new Date(from);
  const b = new Date(to);
  const dayA = Date.UTC(a.getFullYear(), a.getMonth(), a.getDate());
  const dayB = Date.UTC(b.getFullYear(), b.getMonth(), b.getDate());
  return Math.round((dayB - dayA) / DAY);
}

const capitalise = (text: string): string => text.charAt(0).toLocaleUpperCase() + text.slice(1);

/**
 * French writes the first of a month as an ordinal (« 1er janvier »), which
 * Intl does not: the day is marked wherever a month is written in words.
 */
function writeDate(locale: Locale, format: Intl.DateTimeFormat, at: number): string {
  if (locale !== 'fr') return format.format(at);
  const parts = format.formatToParts(at);
  const monthInWords = parts.some((part) => part.type === 'month' && !/^\d+$/.test(part.value));
  if (!monthInWords || !parts.some((part) => part.type === 'day' && part.value === '1')) return format.format(at);
  return parts.map((part) => (part.type === 'day' && part.value === '1' ? '1er' : part.value)).join('');
}

/** Made on first use, then kept: building an Intl formatter loads its locale data. */
function once<T>(make: () => T): () => T {
  let made: T | undefined;
  return () => (made ??= make());
}

/**
 * A locale's formatters, each built the first time it is asked for (a page
 * showing numbers only never pays for dates or lists); dates keep one
 * formatter per set of options.
 */
export function createFormatter(locale: Locale): Formatter {
  const tag = FORMAT_LOCALE[locale];
  const numbers = once(() => new Intl.NumberFormat(tag));
  const percents = once(() => new Intl.NumberFormat(tag, { style: 'percent', maximumFractionDigits: 0 }));
  const lists = once(() => new Intl.ListFormat(tag, { style: 'long', type: 'conjunction' }));
  const relatives = once(() => new Intl.RelativeTimeFormat(tag, { numeric: 'auto' }));
  const times = once(() => new Intl.DateTimeFormat(tag, { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }));
  const dayMonth = once(() => new Intl.DateTimeFormat(tag, { day: 'numeric', month: 'short' }));
  const dayMonthYear = once(() => new Intl.DateTimeFormat(tag, { day: 'numeric', month: 'short', year: 'numeric' }));
  const dates = new Map<string, Intl.DateTimeFormat>();
  const dateFormat = (options: Intl.DateTimeFormatOptions = { dateStyle: 'long' }): Intl.DateTimeFormat => {
    const key = JSON.stringify(options);
    let format = dates.get(key);
    if (!format) dates.set(key, (format = new Intl.DateTimeFormat(tag, options)));
    return format;
  };

  const shortDate = (value: Date | number, now: Date | number = Date.now()): string => {
    const at = toMs(value);
    if (!isTime(at)) return UNKNOWN_DATE[locale];
    const sameYear = new Date(at).getFullYear() === new Date(toMs(now)).getFullYear();
    return writeDate(locale, sameYear ? dayMonth() : dayMonthYear(), at);
  };

  const relative = (value: Date | number, now: Date | number = Date.now()): string => {
    const at = toMs(value);
    const ref = toMs(now);
    if (!isTime(at) || !isTime(ref)) return UNKNOWN_DATE[locale];
    const diff = ref - at;
    if (diff >= 0 && diff < MINUTE) return relatives().format(0, 'second');
    if (diff >= MINUTE && diff < HOUR) return relatives().format(-Math.round(diff / MINUTE), 'minute');
    const days = calendarDaysBetween(ref, at);
    if (days === 0 || days === -1) return `${capitalise(relatives().format(days, 'day'))}, ${times().format(at)}`;
    return shortDate(at, ref);
  };

  return {
    number: (value) => numbers().format(value),
    percent: (ratio) => percents().format(ratio),
    date: (value, options) => {
      const at = toMs(value);
      return isTime(at) ? writeDate(locale, dateFormat(options), at) : UNKNOWN_DATE[locale];
    },
    shortDate,
    relative,
    list: (items) => lists().format(items),
  };
}
