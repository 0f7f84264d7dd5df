import { defineProject } from 'vitest/config';

export default defineProject({
  test: {
    environment: 'node',
    include: ['**/*.test.{ts,tsx}'],
    // Chromium's first start on a cold machine takes several seconds.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
