import { defineConfig } from 'vitest/config';

// The panels' benchmarks, run on demand only: a built page in Chromium, and
// the mention splitter under vitest bench.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['bench/panels.ts'],
    testTimeout: 600_000,
    benchmark: { include: ['bench/*.bench.ts'] },
  },
});
