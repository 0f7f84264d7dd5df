import { defineProject } from 'vitest/config';

export default defineProject({
  test: {
    name: 'ui',
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}', 'browser/**/*.test.ts'],
    // Property runs and large trees take seconds when the whole suite shares
    // the machine with builds and browsers; 5 s cut them off under load.
    testTimeout: 30_000,
  },
});
