export { APP_NAME } from './brand';
export {
  DEFAULT_LOCALE,
  LOCALES,
  flatten,
  getMessages,
  isLocale,
  negotiateLocale,
  type Locale,
  type MessageTree,
  type Messages,
} from './catalog';
export {
  createTranslator,
  type MessageValue,
  type MessageValues,
  type Translate,
  type Translator,
  type TranslatorOptions,
} from './translator';
export { createFormatter, type Formatter } from './format';
