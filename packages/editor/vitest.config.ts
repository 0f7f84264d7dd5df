import { defineProject } from 'vitest/config';

export default defineProject({
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}'],
    // Property runs and large trees take seconds when the whole suite shares
    // the machine with builds and browsers; 5 s cut them off under load.
    testTimeout: 30_000,
    // The real-browser tests load the test page from a Vite server.
    globalSetup: ['./page/global-setup.ts'],
  },
});
