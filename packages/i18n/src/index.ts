export { APP_NAME } from './brand';
export {
  DEFAULT_LOCALE,
  LOCALES,
  createCatalogues,
  flatten,
  getMessages,
  hasMessages,
  isLocale,
  loadMessages,
  negotiateLocale,
  type Catalogues,
  type Locale,
  type MessageTree,
  type Messages,
} from './catalog';
export type { CatalogueFiles, CatalogueSource } from './locales/types';
export {
  createTranslator,
  type MessageValue,
  type MessageValues,
  type Translate,
  type Translator,
  type TranslatorOptions,
  warmFormatting,
} from './translator';
export { createFormatter, type Formatter } from './format';
