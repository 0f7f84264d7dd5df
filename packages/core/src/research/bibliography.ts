import { copyJson } from './codec';
import {
  loadLocale,
  loadProcessor,
  loadStyle,
  type CiteprocEngine,
  type LocaleTag,
  type StyleFile,
} from './csl-data';
import { fail } from '../shared/errors';
import { sanitizeHtml } from './sanitize';
import type { BibliographyEntry, BibliographyStyle, CslItem } from './types';

export interface BibliographyItem {
  id: string;
  csl: CslItem;
}

type Language = 'fr' | 'en';

/** French when the tag is "fr" alone or followed by a separator; else English. */
export function bibliographyLanguage(language: string): Language {
  return /^fr(?:$|[\W_])/i.test(typeof language === 'string' ? language.trim() : '') ? 'fr' : 'en';
}

function styleFile(style: BibliographyStyle, language: Language): StyleFile {
  switch (style) {
    case 'chicago':
      return 'chicago-author-date';
    case 'apa':
      return 'apa';
    case 'mla':
      return 'modern-language-association';
    case 'iso690':
      return language === 'fr' ? 'iso690-author-date-fr-no-abstract' : 'iso690-author-date-en';
    default:
      return fail('unknown_style');
  }
}

interface EngineBox {
  engine: CiteprocEngine;
  items: Map<string, Record<string, unknown>>;
}

// One engine per style and language, kept for the page's lifetime; parsing a
// style is costly. A creation that fails is forgotten so the next call retries.
const engines = new Map<string, Promise<EngineBox>>();

function engineFor(style: BibliographyStyle, language: Language): Promise<EngineBox> {
  const key = `${style}:${language}`;
  let pending = engines.get(key);
  if (!pending) {
    pending = createEngine(styleFile(style, language), language === 'fr' ? 'fr-FR' : 'en-US');
    engines.set(key, pending);
    pending.catch(() => {
      if (engines.get(key) === pending) engines.delete(key);
    });
  }
  return pending;
}

async function createEngine(file: StyleFile, locale: LocaleTag): Promise<EngineBox> {
  const [CSL, style, fr, en] = await Promise.all([
    loadProcessor(),
    loadStyle(file),
    loadLocale('fr-FR'),
    loadLocale('en-US'),
  ]);
  const box: EngineBox = { engine: undefined as unknown as CiteprocEngine, items: new Map() };
  const sys = {
    retrieveLocale: (tag: string) => (/^fr(?:$|[\W_])/i.test(tag) ? fr : en),
    retrieveItem: (id: string) => box.items.get(id),
  };
  // The locale is forced: the style's own default locale is ignored.
  box.engine = new CSL.Engine(sys, style, locale, true);
  return box;
}

/** Hands the items to the engine; the processor annotates what it receives, so it gets copies. */
function prepare(box: EngineBox, items: readonly BibliographyItem[]): void {
  box.items = new Map(items.map((item) => [item.id, { ...copyJson(item.csl), id: item.id }]));
  box.engine.updateItems([...box.items.keys()]);
}

/** Runs of spaces, tabs and line breaks become one space; no-break spaces stay. */
function cleanText(text: string): string {
  return text.replace(/[ \t\r\n]+/g, ' ').replace(/^ | $/g, '');
}

const NBSP = '\u00a0';
const FRENCH_MONTHS = 'janvier|février|mars|avril|mai|juin|juillet|août|septembre|octobre|novembre|décembre';

/**
 * What the styles leave wrong in a language's typography: French puts a
 * no-break space before a colon and writes the first of a month « 1er »; an
 * era follows its year after a space (« 450 av. J.-C. », « 450 BC »); a group
 * the entry leaves empty must not leave its full stop behind (« Le Port. . »).
 */
