import type { Locale, MessageTree } from '../catalog';

/** One language's catalogue as written: a file per namespace, and the files joined into `ui`. */
export interface CatalogueFiles {
  readonly namespaces: Readonly<Record<string, MessageTree>>;
  readonly ui: readonly MessageTree[];
}

/**
 * Where the languages' catalogues come from: those at hand from the start,
 * and how to fetch one (the others, or any of them again).
 */
export interface CatalogueSource {
  readonly ready: Partial<Record<Locale, CatalogueFiles>>;
  readonly load: (locale: Locale) => Promise<CatalogueFiles>;
}
