import { defineConfig } from 'vitest/config';

// The binder benchmark: the gallery page in Chromium, run on demand only.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['bench/binder.ts'],
    testTimeout: 600_000,
  },
});
