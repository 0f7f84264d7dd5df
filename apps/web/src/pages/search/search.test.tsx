import { ProjectResearch } from '@ombrail/core';
import { cleanup, render } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import * as Y from 'yjs';
import { hitPath } from './search-model';
import { Snippet } from './Snippet';

afterEach(cleanup);

function researchWithQuote() {
  const research = new ProjectResearch(new Y.Doc());
  const sourceId = research.addSource({ kind: 'book', title: 'Les Misérables' });
  const quoteId = research.addQuote({ sourceId, text: 'Il dormait.' });
  return { research, sourceId, quoteId };
}

test('each hit leads to its screen, ids encoded as one segment; a lost quotation to the research page', () => {
  const { research, sourceId, quoteId } = researchWithQuote();
  const cases: [Parameters<typeof hitPath>[1], string][] = [
    [{ kind: 'scene', id: 'a/b' }, '/p/p%201/n/a%2Fb'],
    [{ kind: 'note', id: 'n?1' }, '/p/p%201/n/n%3F1'],
    [{ kind: 'entity', id: 'e#1' }, '/p/p%201/entities/e%231'],
    [{ kind: 'source', id: 's1' }, '/p/p%201/research/s1'],
    [{ kind: 'quote', id: quoteId }, `/p/p%201/research/${sourceId}`],
    [{ kind: 'quote', id: 'gone' }, '/p/p%201/research'],
  ];
  for (const [hit, path] of cases) expect(hitPath('p 1', hit, research), `${hit.kind} ${hit.id}`).toBe(path);
  // Without the research model a quotation cannot be placed.
  expect(hitPath('p 1', { kind: 'quote', id: quoteId })).toBe('/p/p%201/research');
});

test.each([
  ['overlapping ranges mark only the first', [[2, 6], [4, 8]], 'ab[cdef]ghij'],
  ['ranges out of order are sorted', [[8, 10], [0, 2]], '[ab]cdefgh[ij]'],
  ['an empty or reversed range stays plain', [[3, 3], [5, 4], [6, 7]], 'abcdef[g]hij'],
] as const)('Snippet: %s', (_, highlights, shown) => {
  const { container } = render(<Snippet text="abcdefghij" highlights={highlights} />);
  const text = [...container.querySelector('p')!.childNodes].map((node) => (node.nodeName === 'MARK' ? `[${node.textContent}]` : node.textContent)).join('');
  expect(text).toBe(shown);
  for (const mark of container.querySelectorAll('mark')) expect(mark.className).toBe('om-hl');
});
