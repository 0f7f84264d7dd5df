// Both languages at hand from the start: what scripts, tests and tools get.
// The application's build takes on-demand.ts instead (package.json, `imports`).
import { EN } from './en';
import { FR } from './fr';
import type { CatalogueSource } from './types';

const ready = { fr: FR, en: EN };

export const CATALOGUES: CatalogueSource = { ready, load: async (locale) => ready[locale] };
