/// <reference path="./raw-modules.d.ts" />
// The citation processor, the styles and the locales are fetched only when a
// bibliography or citation first needs them; each style is its own chunk.
// The CSL files are copied from the system's CSL packages into data/csl by
// scripts/copy-csl.mjs (run by the set-up and before the tests).

export type StyleFile =
  | 'chicago-author-date'
  | 'apa'
  | 'modern-language-association'
  | 'iso690-author-date-fr-no-abstract'
  | 'iso690-author-date-en';

export type LocaleTag = 'fr-FR' | 'en-US';

type TextModule = { default: string };

const STYLES: Record<StyleFile, () => Promise<TextModule>> = {
  'chicago-author-date': () => import('../../data/csl/chicago-author-date.csl?raw'),
  apa: () => import('../../data/csl/apa.csl?raw'),
  'modern-language-association': () => import('../../data/csl/modern-language-association.csl?raw'),
  'iso690-author-date-fr-no-abstract': () => import('../../data/csl/iso690-author-date-fr-no-abstract.csl?raw'),
  'iso690-author-date-en': () => import('../../data/csl/iso690-author-date-en.csl?raw'),
};

const LOCALES: Record<LocaleTag, () => Promise<TextModule>> = {
  'fr-FR': () => import('../../data/csl/locales-fr-FR.xml?raw'),
  'en-US': () => import('../../data/csl/locales-en-US.xml?raw'),
};

export async function loadStyle(name: StyleFile): Promise<string> {
  return (await STYLES[name]()).default;
}

export async function loadLocale(tag: LocaleTag): Promise<string> {
  return (await LOCALES[tag]()).default;
}

export async function loadProcessor(): Promise<CiteprocModule> {
  const module = (await import('citeproc')) as unknown as { default?: CiteprocModule } & CiteprocModule;
  return module.default ?? module;
}

/** The part of the processor's interface this package uses. */
export interface CiteprocSys {
  retrieveLocale(lang: string): string;
  retrieveItem(id: string): unknown;
}

export interface CiteprocEngine {
  updateItems(ids: string[]): void;
  setOutputFormat(format: 'html' | 'text'): void;
  makeBibliography(): [{ entry_ids: string[][] }, string[]] | false;
  makeCitationCluster(cites: { id: string; locator?: string; label?: string }[]): string;
}

export interface CiteprocModule {
  Engine: new (sys: CiteprocSys, style: string, lang: string, forceLang: boolean) => CiteprocEngine;
}
