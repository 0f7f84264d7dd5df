import { defineProject } from 'vitest/config';

export default defineProject({
  test: {
    environment: 'node',
    include: ['**/*.test.{ts,tsx}'],
    // Property runs and large trees take seconds when the whole suite shares
    // the machine with builds and browsers; 5 s cut them off under load.
    testTimeout: 30_000,
  },
});
