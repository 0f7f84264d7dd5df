// Automatic typography of the project's language: typing rules for the
// editor, and the same rules replayed over pasted or imported text.

/** No-break space: before the colon, inside guillemets, after the dialogue dash. */
export const NBSP = '\u00a0';
/** Narrow no-break space: before ";", "!" and "?" in French of France. */
export const NNBSP = '\u202f';

/**
 * One typing rule. `find` ends with an end-of-text anchor and is matched
 * against the paragraph before the caret with the typed character appended;
 * the replacement takes the place of the whole match.
 */
export interface TypographyRule {
  find: RegExp;
  replace: string | ((match: RegExpMatchArray) => string);
  /**
   * A cheap necessary condition on the text `find` is matched against: false
   * means the pattern cannot match it, so the editor skips the pattern for
   * most keys.
   */
  mayMatch?: (text: string) => boolean;
}

export type TypographyLanguage = 'fr' | 'en' | 'other';

interface RuleDef extends TypographyRule {
  name: string;
  /** The characters whose typing can fire the rule; null: any character, see `fires`. */
  triggers: string | null;
  fires?: (ch: string) => boolean;
  /**
   * A cheap necessary condition on the text before the typed character (and
   * its last few units), so that the replay of a long text skips the pattern
   * where it cannot match.
   */
  may?: (tail: string, end: string) => boolean;
}

const HSPACE_CHARS = ' \t\u00a0\u202f\u2009';
const HSPACE = '[ \\t\\u00a0\\u202f\\u2009]';
// Holds where the run of non-whitespace characters ending here contains
// neither "//", "www." nor "@": nothing is inserted inside an address.
const URL_GUARD = '(?<!(?:\\/\\/|[wW][wW][wW]\\.|@)\\S*)';
const OPENERS = '(\\[{—–';
const SCHEMES = [
  'http', 'https', 'ftp', 'ftps', 'sftp', 'mailto', 'file', 'tel', 'sms', 'data', 'ws', 'wss',
  'ssh', 'git', 'irc', 'news', 'urn', 'about', 'javascript', 'xmpp', 'geo', 'magnet',
];
const NOT_AFTER_OPENING = new Set([..."'\"’‘“”«».…?!;:-—–"]);
const WHITESPACE = /^\s$/u;

const ELLIPSIS: RuleDef = {
  name: 'ELLIPSIS',
  triggers: '.',
  find: new RegExp(`${URL_GUARD}\\.\\.\\.$`),
  may: (_tail, end) => end.endsWith('..'),
  replace: '…',
};

const APOSTROPHE: RuleDef = {
  name: 'APOSTROPHE',
  triggers: "'",
  find: /(?<![:;])'$/,
  replace: '’',
};

const FR_DIALOGUE: RuleDef = {
  name: 'FR_DIALOGUE',
  triggers: ' ',
  find: /^(--?|—|–)\u00a0? $/,
  may: (tail) => tail.length <= 3,
  replace: (m) => (m[1] === '-' || m[1] === '--' ? '—' : m[1]!) + NBSP,
};

const FR_SPACE_AFTER_OPENING: RuleDef = {
  name: 'FR_SPACE_AFTER_OPENING',
  triggers: ' ',
  find: new RegExp(`«${HSPACE}* $`),
  may: (tail, end) => {
    // The short end first: it spares flattening a long tail at every space.
    const text = [...end].every((ch) => HSPACE_CHARS.includes(ch)) ? tail : end;
    let i = text.length - 1;
    while (i >= 0 && HSPACE_CHARS.includes(text[i]!)) i--;
    return text[i] === '«';
  },
  replace: '«' + NBSP,
};

const FR_QUOTE_OPENING: RuleDef = {
  name: 'FR_QUOTE_OPENING',
  triggers: '"',
  find: new RegExp(`(?<=^|[\\s${OPENERS}])"$`),
  replace: '«' + NBSP,
};

const FR_QUOTE_CLOSING: RuleDef = {
  name: 'FR_QUOTE_CLOSING',
  triggers: '"',
  find: /"$/,
  replace: NBSP + '»',
};

