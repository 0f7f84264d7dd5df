import { describe, expect, it } from 'vitest';
import { classifyCodePoint, countWords } from './wordcount';
import {
  NBSP,
  NNBSP,
  applyTypography,
  isCanadianFrench,
  typographyLocale,
  typographyRules,
} from './typography';

describe('countWords', () => {
  it.each([
    ['', 0],
    ['L’homme est peut-être là — aujourd\'hui.', 5],
    ['⁂', 0],
    ['Le 14/07, à 12:30, il a 3,5 €.', 8],
    ['漢字かな', 4],
    ['abc漢', 2],
    [`1${NBSP}312`, 1],
    [`1${NNBSP}312`, 1],
    ['1\u2009312', 1],
    ['1 312', 2],
    ['c\'est-à-dire 3.5 jean@exemple.fr snake_case', 4],
    ['3,a a--b 3e a3', 6],
    ['fin. — Oui ! 🙂 ❤️ #️⃣', 2],
    ['cafe\u0301 \u0301', 1],
    ['mot\ud800', 1],
    ['\ud83d', 0],
    ['a\udc00b', 2],
    ['𝐀𝐁 𠀀𠀁', 3],
  ])('%j counts %i', (text, words) => {
    expect(countWords(text)).toBe(words);
    expect(countWords(text, 'fr')).toBe(words);
  });

  it('classifies by the class table, joins first', () => {
    const cases: Array<[string | number, number]> = [
      ['é', 1], ['ß', 1], ['٣', 2], ['½', 2], ['\u0301', 3], ['\ufe0f', 7], ['\u20e3', 7],
      ['漢', 4], ['カ', 4], ['ー', 1], ['\u02bc', 5], ['\u00ad', 5], ['@', 5], [NBSP, 6], [':', 6],
      ['—', 7], ['€', 7], [0xd800, 7], ['𝐀', 1],
    ];
    for (const [ch, cls] of cases) {
      const cp = typeof ch === 'number' ? ch : ch.codePointAt(0)!;
      expect([ch, classifyCodePoint(cp)]).toEqual([ch, cls]);
    }
  });
});

describe('typography locale', () => {
  it.each([
    ['fr', 'fr', false],
    [' FR_ca ', 'fr', true],
    ['fr-Latn-CA', 'fr', true],
    ['fr-FR', 'fr', false],
    ['en-GB', 'en', false],
    ['es', 'other', false],
    ['', 'other', false],
    ['ca', 'other', false],
  ] as const)('%j is %s (Canadian: %s)', (tag, family, canadian) => {
    expect(typographyLocale(tag)).toBe(family);
    expect(isCanadianFrench(tag)).toBe(canadian);
  });

  it('hands at least two rules to every set, with anchored patterns', () => {
    for (const tag of ['fr', 'fr-CA', 'en', 'de', '']) {
      const rules = typographyRules(tag);
      expect(rules.length).toBeGreaterThanOrEqual(2);
      for (const rule of rules) expect(rule.find.source.endsWith('$')).toBe(true);
    }
    expect(typographyRules('fr')).toHaveLength(10);
    expect(typographyRules('fr-CA')).toHaveLength(9);
    expect(typographyRules('en')).toHaveLength(6);
  });
});

