import { describe, expect, it } from 'vitest';
import { bibliographyLanguage, formatBibliography, formatCitation, parseLocator } from './bibliography';
import type { BibliographyItem } from './bibliography';

const hugo: BibliographyItem = {
  id: 'hugo',
  csl: {
    type: 'book',
    title: 'Les Misérables',
    author: [{ family: 'Hugo', given: 'Victor' }],
    issued: { 'date-parts': [[1862]] },
    publisher: 'Lacroix',
    'publisher-place': 'Paris',
  },
};
const austen: BibliographyItem = {
  id: 'austen',
  csl: {
    type: 'article-journal',
    title: 'Letters <script>alert(1)</script>',
    author: [{ family: 'Austen', given: 'Jane' }],
    issued: { 'date-parts': [[1811, 3]] },
    'container-title': 'The Review',
    volume: 3,
    page: '12-20',
  },
};

describe('formatBibliography', () => {
  // Terms of the month of `austen` tell the locale; the style shows in the
  // way a name is written.
  it.each([
    ['chicago', 'fr', 'Austen, Jane. 1811.', 'mars'],
    ['chicago', 'en', 'Austen, Jane. 1811.', 'March'],
    ['apa', 'fr', 'Austen, J. (1811).', '12‑20'],
    ['apa', 'en', 'Austen, J. (1811).', '12–20'],
    ['mla', 'fr', 'Austen, Jane. «', 'mars 1811'],
    ['mla', 'en', 'Austen, Jane. “', 'Mar. 1811'],
    ['iso690', 'fr', 'AUSTEN, Jane, 1811.', 'mars 1811'],
    ['iso690', 'en', 'AUSTEN, Jane, 1811.', 'March 1811'],
  ] as const)('%s in %s', async (style, language, start, term) => {
    const entries = await formatBibliography([hugo, austen], style, language);
    expect(entries.map((e) => e.id)).toEqual(['austen', 'hugo']);
    const [first, second] = entries;
    expect(first!.text.startsWith(start)).toBe(true);
    expect(first!.text).toContain(term);
    expect(second!.text).toContain('Les Misérables');
    expect(second!.html).toContain('<i>Les Misérables</i>');
    // Text taken from a source never comes back as markup.
    for (const entry of entries) {
      expect(entry.html).not.toMatch(/<(?!\/?(i|b|span|sup|sub)[ >])/);
      expect(entry.text).not.toMatch(/[\n\t]| {2}/);
    }
  });

  it('picks the language from the project tag', async () => {
    expect(['fr', 'FR', 'fr-CA', ' fr_BE ', 'fr.utf8'].map(bibliographyLanguage)).toEqual(['fr', 'fr', 'fr', 'fr', 'fr']);
    expect(['fra', 'frisian', 'de', 'en-US', ''].map(bibliographyLanguage)).toEqual(['en', 'en', 'en', 'en', 'en']);
    const [fr, frCA, en, de] = await Promise.all(
      ['fr', 'fr-CA', 'en', 'de'].map((lang) => formatBibliography([hugo], 'iso690', lang)),
    );
    expect(frCA).toEqual(fr);
    expect(fr![0]!.text).toContain('Paris\u00a0: Lacroix'); // the French style's spacing
    expect(de).toEqual(en);
    expect(en![0]!.text).toContain('Paris: Lacroix');
  });

  // The language's typography over what the styles leave: the colon, the era, the
  // first of a month, and no full stop left by an empty group.
  const rennes: BibliographyItem = {
    id: 'rennes',
    csl: { type: 'book', title: 'Le Port', author: [{ family: 'Durand', given: 'Marie' }], issued: { 'date-parts': [[2001]] }, publisher: 'Ouest-France', 'publisher-place': 'Rennes' },
  };
  const herodote: BibliographyItem = { id: 'herodote', csl: { type: 'book', title: 'Enquête', author: [{ family: 'Hérodote' }], issued: { 'date-parts': [[-450]] } } };
  const page: BibliographyItem = {
    id: 'page',
    csl: { type: 'webpage', title: 'Les marées', URL: 'https://example.org/marees', accessed: { 'date-parts': [[2026, 1, 1]] }, issued: { 'date-parts': [[2020]] } },
  };
  it.each([
    ['chicago', 'fr', ['Durand, Marie. 2001. Le Port. Rennes\u00a0: Ouest-France.', 'Hérodote. 450\u00a0av. J.-C. Enquête.']],
    ['mla', 'fr', ['Durand, Marie. Le Port. Ouest-France, 2001.', 'Hérodote. Enquête. 450\u00a0av. J.-C.']],
    ['chicago', 'en', ['Durand, Marie. 2001. Le Port. Rennes: Ouest-France.', 'Hérodote. 450\u00a0BC. Enquête.']],
    ['iso690', 'fr', ['DURAND, Marie, 2001. Le Port. Rennes\u00a0: Ouest-France.', 'HÉRODOTE, 450\u00a0av. J.-C. Enquête.']],
    ['iso690', 'en', ['DURAND, Marie, 2001. Le Port. Rennes: Ouest-France.', 'HÉRODOTE, 450\u00a0BC. Enquête.']],
  ] as const)('%s in %s writes the language’s typography', async (style, language, expected) => {
    const entries = await formatBibliography([rennes, herodote], style, language);
    expect(entries.map((entry) => entry.text)).toEqual(expected);
    expect(entries[0]!.html).not.toMatch(/\. \./);
  });

  it('writes the first of a month « 1er » in French, and leaves addresses and tags whole', async () => {
    const [fr] = await formatBibliography([page], 'iso690', 'fr');
    expect(fr!.text).toMatch(/\[Consulté\sle\s1er\sjanvier\s2026\]/);
    expect(fr!.text).toContain('https://example.org/marees');
    expect(fr!.html).toContain('https://example.org/marees');
    expect(await formatCitation(herodote, '', 'chicago', 'fr')).toBe('(Hérodote 450\u00a0av. J.-C.)');
  });

  it('gives nothing for no items and formats only the given items', async () => {
    expect(await formatBibliography([], 'apa', 'en')).toEqual([]);
    const [both, one] = await Promise.all([
      formatBibliography([hugo, austen], 'apa', 'en'),
      formatBibliography([hugo], 'apa', 'en'),
    ]);
    expect(both).toHaveLength(2);
    expect(one!.map((e) => e.id)).toEqual(['hugo']);
    expect(hugo.csl).not.toHaveProperty('id');
  });
});

