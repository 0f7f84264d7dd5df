import { CATALOGUES } from '#catalogues';
import type { CatalogueFiles, CatalogueSource } from './locales/types';

export type Locale = 'fr' | 'en';

export const LOCALES: readonly Locale[] = ['fr', 'en'];
export const DEFAULT_LOCALE: Locale = 'fr';

/** The catalogue as written: texts or nested trees. */
export interface MessageTree {
  readonly [name: string]: string | MessageTree;
}

/** One locale's catalogue, flattened to dotted keys; frozen once built. */
export type Messages = Readonly<Record<string, string>>;

export function isLocale(value: unknown): value is Locale {
  return value === 'fr' || value === 'en';
}

/** Flattens a tree into dotted keys, in the tree's written order; only texts become keys. */
export function flatten(tree: MessageTree, prefix = ''): Record<string, string> {
  const out: Record<string, string> = {};
  const visit = (node: MessageTree, base: string): void => {
    for (const [name, value] of Object.entries(node)) {
      const key = base === '' ? name : `${base}.${name}`;
      if (typeof value === 'string') out[key] = value;
      else if (value !== null && typeof value === 'object') visit(value, key);
    }
  };
  visit(tree, prefix);
  return out;
}

/** A language's namespaces, `ui` being the shallow union of its files. */
function catalogueTree(files: CatalogueFiles): MessageTree {
  const ui: Record<string, string | MessageTree> = {};
  for (const file of files.ui) Object.assign(ui, file);
  return { ...files.namespaces, ui };
}

export interface Catalogues {
  /** Whether `get` answers the language at once. */
  has(locale: Locale): boolean;
  /** The flattened catalogue, built on first use and kept; throws "catalogue_not_loaded" for a language not yet loaded. */
  get(locale: Locale): Messages;
  /** The catalogue once at hand: one fetch however many ask meanwhile; a failed fetch is tried again at the next call. */
  load(locale: Locale): Promise<Messages>;
}

export function createCatalogues(source: CatalogueSource): Catalogues {
  const built = new Map<Locale, Messages>();
  const fetched = new Map<Locale, CatalogueFiles>();
  const loading = new Map<Locale, Promise<Messages>>();
  const filesOf = (locale: Locale) => fetched.get(locale) ?? source.ready[locale];
  const has = (locale: Locale) => built.has(locale) || filesOf(locale) !== undefined;
  const get = (locale: Locale): Messages => {
    let messages = built.get(locale);
    if (messages === undefined) {
      const files = filesOf(locale);
      if (files === undefined) throw new Error('catalogue_not_loaded');
      messages = Object.freeze(flatten(catalogueTree(files)));
      built.set(locale, messages);
    }
    return messages;
  };
  const load = (locale: Locale): Promise<Messages> => {
    if (has(locale)) return Promise.resolve().then(() => get(locale));
    let pending = loading.get(locale);
    if (pending === undefined) {
      pending = source.load(locale).then(
        (files) => {
          loading.delete(locale);
          fetched.set(locale, files);
          return get(locale);
        },
        (error: unknown) => {
          loading.delete(locale);
          throw error;
        },
      );
      loading.set(locale, pending);
    }
    return pending;
  };
  return { has, get, load };
}

const catalogues = createCatalogues(CATALOGUES);

/** The flattened catalogue of a locale, kept for the page's life; the language must be at hand (see `loadMessages`). */
export const getMessages = (locale: Locale): Messages => catalogues.get(locale);

/** Whether a language's catalogue is at hand, so that a translator for it can be made at once. */
export const hasMessages = (locale: Locale): boolean => catalogues.has(locale);

/** Fetches a language's catalogue when it is not at hand (the application's build keeps each language apart). */
export const loadMessages = (locale: Locale): Promise<Messages> => catalogues.load(locale);

/**
 * Picks the interface language from the browser's preferred tags: the first
 * whose base language is French or English, else French.
 */
export function negotiateLocale(preferred?: readonly string[] | null): Locale {
  for (const tag of preferred ?? []) {
    const base = String(tag).toLowerCase().split('-')[0];
    if (isLocale(base)) return base;
  }
  return DEFAULT_LOCALE;
}
