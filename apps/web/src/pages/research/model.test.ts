// @vitest-environment happy-dom
import type { CslItem, Quote, SharedTreeNode, Source } from '@ombrail/core';
import { describe, expect, test } from 'vitest';
import {
  MAX_UPLOAD_BYTES,
  READER_CSP,
  checkImport,
  clampPage,
  cslFor,
  cslToForm,
  filterSources,
  formToCsl,
  nextZoom,
  parseNames,
  pdfRectToBox,
  readerDocument,
  safeHttpUrl,
  sceneChoices,
  selectionToPdfRects,
  sortQuotes,
  titleFromFile,
  validateCslForm,
  type PdfViewportLike,
} from './model';

/** A page 600 points high shown at scale 2: PDF y grows upward. */
const viewport: PdfViewportLike = {
  convertToPdfPoint: (x, y) => [x / 2, 600 - y / 2],
  convertToViewportPoint: (x, y) => [x * 2, (600 - y) * 2],
};

describe('files and addresses', () => {
  test.each([
    ['notes.final.PDF', 'notes.final'],
    ['.pdf', '.pdf'],
    ['  Carte du Tendre.jpeg', 'Carte du Tendre'],
    ['archive.backup', 'archive.backup'],
  ])('titleFromFile(%j) is %j', (name, title) => expect(titleFromFile(name)).toBe(title));

  test('a file is refused by type before size, and 50 MiB is the last size accepted', () => {
    expect(MAX_UPLOAD_BYTES).toBe(52_428_800);
    expect(checkImport({ type: 'application/pdf', size: 52_428_800 })).toEqual({ kind: 'pdf' });
    expect(checkImport({ type: 'application/pdf', size: 52_428_801 })).toEqual({ error: 'tooLarge' });
    expect(checkImport({ type: 'image/webp', size: 1 })).toEqual({ kind: 'image' });
    expect(checkImport({ type: 'image/svg+xml', size: 1 })).toEqual({ error: 'unsupported' });
  });

  test.each([
    [' https://example.org/a b ', 'https://example.org/a%20b'],
    ['http://EXAMPLE.org', 'http://example.org/'],
    ['ftp://example.org/file', null],
    ['javascript:alert(1)', null],
    ['data:text/html,<script>alert(1)</script>', null],
    ['//example.org', null],
    ['', null],
  ])('safeHttpUrl(%j) is %j', (text, url) => expect(safeHttpUrl(text)).toBe(url));
});

describe('readerDocument', () => {
  const parse = (html: string) => new DOMParser().parseFromString(readerDocument(html), 'text/html');

  test('a style that closes its element stays one style element, ended by the envelope, with no script', () => {
    const out = readerDocument('<html><head><style>p{color:red}</style><script>x()</script><style>a{}</style><style></style><script>alert(1)</script></head><body><p>Texte</p></body></html>'.replace('a{}', 'a{}</style><script>alert(2)</script>'));
    const doc = new DOMParser().parseFromString(out, 'text/html');
    expect(doc.querySelectorAll('script')).toHaveLength(0);
    expect(doc.querySelectorAll('style')).toHaveLength(1);
    expect(out.match(/<style>/g)).toHaveLength(1);
    expect(doc.querySelector('style')!.textContent).toContain('p{color:red}');
    expect(doc.body.textContent).toBe('Texte');
  });

  test('a "<" inside a style text is escaped, so no style text can close the envelope\'s element', () => {
    const out = readerDocument('<head><style>p{}<script>alert(1)</script><!-- x --></style></head><body>b</body>');
    expect(out).toContain('<style>p{}\\3c script>alert(1)\\3c /script>\\3c !-- x --></style>');
    expect(parse('<head><style>p{}<script>alert(1)</script></style></head>').querySelectorAll('script')).toHaveLength(0);
  });

  test('the body loses what could run, load or navigate; the policy comes first; the language is cleaned', () => {
    const doc = parse(
      '<html lang="fr-FR;x"><body><base href="https://evil.example/"><form action="https://evil.example/"><input></form><iframe src="https://evil.example/"></iframe>' +
        '<meta http-equiv="refresh" content="0;url=https://evil.example/"><object data="x"></object><p>Gardé <img src="https://evil.example/i.png"></p></body></html>',
    );
    expect(doc.documentElement.getAttribute('lang')).toBe('fr-FRx');
    for (const name of ['form', 'iframe', 'object', 'input']) expect(doc.body.querySelector(name), name).toBeNull();
    // The only base and meta elements are the envelope's own.
    expect([...doc.querySelectorAll('base')].map((b) => b.outerHTML)).toEqual(['<base target="_blank">']);
    const metas = [...doc.querySelectorAll('meta')];
    expect(metas.map((m) => m.getAttribute('http-equiv') ?? m.getAttribute('name') ?? 'charset')).toEqual(['charset', 'Content-Security-Policy', 'referrer']);
    expect(metas[1]!.getAttribute('content')).toBe(READER_CSP);
    expect(doc.body.textContent).toBe('Gardé ');
  });

  test('a page without language or styles gets a bare root and no style element', () => {
    const out = readerDocument('<p>Rien</p>');
    expect(out).toMatch(/^<!DOCTYPE html><html><head>/);
    expect(out).not.toContain('<style>');
  });
});

