// Project search over 1,000,000 words in 2,000 texts: what a keystroke on the
// search page asks of the search manager (the hits shown, with their
// excerpts, and the counts by kind), beside a bare MiniSearch index with the
// same options answering the same query; content words, three letters, and a
// very common word added. Rounds in turn, each giving one p95 of 200 queries
// per side; each query is asked of both sides in turn, the first side
// alternating, so that a busy machine weighs on both alike. Figures are
// printed, never asserted, with the table's rows.
import MiniSearch from 'minisearch';
import { SearchIndex } from '@ombrail/core';
import { test } from 'vitest';
import { searchProject } from '../../../packages/core/bench/search-project';
import { SEARCH_OPTIONS } from '../../../packages/core/src/search/index';
import { INDEX_FORMAT, SearchManager } from '../src/lib/search';
import { LIMIT } from '../src/pages/search/search-model';
import { printRow, quantile } from './rows';

const ROUNDS = 3;

function timed(ask: (query: string) => void, query: string): number {
  const start = performance.now();
  ask(query);
  return performance.now() - start;
}

/** Each query's time on both sides, asked one after the other, the first side alternating. */
function paired(queries: readonly string[], ours: (query: string) => void, base: (query: string) => void) {
  const times = { ours: [] as number[], base: [] as number[] };
  queries.forEach((query, i) => {
    if (i % 2 === 0) {
      times.ours.push(timed(ours, query));
      times.base.push(timed(base, query));
    } else {
      times.base.push(timed(base, query));
      times.ours.push(timed(ours, query));
    }
  });
  return times;
}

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
      // As the search page asks, for every kind at once.
      const { ours, base } = paired(
        queries,
        (query) => {
          handle.search(query, { limit: LIMIT });
          handle.count(query);
        },
        (query) => void bare.search(query),
      );
      printRow(row, 'ours', [quantile(ours, 0.95)]);
      printRow(row, 'base', [quantile(base, 0.95)]);
      lines.push(`  round ${round + 1}, ${label.padEnd(26)} p95 ${quantile(ours, 0.95).toFixed(2).padStart(7)} ms   bare MiniSearch ${quantile(base, 0.95).toFixed(2).padStart(7)} ms`);
    }
  }
  handle.release();
  await manager.close();
  console.log(['', 'Project search, 1,000,000 words (hits shown with excerpts and counts by kind, beside a bare index)', ...lines, ''].join('\n'));
});
