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

// The stored text of a background write: MiniSearch's own form written in
// one task (the bare baseline), this index's in one task, and a slice at a
// time with the page given back after 8 ms as the application does.
{
  const bare: number[] = [];
  const whole: number[] = [];
  const longest: number[] = [];
  const mini = (index as unknown as { mini: { toJSON(): unknown } }).mini;
  for (let run = 0; run < 3; run += 1) {
    let worst = 0;
    let since = performance.now();
    await index.toJSONInSlices(async () => {
      if (performance.now() - since < 8) return;
      worst = Math.max(worst, performance.now() - since);
      await new Promise((resolve) => setTimeout(resolve, 0));
      since = performance.now();
    });
    longest.push(Math.max(worst, performance.now() - since));
    let start = performance.now();
    JSON.stringify(mini.toJSON());
    bare.push(performance.now() - start);
    start = performance.now();
    index.toJSON();
    whole.push(performance.now() - start);
  }
  // Min / median / max: the runs after the first meet the collection of the one-task runs' garbage.
  const spread = (times: number[]) => [...times].sort((a, b) => a - b).map((time) => time.toFixed(0)).join(' / ');
  console.log(
    `stored index text, ms, min / median / max of 3: baseline MiniSearch's toJSON + JSON.stringify ${spread(bare)} in one task; ` +
      `toJSON ${spread(whole)} in one task; toJSONInSlices longest task ${spread(longest)}`,
  );
}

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