describe('PDF geometry and controls', () => {
  test('a selection becomes rectangles in PDF points, thin ones dropped, corners ordered', () => {
    const rects = [
      { left: 110, top: 220, right: 310, bottom: 250, width: 200, height: 30 },
      { left: 110, top: 260, right: 110.4, bottom: 290, width: 0.4, height: 30 },
      { left: 100.333, top: 300, right: 200, bottom: 330, width: 99.667, height: 30 },
    ];
    expect(selectionToPdfRects(rects, { left: 10, top: 20 }, viewport)).toEqual([
      [50, 485, 150, 500],
      [45.17, 445, 95, 460],
    ]);
  });

  test('a stored rectangle becomes a box; one holding text gives none', () => {
    expect(pdfRectToBox([50, 485, 150, 500], viewport)).toEqual({ left: 100, top: 200, width: 200, height: 30 });
    expect(pdfRectToBox(['a', 485, 150, 500], viewport)).toBeNull();
    expect(pdfRectToBox([50, 485], viewport)).toEqual({ left: 0, top: 230, width: 100, height: 970 });
    const throwing: PdfViewportLike = { ...viewport, convertToViewportPoint: () => { throw new Error('no'); } };
    expect(pdfRectToBox([1, 2, 3, 4], throwing)).toBeNull();
  });

  test.each([
    [1.25, 1, 1.5],
    [1.25, -1, 1],
    [1.1, 1, 1.5],
    [1.1, -1, 1],
    [3, 1, 3],
    [0.5, -1, 0.5],
    [2, 1, 3],
    [9, -1, 2],
  ])('nextZoom(%d, %d) is %d', (current, direction, next) => expect(nextZoom(current, direction)).toBe(next));

  test.each([
    [0, 12, 1],
    [-3, 12, 1],
    [Number.NaN, 12, 1],
    [999, 12, 12],
    [2.6, 12, 3],
    [5, 0, 1],
  ])('clampPage(%d, %d) is %d', (asked, pages, shown) => expect(clampPage(asked, pages)).toBe(shown));
});

const source = (over: Partial<Source>): Source => ({
  id: over.title ?? 's',
  kind: 'book',
  title: 't',
  assetId: null,
  url: null,
  archiveAssetId: null,
  csl: null,
  notes: '',
  tags: [],
  createdAt: 0,
  updatedAt: 0,
  trashedAt: null,
  ...over,
});

describe('filterSources', () => {
  const titles = (list: Source[]) => list.map((s) => s.title);
  const shelf = [
    source({ title: 'éclair', kind: 'note', createdAt: 3 }),
    source({ title: 'Eau', kind: 'image', createdAt: 1 }),
    source({ title: 'Fable', kind: 'pdf', createdAt: 2 }),
    source({ title: 'Atlas', kind: 'book', createdAt: 5 }),
    source({ title: 'Zola', kind: 'pdf', createdAt: 4 }),
    source({ title: 'Blog', kind: 'web', createdAt: 6 }),
  ];

  test('titles ignore case and accents; kinds go pdf, web, note, image, book', () => {
    expect(titles(filterSources(shelf.slice(0, 3), 'all', '', 'title', 'fr'))).toEqual(['Eau', 'éclair', 'Fable']);
    expect(titles(filterSources(shelf, 'all', '', 'kind', 'fr'))).toEqual(['Fable', 'Zola', 'Blog', 'éclair', 'Eau', 'Atlas']);
    expect(titles(filterSources(shelf, 'all', '', 'oldest'))).toEqual(['Eau', 'Fable', 'éclair', 'Zola', 'Atlas', 'Blog']);
    expect(titles(filterSources(shelf, 'pdf', '', 'recent'))).toEqual(['Zola', 'Fable']);
  });

  test('every word must occur somewhere among title, notes, tags, authors, address and publisher', () => {
    const list = [
      source({ title: 'Les Misérables', csl: { type: 'book', author: [{ family: 'Hugo', given: 'Victor' }], publisher: 'Lacroix' } }),
      source({ title: 'Notre-Dame', notes: 'Paris, 1482', tags: ['cathédrale'] }),
      source({ title: 'Page', url: 'https://gallica.example/hugo', csl: { type: 'webpage', author: [{ literal: 'BnF' }] } }),
    ];
    expect(titles(filterSources(list, 'all', '  HUGO   lacroix ', 'recent', 'fr'))).toEqual(['Les Misérables']);
    expect(titles(filterSources(list, 'all', 'hugo', 'recent', 'fr'))).toEqual(['Les Misérables', 'Page']);
    expect(titles(filterSources(list, 'all', 'cathédrale paris', 'recent', 'fr'))).toEqual(['Notre-Dame']);
    expect(titles(filterSources(list, 'all', 'bnf victor', 'recent', 'fr'))).toEqual([]);
    expect(list[0]!.title).toBe('Les Misérables');
  });
});