const FR_CLOSING: RuleDef = {
  name: 'FR_CLOSING',
  triggers: '»',
  find: new RegExp(`(?<=\\S)${HSPACE}*»$`),
  replace: NBSP + '»',
};

const FR_AFTER_OPENING: RuleDef = {
  name: 'FR_AFTER_OPENING',
  triggers: null,
  fires: (ch) => !NOT_AFTER_OPENING.has(ch) && !WHITESPACE.test(ch),
  may: (_tail, end) => end.endsWith('«'),
  find: /«([^\s'"’‘“”«».…?!;:\-—–])$/u,
  replace: (m) => '«' + NBSP + m[1]!,
};

// A high mark follows a word (not another mark, an opening bracket or a
// guillemet), possibly after spaces that the no-break space replaces.
const AFTER_WORD = '(?<=[^\\s!?;:(\\[{«])';

const FR_HIGH_PUNCTUATION: RuleDef = {
  name: 'FR_HIGH_PUNCTUATION',
  triggers: '!?;',
  find: new RegExp(`${AFTER_WORD}${HSPACE}*${URL_GUARD}([!?;])$`),
  replace: (m) => NNBSP + m[1]!,
};

const FR_COLON: RuleDef = {
  name: 'FR_COLON',
  triggers: ':',
  // Glued to what precedes, the colon stays for a time ("12:30") and for an
  // address scheme standing as a word of its own ("mailto:").
  find: new RegExp(
    `${AFTER_WORD}(?:${HSPACE}+|(?<![0-9]|(?:^|[^\\p{L}\\p{N}])(?:${SCHEMES.join('|')})))${URL_GUARD}:$`,
    'iu',
  ),
  replace: NBSP + ':',
};

const EN_DASH: RuleDef = {
  name: 'EN_DASH',
  triggers: '-',
  find: new RegExp(`${URL_GUARD}--$`),
  may: (_tail, end) => end.endsWith('-'),
  replace: '—',
};

const EN_DOUBLE_OPENING: RuleDef = {
  name: 'EN_DOUBLE_OPENING',
  triggers: '"',
  find: new RegExp(`(?<=^|[\\s${OPENERS}‘])"$`),
  replace: '“',
};

const EN_DOUBLE_CLOSING: RuleDef = {
  name: 'EN_DOUBLE_CLOSING',
  triggers: '"',
  find: /"$/,
  replace: '”',
};

const EN_SINGLE_OPENING: RuleDef = {
  name: 'EN_SINGLE_OPENING',
  triggers: "'",
  find: new RegExp(`(?<=^|[\\s${OPENERS}“])'$`),
  replace: '‘',
};

const FRENCH_CA: readonly RuleDef[] = [
  ELLIPSIS, APOSTROPHE, FR_DIALOGUE, FR_SPACE_AFTER_OPENING, FR_QUOTE_OPENING, FR_QUOTE_CLOSING,
  FR_CLOSING, FR_AFTER_OPENING, FR_COLON,
];
const FRENCH: readonly RuleDef[] = [
  ELLIPSIS, APOSTROPHE, FR_DIALOGUE, FR_SPACE_AFTER_OPENING, FR_QUOTE_OPENING, FR_QUOTE_CLOSING,
  FR_CLOSING, FR_AFTER_OPENING, FR_HIGH_PUNCTUATION, FR_COLON,
];
const ENGLISH: readonly RuleDef[] = [
  ELLIPSIS, EN_DASH, EN_DOUBLE_OPENING, EN_DOUBLE_CLOSING, EN_SINGLE_OPENING, APOSTROPHE,
];
const OTHER: readonly RuleDef[] = [ELLIPSIS, APOSTROPHE];

function subtags(locale: unknown): string[] {
  return typeof locale === 'string' ? locale.trim().toLowerCase().split(/[-_]/) : [''];
}

/** "fr", "en" or "other": the rule family a BCP 47 tag selects ("_" accepted for "-"). */
export function typographyLocale(locale: string): TypographyLanguage {
  const first = subtags(locale)[0];
  return first === 'fr' ? 'fr' : first === 'en' ? 'en' : 'other';
}

/** True for a French tag whose region is Canada (fr-CA, fr_CA, fr-Latn-CA). */
export function isCanadianFrench(locale: string): boolean {
  const tags = subtags(locale);
  return tags[0] === 'fr' && tags.slice(1).includes('ca');
}

function ruleSet(locale: string): readonly RuleDef[] {
  switch (typographyLocale(locale)) {
    case 'fr':
      return isCanadianFrench(locale) ? FRENCH_CA : FRENCH;
    case 'en':
      return ENGLISH;
    default:
      return OTHER;
  }
}

function fires(rule: RuleDef, ch: string): boolean {
  return rule.triggers === null ? rule.fires!(ch) : rule.triggers.includes(ch);
}

// The last units of the text before the typed character, kept short (and so
// flat) for the rules' cheap tests.
const END_LENGTH = 8;

/** The last character of a text (a whole surrogate pair), '' for an empty text. */
function lastChar(text: string): string {
  const code = text.charCodeAt(text.length - 1);
  const pair = code >= 0xdc00 && code <= 0xdfff && text.length >= 2;
  return text.slice(pair ? -2 : -1);
}

/** The tests the replay makes before a pattern, on a text whose last character is the typed one. */
function couldMatch(rule: RuleDef, text: string): boolean {
  const ch = lastChar(text);
  if (ch === '' || !fires(rule, ch)) return false;
  if (!rule.may) return true;
  const tail = text.slice(0, -ch.length);
  return rule.may(tail, tail.slice(-END_LENGTH));
}

/** The typing rules of the language, in the order in which they must be tried. */
export function typographyRules(locale: string): TypographyRule[] {
  return ruleSet(locale).map((rule) => ({ find: rule.find, replace: rule.replace, mayMatch: (text: string) => couldMatch(rule, text) }));
}

// Per rule set, the rules each typed character can fire, in set order; filled
// on first sight of each character so that a long replay tests only those.
const replays = new Map<readonly RuleDef[], Map<string, readonly RuleDef[]>>();

function rulesFor(rules: readonly RuleDef[], ch: string): readonly RuleDef[] {
  let byChar = replays.get(rules);
  if (!byChar) replays.set(rules, (byChar = new Map()));
  let list = byChar.get(ch);
  if (!list) byChar.set(ch, (list = rules.filter((rule) => fires(rule, ch))));
  return list;
}

const TAIL_MAX = 512;
const TAIL_FREEZE = 256;
const PARAGRAPH_BREAK = /(\r\n|\n|\r|\u2028|\u2029)/;

function replayParagraph(paragraph: string, rules: readonly RuleDef[]): string {
  let frozen = '';
  let tail = '';
  // The last units of the tail, kept short (and so flat) for the cheap tests.
  let end = '';
  for (const ch of paragraph) {
    let applied = false;
    for (const rule of rulesFor(rules, ch)) {
      if (rule === FR_DIALOGUE && frozen !== '') continue;
      if (rule.may && !rule.may(tail, end)) continue;
      const typed = tail + ch;
      const match = rule.find.exec(typed);
      if (!match) continue;
      const replacement = typeof rule.replace === 'string' ? rule.replace : rule.replace(match);
      tail = typed.slice(0, match.index) + replacement;
      end = tail.slice(-END_LENGTH);
      applied = true;
      break;
    }
    if (!applied) {
      tail += ch;
      end = (end + ch).slice(-END_LENGTH);
    }
    if (tail.length > TAIL_MAX) {
      frozen += tail.slice(0, TAIL_FREEZE);
      tail = tail.slice(TAIL_FREEZE);
    }
  }
  return frozen + tail;
}

/**
 * The text with the language's typography applied, as if it had been typed
 * character by character. Paragraph breaks pass through unchanged, and
 * applying it to its own result changes nothing.
 */
export function applyTypography(text: string, locale: string): string {
  if (typeof text !== 'string' || text === '') return '';
  const rules = ruleSet(locale);
  const parts = text.split(PARAGRAPH_BREAK);
  // Odd indexes hold the breaks themselves.
  for (let i = 0; i < parts.length; i += 2) parts[i] = replayParagraph(parts[i]!, rules);
  return parts.join('');
}
