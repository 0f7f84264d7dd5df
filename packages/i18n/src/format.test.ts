// @vitest-environment node
// Local days are those of Paris, whose clocks change on 29 March and 25 October 2026.
process.env.TZ = 'Europe/Paris';

import { describe, expect, it } from 'vitest';
import { createFormatter } from './index';

const fr = createFormatter('fr');
const en = createFormatter('en');
const at = (y: number, m: number, d: number, h = 0, min = 0, s = 0) => new Date(y, m - 1, d, h, min, s);

describe('createFormatter', () => {
  it('writes numbers, percentages, lists and dates the language’s way', () => {
    expect(fr.number(1234.5)).toBe('1\u202f234,5');
    expect(en.number(1234.5)).toBe('1,234.5');
    // The runtime's locale data decides which no-break space precedes the sign.
    expect(fr.percent(0.256)).toMatch(/^26[\u00a0\u202f]%$/);
    expect(en.percent(0.256)).toBe('26%');
    expect(fr.list(['A', 'B', 'C'])).toBe('A, B et C');
    expect(en.list(['A', 'B', 'C'])).toBe('A, B and C');
    expect(fr.date(at(2025, 10, 12))).toBe('12 octobre 2025');
    expect(en.date(at(2025, 10, 12).getTime())).toBe('12 October 2025');
    expect(en.date(at(2025, 10, 12), { month: 'long' })).toBe('October');
    // Each set of options keeps its own formatter.
    expect(en.date(at(2025, 11, 3))).toBe('3 November 2025');
    expect(en.date(at(2025, 11, 3), { month: 'long' })).toBe('November');
  });
});

describe('dates', () => {
  const now = at(2026, 6, 15, 10, 0);
  it.each<[string, Date, Intl.DateTimeFormatOptions | undefined, string, string]>([
    ['the first of a month, long', at(2026, 1, 1), undefined, '1er janvier 2026', '1 January 2026'],
    ['the first with a short month', at(2026, 11, 1), { day: 'numeric', month: 'short' }, '1er nov.', '1 Nov'],
    ['the first with a weekday', at(2026, 3, 1), { weekday: 'long', day: 'numeric', month: 'long' }, 'dimanche 1er mars', 'Sunday 1 March'],
    ['the first in figures', at(2026, 1, 1), { day: 'numeric', month: 'numeric', year: 'numeric' }, '01/01/2026', '01/01/2026'],
    ['another day', at(2026, 1, 11), undefined, '11 janvier 2026', '11 January 2026'],
    ['a day alone', at(2026, 1, 1), { day: 'numeric' }, '1', '1'],
  ])('%s', (_, when, options, french, english) => {
    expect(fr.date(when, options)).toBe(french);
    expect(en.date(when, options)).toBe(english);
  });

  it.each<[string, Date, string, string]>([
    ['this year', at(2026, 11, 16), '16 nov.', '16 Nov'],
    ['a later year', at(2099, 11, 16), '16 nov. 2099', '16 Nov 2099'],
    ['an earlier year', at(2025, 12, 31), '31 déc. 2025', '31 Dec 2025'],
    ['the first of a month', at(2027, 1, 1), '1er janv. 2027', '1 Jan 2027'],
  ])('a short date %s', (_, when, french, english) => {
    expect(fr.shortDate(when, now)).toBe(french);
    expect(en.shortDate(when.getTime(), now.getTime())).toBe(english);
  });
});

describe('relative', () => {
  it('runs in the local time zone these cases are written for', () => {
    expect(at(2026, 3, 28, 12).getTimezoneOffset()).toBe(-60);
    expect(at(2026, 3, 30, 12).getTimezoneOffset()).toBe(-120);
  });

  const now = at(2026, 6, 15, 10, 0);
  it.each<[string, Date, string, string]>([
    ['30 seconds ago', at(2026, 6, 15, 9, 59, 30), 'maintenant', 'now'],
    ['59 min 40 s ago', at(2026, 6, 15, 9, 0, 20), 'il y a 60 minutes', '60 minutes ago'],
    ['three minutes ago', at(2026, 6, 15, 9, 57), 'il y a 3 minutes', '3 minutes ago'],
    ['earlier today', at(2026, 6, 15, 7, 5), 'Aujourd’hui, 07:05', 'Today, 07:05'],
    ['later today', at(2026, 6, 15, 18, 30), 'Aujourd’hui, 18:30', 'Today, 18:30'],
    ['yesterday', at(2026, 6, 14, 18, 5), 'Hier, 18:05', 'Yesterday, 18:05'],
    ['two days ago', at(2026, 6, 13, 23, 59), '13 juin', '13 Jun'],
    ['tomorrow', at(2026, 6, 16, 0, 1), '16 juin', '16 Jun'],
    ['another year', at(2024, 10, 12, 9), '12 oct. 2024', '12 Oct 2024'],
  ])('%s', (_, when, french, english) => {
    expect(fr.relative(when, now)).toBe(french);
    expect(en.relative(when.getTime(), now.getTime())).toBe(english);
  });

  // Days are counted on the calendar: a local day around a clock change lasts
  // 23 or 25 hours, and counting 24-hour blocks would misplace these times.
  it.each<[string, Date, Date, string]>([
    ['Saturday night seen on Monday after the clocks went forward', at(2026, 3, 28, 23, 30), at(2026, 3, 30, 0, 30), '28 mars'],
    ['Sunday seen on Monday after the clocks went forward', at(2026, 3, 29, 0, 30), at(2026, 3, 30, 0, 30), 'Hier, 00:30'],
    ['Sunday just after midnight seen on Monday after the clocks went back', at(2026, 10, 25, 0, 30), at(2026, 10, 26, 12), 'Hier, 00:30'],
    ['Saturday seen on Monday after the clocks went back', at(2026, 10, 24, 23, 30), at(2026, 10, 26, 0, 10), '24 oct.'],
    ['the day of the change itself', at(2026, 10, 25, 1, 0), at(2026, 10, 25, 23, 0), 'Aujourd’hui, 01:00'],
  ])('%s', (_, when, reference, text) => {
    expect(fr.relative(when, reference)).toBe(text);
  });

  it('defaults the reference to the current time', () => {
    expect(en.relative(Date.now() - 5_000)).toBe('now');
  });
});

// Dates come from the server as text: one that does not read as a date must
// cost its own label, never the page (Intl throws on a time it cannot place).
describe('a moment that is no date', () => {
  const now = at(2026, 6, 15, 10, 0);
  it.each<[string, Date | number]>([
    ['a text that is no date', Date.parse('not a date')],
    ['an invalid date object', new Date('x')],
    ['past the last day a date can hold', 8.64e15 + 1],
    ['infinity', Number.POSITIVE_INFINITY],
  ])('%s reads as unknown', (_, when) => {
    expect(fr.relative(when, now)).toBe('date inconnue');
    expect(en.relative(when, now)).toBe('unknown date');
    expect(fr.date(when)).toBe('date inconnue');
    expect(en.date(when, { day: 'numeric', month: 'short' })).toBe('unknown date');
  });

  it('a reference time that is no date gives unknown too', () => {
    expect(en.relative(now, Number.NaN)).toBe('unknown date');
  });
});
