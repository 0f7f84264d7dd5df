import type { Locale } from '@ombrail/i18n';
import { describe, expect, it, vi } from 'vitest';
import { createLocaleStore } from './locale';

/** Catalogues where French is at hand and each English fetch waits for the test to settle it. */
function fetchedOnDemand() {
  const fetches: { resolve: () => void; reject: (error: Error) => void }[] = [];
  const loaded = new Set<Locale>(['fr']);
  const catalogues = {
    has: (locale: Locale) => loaded.has(locale),
    load: vi.fn(
      (locale: Locale) =>
        new Promise<void>((resolve, reject) => {
          fetches.push({ resolve: () => (loaded.add(locale), resolve()), reject });
        }),
    ),
  };
  return { catalogues, fetches };
}

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('createLocaleStore', () => {
  it('switches at once to a language at hand, ignoring the same one and unknown ones', () => {
    const store = createLocaleStore('en', { has: () => true, load: () => Promise.reject(new Error('unused')) });
    const told = vi.fn();
    store.subscribe(told);
    for (const asked of ['en', 'de', '', 'fr', 'fr']) store.set(asked);
    expect(store.get()).toBe('fr');
    expect(told).toHaveBeenCalledTimes(1);
  });

  it('stays whole in the current language until the asked one is fetched', async () => {
    const { catalogues, fetches } = fetchedOnDemand();
    const store = createLocaleStore('fr', catalogues);
    const seen: Locale[] = [];
    store.subscribe(() => seen.push(store.get()));
    store.set('en');
    store.set('en');
    expect(catalogues.load).toHaveBeenCalledTimes(1);
    expect(store.get()).toBe('fr');
    fetches[0]!.resolve();
    await settled();
    expect(store.get()).toBe('en');
    expect(seen).toEqual(['en']);
  });

  it('keeps the last language asked for when an earlier fetch ends later', async () => {
    const { catalogues, fetches } = fetchedOnDemand();
    const store = createLocaleStore('fr', catalogues);
    const told = vi.fn();
    store.subscribe(told);
    store.set('en');
    store.set('fr');
    fetches[0]!.resolve();
    await settled();
    expect(store.get()).toBe('fr');
    expect(told).not.toHaveBeenCalled();
  });

  it('keeps the current language when a fetch fails, and tries again when asked again', async () => {
    const reported = vi.fn();
    vi.stubGlobal('reportError', reported);
    try {
      const { catalogues, fetches } = fetchedOnDemand();
      const store = createLocaleStore('fr', catalogues);
      store.set('en');
      fetches[0]!.reject(new Error('offline'));
      await settled();
      expect(store.get()).toBe('fr');
      expect(reported).toHaveBeenCalledWith(new Error('offline'));
      store.set('en');
      expect(catalogues.load).toHaveBeenCalledTimes(2);
      fetches[1]!.resolve();
      await settled();
      expect(store.get()).toBe('en');
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
