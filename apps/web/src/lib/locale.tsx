import { isLocale, type Locale } from '@ombrail/i18n';
import { I18nProvider } from '@ombrail/i18n/react';
import { createContext, useContext, useEffect, useSyncExternalStore, type ReactNode } from 'react';
import { useCurrentUser } from './session';

export interface LocaleStore {
  get(): Locale;
  set(locale: string): void;
  subscribe(listener: () => void): () => void;
}

/** The interface language; the server client reads it for each request. */
export function createLocaleStore(initial: Locale): LocaleStore {
  let current = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(locale) {
      if (locale === current || !isLocale(locale)) return;
      current = locale;
      for (const listener of [...listeners]) listener();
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
  if (store === null) throw new Error('LocaleProvider manquant');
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
