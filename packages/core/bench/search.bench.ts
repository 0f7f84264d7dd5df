import { bench, describe } from 'vitest';
import MiniSearch from 'minisearch';
import { SEARCH_OPTIONS, SearchIndex } from '../src/search/index';
import { searchProject } from './search-project';

const { documents, contentQueries, shortQueries, commonQueries } = searchProject();

function build(): SearchIndex {
  const index = new SearchIndex();
  for (const doc of documents) index.upsert(doc);
  return index;
}

const index = build();

// The stored form of a background write: MiniSearch's own text written in
// one task (the bare baseline), this index's in one task, and its pieces a
// slice at a time with the page given back after 8 ms as the application
// does; then the same for reading it back.
{
  /** The longest stretch between two given-back pauses of `run`. */
  const longestTask = async (run: (pause: () => Promise<void>) => Promise<unknown>): Promise<number> => {
    let worst = 0;
    let since = performance.now();
    await run(async () => {
      if (performance.now() - since < 8) return;
      worst = Math.max(worst, performance.now() - since);
      await new Promise((resolve) => setTimeout(resolve, 0));
      since = performance.now();
    });
    return Math.max(worst, performance.now() - since);
  };
  const figures = { bareWrite: [] as number[], whole: [] as number[], sliced: [] as number[], bareRead: [] as number[], read: [] as number[] };
  const mini = (index as unknown as { mini: { toJSON(): unknown } }).mini;
  let pieces: string[] = [];
  for (let run = 0; run < 3; run += 1) {
    figures.sliced.push(await longestTask(async (pause) => (pieces = (await index.toPiecesInSlices(pause))!)));
    figures.read.push(await longestTask((pause) => SearchIndex.fromPieces(pieces, pause)));
    let start = performance.now();
    const bare = JSON.stringify(mini.toJSON());
    figures.bareWrite.push(performance.now() - start);
    start = performance.now();
    MiniSearch.loadJSON(bare, SEARCH_OPTIONS);
    figures.bareRead.push(performance.now() - start);
    start = performance.now();
    index.toJSON();
    figures.whole.push(performance.now() - start);
  }
  const spread = (times: number[]) => [...times].sort((a, b) => a - b).map((time) => time.toFixed(0)).join(' / ');
  console.log(
    `stored index, ms, min / median / max of 3, ${pieces.length} pieces, longest ${(Math.max(...pieces.map((piece) => piece.length)) / 1_048_576).toFixed(1)} M characters:\n` +
      `  write: baseline MiniSearch's toJSON + JSON.stringify ${spread(figures.bareWrite)} in one task; toJSON ${spread(figures.whole)} in one task; ` +
      `toPiecesInSlices longest task ${spread(figures.sliced)}\n` +
      `  read: baseline MiniSearch.loadJSON ${spread(figures.bareRead)} in one task; fromPieces longest task ${spread(figures.read)}`,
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
