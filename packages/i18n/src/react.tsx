import { createContext, useContext, useEffect, useMemo, useReducer, useRef, type ReactNode } from 'react';
import { DEFAULT_LOCALE, LOCALES, hasMessages, type Locale, type Messages } from './catalog';
import { createFormatter, type Formatter } from './format';
import { createTranslator, type Translate } from './translator';

interface I18nValue {
  readonly locale: Locale;
  readonly t: Translate;
  readonly has: (key: string) => boolean;
  readonly format: Formatter;
}

function makeValue(locale: Locale, messages?: Messages, onMissing?: (key: string, locale: Locale) => void): I18nValue {
  const { t, has } = createTranslator(locale, { messages, onMissing });
  return { locale, t, has, format: createFormatter(locale) };
}

const I18nContext = createContext<I18nValue | null>(null);

export interface I18nProviderProps {
  locale: Locale;
  messages?: Messages;
  onMissing?: (key: string, locale: Locale) => void;
  children?: ReactNode;
}

/** Gives one translator and one formatter to the components below; callers pass stable values. */
export function I18nProvider({ locale, messages, onMissing, children }: I18nProviderProps) {
  const value = useMemo(() => makeValue(locale, messages, onMissing), [locale, messages, onMissing]);
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

// Components shown outside any provider (isolated previews) share one set:
// French, or the language at hand where the build fetches languages apart.
let standalone: I18nValue | undefined;

function useI18n(): I18nValue {
  const value = useContext(I18nContext);
  if (value !== null) return value;
  standalone ??= makeValue(LOCALES.find(hasMessages) ?? DEFAULT_LOCALE);
  return standalone;
}

export const useT = (): Translate => useI18n().t;
export const useLocale = (): Locale => useI18n().locale;
export const useFormat = (): Formatter => useI18n().format;
export const useHasMessage = (): ((key: string) => boolean) => useI18n().has;

/** Beyond an hour a relative time names the day and the hour: read again each minute. */
export const RELATIVE_TIME_REFRESH_MS = 60_000;

/**
 * When `format.relative` of `at` next reads differently: "now" turns into
 * "1 minute ago" a minute after `at`, and the minutes, rounded, each half
 * minute after.
 */
export function nextRelativeChange(at: number, now: number): number {
  const elapsed = now - at;
  if (elapsed < 0 || elapsed >= 3_600_000) return RELATIVE_TIME_REFRESH_MS;
  if (elapsed < 60_000) return 60_000 - elapsed;
  return 60_000 - ((elapsed - 30_000) % 60_000);
}

/**
 * `format.relative` of each of `times`, one line each, read again as the
 * clock moves on: the screen draws again only when one of them reads
 * differently. A list that formats its times in a memo names this among the
 * memo's dependencies.
 */
export function useRelativeTimes(times: readonly number[]): string {
  const format = useFormat();
  const read = () => times.map((at) => format.relative(at)).join('\n');
  const key = times.join(',');
  const [tick, redraw] = useReducer((count: number) => count + 1, 0);
  // Formatted again only for other times or when the clock below finds a
  // time reading differently: a long list re-rendered (a search) pays nothing.
  const text = useMemo(read, [key, format, tick]);
  const shown = useRef(text);
  shown.current = text;
  useEffect(() => {
    if (times.length === 0) return;
    let timer: ReturnType<typeof setTimeout>;
    const wait = () => {
      const now = Date.now();
      let next = RELATIVE_TIME_REFRESH_MS;
      for (const at of times) next = Math.min(next, nextRelativeChange(at, now));
      timer = setTimeout(() => {
        if (read() !== shown.current) redraw();
        wait();
      }, next);
    };
    wait();
    return () => clearTimeout(timer);
    // `key` stands for the times' values: a new array of the same times keeps the clock.
  }, [key, format]);
  return text;
}

/**
 * `format.relative` of a time, read again as the clock moves on: a time
 * shown as "now" while the writer types reads "5 minutes ago" five minutes
 * later, as the same time shown on another screen does.
 */
export function useRelativeTime(value: Date | number): string {
  return useRelativeTimes([typeof value === 'number' ? value : value.getTime()]);
}