function typeset(text: string, language: Language): string {
  let out = text
    .replace(/(\d)(av\. J\.-C\.|apr\. J\.-C\.|B\.?C\.?E?\.?|A\.?D\.?|C\.?E\.?)(?=$|[\s.,;:)\]])/g, `$1${NBSP}$2`)
    .replace(/\.(?:\s+\.)+/g, '.');
  if (language === 'fr') {
    out = out
      .replace(/([^\s\u00a0\u202f]):(?=\s)/g, `$1${NBSP}:`)
      .replace(new RegExp(`(^|[\\s(])1(\\s)(${FRENCH_MONTHS})\\b`, 'g'), (_, before: string, space: string, month: string) => `${before}1er${space}${month}`);
  }
  return out;
}

/** `typeset` over the text between an entry's tags, never inside a tag. */
function typesetHtml(html: string, language: Language): string {
  return html
    .split(/(<[^>]*>)/)
    .map((part) => (part.startsWith('<') ? part : typeset(part, language)))
    .join('');
}

/** The formatted bibliography, in the order the style sorts it. */
export async function formatBibliography(
  items: readonly BibliographyItem[],
  style: BibliographyStyle,
  language: string,
): Promise<BibliographyEntry[]> {
  if (items.length === 0) return [];
  const lang = bibliographyLanguage(language);
  const box = await engineFor(style, lang);
  // From here to the end nothing awaits: calls sharing the engine cannot interleave.
  let html: ReturnType<CiteprocEngine['makeBibliography']>;
  let text: ReturnType<CiteprocEngine['makeBibliography']>;
  try {
    prepare(box, items);
    box.engine.setOutputFormat('html');
    html = box.engine.makeBibliography();
    box.engine.setOutputFormat('text');
    text = box.engine.makeBibliography();
  } catch {
    // The citation engine refused these items: no bibliography rather than a broken one.
    return [];
  }
  if (!html || !text) return [];
  const ids = html[0].entry_ids;
  return html[1].map((entry, i) => ({
    id: String(ids[i]?.[0] ?? ''),
    text: typeset(cleanText(text[1][i] ?? ''), lang),
    html: typesetHtml(sanitizeHtml(entry), lang),
  }));
}

/** The in-text citation of one source at a locator, as plain text. */
export async function formatCitation(
  item: BibliographyItem,
  locator: string,
  style: BibliographyStyle,
  language: string,
): Promise<string> {
  const lang = bibliographyLanguage(language);
  const box = await engineFor(style, lang);
  prepare(box, [item]);
  box.engine.setOutputFormat('text');
  return typeset(cleanText(box.engine.makeCitationCluster([{ id: item.id, ...parseLocator(locator) }])), lang);
}

export type LocatorLabel = 'page' | 'section' | 'chapter' | 'volume' | 'paragraph' | 'line' | 'figure';

const LABELS: [string[], LocatorLabel][] = [
  [['p.', 'pp.', 'page', 'pages'], 'page'],
  [['§', 'sect.', 'section'], 'section'],
  [['ch.', 'chap.', 'chapitre', 'chapter'], 'chapter'],
  [['vol.', 'volume'], 'volume'],
  [['para.', 'paragraphe', 'paragraph'], 'paragraph'],
  [['l.', 'll.', 'ligne', 'lignes', 'line', 'lines'], 'line'],
  [['fig.', 'figure'], 'figure'],
];

/** The CSL locator and label of a written locator ("p. 12", "§ 3"...), or neither. */
export function parseLocator(locator: string): { locator?: string; label?: LocatorLabel } {
  const written = typeof locator === 'string' ? locator.trim() : '';
  if (written === '') return {};
  for (const [forms, label] of LABELS) {
    for (const form of forms) {
      if (written.slice(0, form.length).toLowerCase() !== form) continue;
      // A word label must end where the word ends: "pages 3" is not "page" + "s 3".
      if (/\p{L}$/u.test(form) && /^\p{L}/u.test(written.slice(form.length))) continue;
      const rest = written.slice(form.length).trim();
      return rest === '' ? {} : { locator: rest, label };
    }
  }
  return { locator: written, label: 'page' };
}
