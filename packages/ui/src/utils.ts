import { createFormatter, type Formatter, type Locale } from '@ombrail/i18n';

/** Joins the class names that are non-empty texts with one space. */
export function cx(...names: unknown[]): string {
  return names.filter((name): name is string => typeof name === 'string' && name !== '').join(' ');
}

const formatters = new Map<Locale, Formatter>();

/** A number formatted outside a component (inside one, useFormat). */
export function formatNumber(value: number, locale: Locale = 'fr'): string {
  let formatter = formatters.get(locale);
  if (formatter === undefined) {
    formatter = createFormatter(locale);
    formatters.set(locale, formatter);
  }
  return formatter.number(value);
}

export type PageEntry = number | '…';

/**
 * The pages to offer: the first, the last and those within one of the
 * current page; each run of skipped pages becomes one "…".
 */
export function pageList(page: number, pages: number): PageEntry[] {
  const out: PageEntry[] = [];
  for (let n = 1; n <= pages; n += 1) {
    if (n === 1 || n === pages || Math.abs(n - page) <= 1) out.push(n);
    else if (out[out.length - 1] !== '…') out.push('…');
  }
  return out;
}

/** The first character of each of the first two words, upper case. */
export function initialsOf(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .filter((word) => word !== '')
    .slice(0, 2)
    // A character, not a UTF-16 unit: a name may begin outside the basic plane.
    .map((word) => (Array.from(word)[0] ?? '').toLocaleUpperCase())
    .join('');
}
