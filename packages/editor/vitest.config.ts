import { defineProject } from 'vitest/config';

export default defineProject({
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}'],
    // The real-browser tests load the test page from a Vite server.
    globalSetup: ['./page/global-setup.ts'],
  },
});