describe('formatCitation', () => {
  it.each([
    ['chicago', 'en', 'p. 12', '(Hugo 1862, 12)'],
    ['apa', 'en', 'p. 12', '(Hugo, 1862, p. 12)'],
    ['mla', 'en', '12', '(Hugo 12)'],
    ['iso690', 'fr', '', '(Hugo 1862)'],
    ['apa', 'fr', 'chap. 2', '(Hugo, 1862, Chapitre 2)'],
  ] as const)('%s in %s at "%s"', async (style, language, locator, expected) => {
    expect(await formatCitation(hugo, locator, style, language)).toBe(expected);
  });
});

describe('parseLocator', () => {
  it.each([
    ['p. 12', { locator: '12', label: 'page' }],
    ['12', { locator: '12', label: 'page' }],
    ['§ 3', { locator: '3', label: 'section' }],
    ['chap. 2', { locator: '2', label: 'chapter' }],
    ['p.', {}],
    ['   ', {}],
    ['xii', { locator: 'xii', label: 'page' }],
    ['PP.12-14', { locator: '12-14', label: 'page' }],
    ['pages 3-4', { locator: '3-4', label: 'page' }],
    ['Lignes 4', { locator: '4', label: 'line' }],
    ['vol. II', { locator: 'II', label: 'volume' }],
    ['paragraphe 7', { locator: '7', label: 'paragraph' }],
    ['fig. 1', { locator: '1', label: 'figure' }],
    ['ll. 3', { locator: '3', label: 'line' }],
  ])('%s', (written, expected) => {
    expect(parseLocator(written)).toEqual(expected);
  });
});
