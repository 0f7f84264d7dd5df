import { defineConfig } from 'vitest/config';

// The keystroke benchmark: a built page in Chromium, run on demand only.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['bench/keystroke.ts'],
    testTimeout: 600_000,
  },
});
