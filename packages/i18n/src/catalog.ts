import { NAMESPACE_FILES, UI_FILES } from './locales/files';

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

/** The namespaces of a locale, `ui` being the shallow union of its files. */
function catalogueTree(locale: Locale): MessageTree {
  const ui: Record<string, string | MessageTree> = {};
  for (const file of UI_FILES[locale]) Object.assign(ui, file);
  return { ...(NAMESPACE_FILES[locale] as Record<string, MessageTree>), ui };
}

const cache = new Map<Locale, Messages>();

/** The flattened catalogue of a locale, built on first use and kept for the page's life. */
export function getMessages(locale: Locale): Messages {
  let messages = cache.get(locale);
  if (messages === undefined) {
    messages = Object.freeze(flatten(catalogueTree(locale)));
    cache.set(locale, messages);
  }
  return messages;
}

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
