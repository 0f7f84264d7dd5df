import { IntlMessageFormat } from 'intl-messageformat';
import { APP_NAME } from './brand';
import { getMessages, type Locale, type Messages } from './catalog';

export type MessageValue = string | number | boolean | Date | null | undefined;
export type MessageValues = Readonly<Record<string, MessageValue>>;
export type Translate = (key: string, values?: MessageValues) => string;

export interface Translator {
  readonly locale: Locale;
  readonly t: Translate;
  /** Whether the key is in the catalogue in use (only texts are keys). */
  readonly has: (key: string) => boolean;
}

export interface TranslatorOptions {
  /** Called with a key that is not in the catalogue and the locale. */
  onMissing?: ((key: string, locale: Locale) => void) | undefined;
  /** Used instead of the built-in catalogue. */
  messages?: Messages | undefined;
}

/**
 * A text with no argument, tag, plural sign or doubled apostrophe reads as
 * written: it needs no compiling, which resolves the locale afresh for each
 * text and cost a first screen of dozens of texts tens of milliseconds.
 */
function isPlain(text: string): boolean {
  return !/[{}<>#|]/.test(text) && !text.includes("''");
}

function warnMissing(key: string, locale: Locale): void {
  console.warn(`[i18n] clé absente (${locale}) : ${key}`);
}

export function createTranslator(locale: Locale, options: TranslatorOptions = {}): Translator {
  const messages = options.messages ?? getMessages(locale);
  const onMissing = options.onMissing ?? warnMissing;
  // Compiled once per key for this translator's life, never at each rendering.
  const compiled = new Map<string, IntlMessageFormat | string>();

  const has = (key: string): boolean => Object.hasOwn(messages, key);

  const t: Translate = (key, values) => {
    if (!has(key)) {
      onMissing(key, locale);
      return key;
    }
    let format = compiled.get(key);
    if (format === undefined) {
      const text = messages[key] as string;
      format = isPlain(text) ? text : new IntlMessageFormat(text, locale);
      compiled.set(key, format);
    }
    if (typeof format === 'string') return format;
    // `app` is always known, so a text naming the product works even when the
    // caller did not pass it; a caller's own value still wins.
    const out = format.format<string>({ app: APP_NAME, ...values });
    return Array.isArray(out) ? out.join('') : String(out);
  };

  return { locale, t, has };
}

/**
 * Compiles and formats one text with a plural and a number. The engine's
 * first use of a language's plural and number rules and of the text compiler
 * costs tens of milliseconds: a start runs this while it waits on something
 * else, so its first screen does not.
 */
export function warmFormatting(locale: Locale): void {
  new IntlMessageFormat('{count, plural, one {# x} other {# x}} {words, number}', locale).format({ count: 2, words: 1000 });
}
