import { describe, expect, it } from 'vitest';
import { buildSnippet, SNIPPET_LENGTH } from './snippet';

function marked(text: string, terms: string[]): string {
  const { snippet, highlights } = buildSnippet(text, terms);
  let out = '';
  let at = 0;
  for (const [s, e] of highlights) {
    out += `${snippet.slice(at, s)}[${snippet.slice(s, e)}]`;
    at = e;
  }
  return out + snippet.slice(at);
}

describe('buildSnippet', () => {
  it('takes a short text whole and highlights whole words only', () => {
    expect(buildSnippet('', ['a'])).toEqual({ snippet: '', highlights: [] });
    expect(marked('Le chaton\tet le Chat.', ['chat'])).toBe('Le chaton et le [Chat].');
    expect(marked("😀 L'Été, l'ÉTÉ", ['ete', 'l'])).toBe("😀 [L]'[Été], [l]'[ÉTÉ]");
    expect(marked('rien ici', ['absent'])).toBe('rien ici');
  });

  it('keeps the longest of overlapping occurrences', () => {
    expect(marked('voir a+b ici', ['a', 'a+b'])).toBe('voir [a+b] ici');
  });

  it('frames a hit deep in a long text on word boundaries', () => {
    const words = Array.from({ length: 2000 }, (_, i) => `mot${i}`).join(' ');
    const cut = words.indexOf(' ', 5000);
    const text = `${words.slice(0, cut)} Été ${words.slice(cut + 1)}`.slice(0, 10_000);
    const { snippet, highlights } = buildSnippet(text, ['ete']);
    expect(snippet.startsWith('…')).toBe(true);
    expect(snippet.endsWith('…')).toBe(true);
    expect(snippet.length).toBeLessThanOrEqual(SNIPPET_LENGTH + 2);
    expect(snippet.slice(1, -1)).toMatch(/^mot\d+ .* mot\d+$/);
    expect(highlights).toHaveLength(1);
    expect(snippet.slice(...highlights[0]!)).toBe('Été');
    expect(snippet.indexOf('Été')).toBeGreaterThan(30);
  });

  it('finds the first whole word across scanning chunks', () => {
    // "ete" inside "xxete" begins exactly where the second chunk's widened
    // scan begins (4096 − 65): only the chunk before sees it is part of a word.
    const text = `${'a '.repeat(2014)}axxete ${'b '.repeat(1000)}ete ${'c '.repeat(100)}`;
    expect(text.indexOf('axxete') + 3).toBe(4031);
    const { snippet } = buildSnippet(text, ['ete']);
    expect(snippet).toContain(' ete ');
    expect(snippet).not.toContain('xxete');
    // A word cut by the chunk limit itself is found whole.
    const across = `${'a '.repeat(2047)}château ${'d '.repeat(200)}`;
    expect(marked(across, ['chateau'])).toContain('[château]');
  });

  it('frames the earliest hit of several terms, whatever their order', () => {
    // Words longer than the slack: an excerpt starts exactly 50 characters before its hit.
    const long = `${'w'.repeat(80)} `.repeat(30);
    const text = `${long}Été x ${long}`;
    const orders = [['ete', 'lointain', 'x'], ['x', 'lointain', 'ete'], ['lointain', 'x', 'ete']];
    const [first, ...others] = orders.map((terms) => buildSnippet(text, terms));
    for (const other of others) expect(other).toEqual(first);
    expect(first!.snippet.indexOf('Été')).toBe(1 + 50);
    expect(marked(text, orders[0]!)).toContain('[Été] [x]');
  });

  it('gives the same excerpts from slices an earlier excerpt normalised', () => {
    const text = `${'a '.repeat(2014)}axxete ${'b '.repeat(3000)}Été ${'c '.repeat(3000)}château fin`;
    const slices: string[] = [];
    // In turn: the last slices read first, then an early hit, then terms read past what is kept, then none.
    for (const terms of [['chateau'], ['ete'], ['fin', 'absent'], ['absent'], ['b']]) {
      expect(buildSnippet(text, terms, slices)).toEqual(buildSnippet(text, terms));
    }
    expect(slices.length).toBeGreaterThan(2);
  });
});
