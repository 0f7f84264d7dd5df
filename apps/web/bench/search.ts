// Project search over 1,000,000 words in 2,000 texts: what a keystroke on the
// search page asks of the search manager (the hits shown, with their
// excerpts, and the counts by kind), beside a bare MiniSearch index with the
// same options answering the same query; content words, three letters, and a
// very common word added. Rounds in turn, each giving one p95 of 200 queries
// per side. Figures are printed, never asserted, with the table's rows.
import MiniSearch from 'minisearch';
import { SearchIndex } from '@ombrail/core';
import { test } from 'vitest';
import { searchProject } from '../../../packages/core/bench/search-project';
import { SEARCH_OPTIONS } from '../../../packages/core/src/search/index';
import { INDEX_FORMAT, SearchManager } from '../src/lib/search';
import { printRow, quantile } from './rows';

const ROUNDS = 3;
/** As many hits as the search page shows. */
const SHOWN = 50;

const timed = (queries: readonly string[], ask: (query: string) => void) =>
  queries.map((query) => {
    const start = performance.now();
    ask(query);
    return performance.now() - start;
  });

test('search figures over 1,000,000 words', async () => {
  const { documents, contentQueries, shortQueries, commonQueries } = searchProject();
  const index = new SearchIndex();
  for (const document of documents) index.upsert(document);
  const pieces = (await index.toPiecesInSlices(async () => undefined))!;
  const stored = [JSON.stringify({ format: INDEX_FORMAT, pieces: pieces.length, stamps: null }), ...pieces];
  const manager = new SearchManager({
    storage: { getSearchIndex: async () => stored, setSearchIndex: async () => undefined },
    readStructure: async () => null,
    readText: async () => null,
    onError: (error) => {
      throw error;
    },
  });
  const handle = manager.acquire('bench');
  await manager.settled();
  if (!handle.ready()) throw new Error('the stored index was not taken up');

  const bare = new MiniSearch(SEARCH_OPTIONS);
  bare.addAll(documents);

  const sets = [
    ['search-content', 'content words', contentQueries],
    ['search-short', 'three letters', shortQueries],
    ['search-common', 'a very common word added', commonQueries],
  ] as const;
  const lines: string[] = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const [row, label, queries] of sets) {
      const ours = timed(queries, (query) => {
        handle.search(query, { limit: SHOWN });
        handle.count(query);
      });
      const base = timed(queries, (query) => void bare.search(query));
      printRow(row, 'ours', [quantile(ours, 0.95)]);
      printRow(row, 'base', [quantile(base, 0.95)]);
      lines.push(`  round ${round + 1}, ${label.padEnd(26)} p95 ${quantile(ours, 0.95).toFixed(2).padStart(7)} ms   bare MiniSearch ${quantile(base, 0.95).toFixed(2).padStart(7)} ms`);
    }
  }
  handle.release();
  await manager.close();
  console.log(['', 'Project search, 1,000,000 words (hits shown with excerpts and counts by kind, beside a bare index)', ...lines, ''].join('\n'));
});