// What typing the input character by character gives, by language.
const cases: Array<[string, string, string]> = [
  ['fr', 'Bonjour !', `Bonjour${NNBSP}!`],
  ['fr', 'Bonjour!', `Bonjour${NNBSP}!`],
  ['fr', 'Quoi ?!', `Quoi${NNBSP}?!`],
  ['fr', 'Vraiment ; oui', `Vraiment${NNBSP}; oui`],
  ['fr', '"Oui"', `«${NBSP}Oui${NBSP}»`],
  ['fr', '«Oui»', `«${NBSP}Oui${NBSP}»`],
  ['fr', '«  Oui  »', `«${NBSP}Oui${NBSP}»`],
  ['fr', 'Il dit : non', `Il dit${NBSP}: non`],
  ['fr', 'Il dit: non', `Il dit${NBSP}: non`],
  ['fr', '- Viens.', `—${NBSP}Viens.`],
  ['fr', '-- Viens.', `—${NBSP}Viens.`],
  ['fr', '– Viens.', `–${NBSP}Viens.`],
  ['fr', 'Il dit - viens', 'Il dit - viens'],
  ['fr', 'Attends...', 'Attends…'],
  ['fr', "l'homme\n:'(", "l’homme\n:'("],
  ['fr', 'Voir https://exemple.fr!', 'Voir https://exemple.fr!'],
  ['fr', 'Voir www.exemple.fr?', 'Voir www.exemple.fr?'],
  ['fr', 'Écrire à jean@exemple.fr!', 'Écrire à jean@exemple.fr!'],
  ['fr', 'à 12:30 et mailto: ou http: ou xhttp:', `à 12:30 et mailto: ou http: ou xhttp${NBSP}:`],
  ['fr', 'www.exemple.fr...', 'www.exemple.fr...'],
  ['fr', 'Un\r\n"Deux"\rTrois !', `Un\r\n«${NBSP}Deux${NBSP}»\rTrois${NNBSP}!`],
  ['fr-CA', 'Bonjour !', 'Bonjour !'],
  ['fr-CA', 'Bonjour!', 'Bonjour!'],
  ['fr-CA', 'Il dit: "oui"', `Il dit${NBSP}: «${NBSP}oui${NBSP}»`],
  ['en', 'Wait--what', 'Wait—what'],
  ['en', "'tis don't", '‘tis don’t'],
  ['en', 'He said "yes" and ("no")', 'He said “yes” and (“no”)'],
  ['en', 'See http://a.b/c--d at 12:30!', 'See http://a.b/c--d at 12:30!'],
  ['en', 'So...', 'So…'],
  ['es', 'Hola... "sí" y l\'uno -- ¡ya!', 'Hola… "sí" y l’uno -- ¡ya!'],
];

describe('applyTypography', () => {
  it.each(cases)('%s: %j', (locale, input, output) => {
    expect(applyTypography(input, locale)).toBe(output);
  });

  it('changes nothing in its own result', () => {
    for (const [locale, input] of cases) {
      const once = applyTypography(input, locale);
      expect(applyTypography(once, locale)).toBe(once);
    }
  });

  it('agrees with the editor rules typed one character at a time', () => {
    for (const [locale, input] of cases) {
      const rules = typographyRules(locale);
      let out = '';
      for (const ch of input) {
        if (ch === '\r' || ch === '\n') {
          out += ch;
          continue;
        }
        const paragraphStart = Math.max(out.lastIndexOf('\n'), out.lastIndexOf('\r')) + 1;
        const before = out.slice(paragraphStart) + ch;
        const rule = rules.find((r) => r.find.test(before));
        const match = rule ? before.match(rule.find)! : null;
        if (rule && match) {
          const replacement = typeof rule.replace === 'string' ? rule.replace : rule.replace(match);
          out = out.slice(0, paragraphStart) + before.slice(0, match.index) + replacement;
        } else {
          out += ch;
        }
      }
      expect(out).toBe(applyTypography(input, locale));
    }
  });

  it("never has a rule's pre-check refuse a text its pattern matches", () => {
    // Every text the editor can hand a rule while these cases are typed, and a few more.
    const texts = cases.flatMap(([locale, input]) =>
      [...input].map((_, i) => [locale, [...input].slice(0, i + 1).join('')] as const),
    );
    texts.push(['fr', '«😀'], ['fr', '« \u00a0 '], ['fr', ''], ['fr', '😀'], ['en', "a\ud83d'"]);
    let matched = 0;
    for (const [locale, text] of texts) {
      for (const rule of typographyRules(locale)) {
        if (!rule.find.test(text)) continue;
        matched += 1;
        expect(rule.mayMatch?.(text), `${rule.find} on ${JSON.stringify(text)}`).toBe(true);
      }
    }
    expect(matched).toBeGreaterThan(40);
    // And the check does refuse: a letter fires none of the French rules but the one after "«".
    expect(typographyRules('fr').filter((rule) => rule.mayMatch!('Il dit'))).toHaveLength(0);
    expect(typographyRules('fr').filter((rule) => rule.mayMatch!('«x'))).toHaveLength(1);
  });

  it('keeps rules working past the frozen part of a long paragraph', () => {
    const long = 'mot '.repeat(400) + '"Oui" !';
    const out = applyTypography(long, 'fr');
    expect(out).toBe('mot '.repeat(400) + `«${NBSP}Oui${NBSP}»${NNBSP}!`);
    expect(applyTypography(out, 'fr')).toBe(out);
  });
});
