import { defineConfig } from 'vitest/config';

// The benchmarks, run on demand only: the panels' page and the gallery
// pages of the binder and the plan views in Chromium, and the mention
// splitter under vitest bench.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['bench/panels.ts', 'bench/binder.ts', 'bench/organize.ts'],
    // One file at a time: no figure is taken under another file's load.
    fileParallelism: false,
    testTimeout: 600_000,
    benchmark: { include: ['bench/*.bench.ts'] },
  },
});
