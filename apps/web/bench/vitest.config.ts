import { defineConfig } from 'vitest/config';

// The workspace and organisation benchmarks: figures printed beside their baselines, run on demand only,
// one file at a time so that no figure is taken under another file's load.
export default defineConfig({
  test: {
    environment: 'node',
    include: [
      'bench/workspace.ts', 'bench/devices.ts', 'bench/organisation.ts', 'bench/collab.ts',
      'bench/binder.tsx', 'bench/binder-page.ts', 'bench/editor-page.ts', 'bench/focus.ts', 'bench/scene-ops.ts', 'bench/review.ts', 'bench/getting-around.ts', 'bench/public-read.ts',
      'bench/research.ts', 'bench/search.ts', 'bench/search-page.ts', 'bench/plan.ts',
    ],
    fileParallelism: false,
    testTimeout: 600_000,
  },
});