describe('the bibliographic form', () => {
  const blank = cslToForm(null, { type: 'book', title: '' });

  test.each([
    ['-450', []],
    ['1910', []],
    ['1910a', ['year']],
    ['12345', ['year']],
    ['', []],
  ])('year %j gives %j', (year, errors) => expect(validateCslForm({ ...blank, title: 'T', year })).toEqual(errors));

  test('a blank title and an address of another scheme are refused', () => {
    expect(validateCslForm({ ...blank, title: '  ', url: 'javascript:alert(1)' })).toEqual(['title', 'url']);
  });

  test('names: literal without comma, family and given, family alone', () => {
    expect(parseNames('Bibliothèque nationale\n\n  Hugo , Victor \nDumas,\n')).toEqual([
      { literal: 'Bibliothèque nationale' },
      { family: 'Hugo', given: 'Victor' },
      { family: 'Dumas' },
    ]);
  });

  const captured: CslItem = {
    type: 'webpage',
    title: 'Un article',
    author: [{ literal: 'Le Journal' }],
    issued: { 'date-parts': [[2024, 3, 15]] },
    accessed: { 'date-parts': [[2025, 1, 2]] },
    editor: [{ family: 'Rédac' }],
    URL: 'https://journal.example/a',
    'container-title': 'Le Journal',
    note: 'dropped on edit',
  };

  test('an untouched year keeps the full date; editors and access date survive; empty fields go', () => {
    const form = cslToForm(captured, { type: 'document', title: 'x' });
    expect(form).toMatchObject({ type: 'webpage', title: 'Un article', authors: 'Le Journal', year: '2024', containerTitle: 'Le Journal', url: 'https://journal.example/a' });
    expect(formToCsl(form, captured)).toEqual({
      type: 'webpage',
      title: 'Un article',
      author: [{ literal: 'Le Journal' }],
      issued: { 'date-parts': [[2024, 3, 15]] },
      'container-title': 'Le Journal',
      URL: 'https://journal.example/a',
      editor: [{ family: 'Rédac' }],
      accessed: { 'date-parts': [[2025, 1, 2]] },
    });
    expect(formToCsl({ ...form, year: ' 2023 ', containerTitle: ' ', authors: '' }, captured)).toEqual({
      type: 'webpage',
      title: 'Un article',
      issued: { 'date-parts': [[2023]] },
      URL: 'https://journal.example/a',
      editor: [{ family: 'Rédac' }],
      accessed: { 'date-parts': [[2025, 1, 2]] },
    });
  });

  test('cslFor: own data, else made from the kind; none for a note', () => {
    expect(cslFor(source({ kind: 'note' }))).toBeNull();
    expect(cslFor(source({ kind: 'web', title: 'W', url: 'https://a.example/' }))).toEqual({ type: 'webpage', title: 'W', URL: 'https://a.example/' });
    expect(cslFor(source({ kind: 'pdf', title: 'P' }))).toEqual({ type: 'document', title: 'P' });
    expect(cslFor(source({ kind: 'pdf', csl: captured }))).toBe(captured);
  });
});

test('sceneChoices walk the manuscript depth first; sortQuotes put unplaced quotations last', () => {
  const node = (id: string, type: string, title: string, children: SharedTreeNode[] = []) => ({ id, type, title, children }) as unknown as SharedTreeNode;
  const manuscript = node('m', 'manuscript', '', [node('c1', 'chapter', 'Un', [node('s1', 'scene', ' '), node('s2', 'scene', 'Deux')]), node('s3', 'scene', 'Trois')]);
  expect(sceneChoices(manuscript, 'Sans titre')).toEqual([
    { id: 'c1', title: 'Un', depth: 0, selectable: false },
    { id: 's1', title: 'Sans titre', depth: 1, selectable: true },
    { id: 's2', title: 'Deux', depth: 1, selectable: true },
    { id: 's3', title: 'Trois', depth: 0, selectable: true },
  ]);
  const quote = (id: string, page: number | null, createdAt: number) => ({ id, createdAt, highlight: page === null ? null : { page, rects: [] } }) as unknown as Quote;
  expect(sortQuotes([quote('a', null, 1), quote('b', 3, 2), quote('c', 1, 5), quote('d', 1, 4), quote('e', null, 0)]).map((q) => q.id)).toEqual(['d', 'c', 'b', 'e', 'a']);
});
