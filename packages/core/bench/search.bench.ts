import { bench, describe } from 'vitest';
import { SearchIndex } from '../src/search/index';
import { searchProject } from './search-project';

const { documents, contentQueries, shortQueries, commonQueries } = searchProject();

function build(): SearchIndex {
  const index = new SearchIndex();
  for (const doc of documents) index.upsert(doc);
  return index;
}

const index = build();

function percentile(sorted: number[], q: number): string {
  return (sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0).toFixed(2);
}

/**
 * A timed query bench. Vitest's table has no 95th percentile, so the timings
 * of the measured run (warm-up left out) are printed after it.
 */
function queryBench(name: string, queries: string[]): void {
  let timings: number[] = [];
  let next = 0;
  bench(
    name,
    () => {
      const query = queries[next++ % queries.length] as string;
      const start = performance.now();
      index.search(query);
      timings.push(performance.now() - start);
    },
    {
      time: 3000,
      setup: () => {
        timings = [];
      },
      teardown: (_task, mode) => {
        if (mode !== 'run') return;
        const sorted = [...timings].sort((a, b) => a - b);
        console.log(
          `${name}, ${sorted.length} queries: p50 ${percentile(sorted, 0.5)} ms, p95 ${percentile(sorted, 0.95)} ms, ` +
            `p99 ${percentile(sorted, 0.99)} ms, max ${percentile(sorted, 1)} ms (goal: p95 under 10 ms)`,
        );
      },
    },
  );
}

describe('search index (1,000,000 words in 2,000 texts)', () => {
  bench('build the index', () => void build(), {
    iterations: 3,
    warmupIterations: 0,
    time: 0,
    teardown: (_task, mode) => {
      if (mode !== 'run') return;
      const json = index.toJSON();
      const start = performance.now();
      SearchIndex.fromJSON(json);
      console.log(
        `stored index: ${(json.length / 1_048_576).toFixed(1)} MiB of JSON, read back in ${(performance.now() - start).toFixed(0)} ms`,
      );
    },
  });
  queryBench('query with content words (top 20 with excerpts)', contentQueries);
  queryBench('query of three letters', shortQueries);
  queryBench('query with a very common word added', commonQueries);
});
