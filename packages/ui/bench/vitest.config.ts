import { defineConfig } from 'vitest/config';

// The benchmarks, run on demand only: built pages in Chromium (the review
// panels, the binder, the plan views) and the mention splitter under vitest bench.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['bench/panels.ts', 'bench/binder.ts', 'bench/organize.ts'],
    testTimeout: 600_000,
    benchmark: { include: ['bench/*.bench.ts'] },
  },
});
