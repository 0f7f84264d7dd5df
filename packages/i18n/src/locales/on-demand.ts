// The application's build: no language in the first bundle. The page loads
// the one it starts in before its first render, and another one when the
// writer switches to it.
import type { CatalogueSource } from './types';

export const CATALOGUES: CatalogueSource = {
  ready: {},
  load: (locale) => (locale === 'fr' ? import('./fr').then((module) => module.FR) : import('./en').then((module) => module.EN)),
};
