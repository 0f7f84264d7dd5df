import { CodedError } from '@ombrail/core';
import { hasMessages, isLocale, loadMessages, type Locale } from '@ombrail/i18n';
import { I18nProvider } from '@ombrail/i18n/react';
import { createContext, useContext, useEffect, useSyncExternalStore, type ReactNode } from 'react';
import { reportBackgroundError } from './local';
import { useCurrentUser } from './session';

export interface LocaleStore {
  get(): Locale;
  set(locale: string): void;
  subscribe(listener: () => void): () => void;
}

/** How the store gets a language's texts: the application's build fetches each language apart. */
export interface LocaleCatalogues {
  has(locale: Locale): boolean;
  load(locale: Locale): Promise<unknown>;
}

const CATALOGUES: LocaleCatalogues = { has: hasMessages, load: loadMessages };

/**
 * The interface language; the server client reads it for each request. A
 * language whose texts are not at hand yet is switched to once they are:
 * until then the screen stays whole in the current one, never showing keys.
 * The last language asked for wins; a failed fetch keeps the current one.
 */
export function createLocaleStore(initial: Locale, catalogues: LocaleCatalogues = CATALOGUES): LocaleStore {
  let current = initial;
  let wanted = initial;
  const listeners = new Set<() => void>();
  const switchTo = (locale: Locale) => {
    current = locale;
    for (const listener of [...listeners]) listener();
  };
  return {
    get: () => current,
    set(locale) {
      if (!isLocale(locale) || locale === wanted) return;
      wanted = locale;
      if (locale === current) return;
      if (catalogues.has(locale)) return switchTo(locale);
      catalogues.load(locale).then(
        () => {
          if (wanted === locale) switchTo(locale);
        },
        (error: unknown) => {
          if (wanted === locale) wanted = current;
          reportBackgroundError(error);
        },
      );
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

const LocaleContext = createContext<LocaleStore | null>(null);

export function LocaleProvider({ store, children }: { store: LocaleStore; children?: ReactNode }) {
  const locale = useSyncExternalStore(store.subscribe, store.get, store.get);
  useEffect(() => {
    document.documentElement.lang = locale;
  }, [locale]);
  return (
    <LocaleContext.Provider value={store}>
      <I18nProvider locale={locale}>{children}</I18nProvider>
    </LocaleContext.Provider>
  );
}

export function useSetLocale(): (locale: string) => void {
  const store = useContext(LocaleContext);
  if (store === null) throw new CodedError('provider_missing', 'LocaleProvider manquant');
  return store.set;
}

/** Follows the signed-in account's language whenever it is known. */
export function LocaleSync() {
  const user = useCurrentUser();
  const setLocale = useSetLocale();
  const locale = user?.locale;
  useEffect(() => {
    if (locale) setLocale(locale);
  }, [locale, setLocale]);
  return null;
}
