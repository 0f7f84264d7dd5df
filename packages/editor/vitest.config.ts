import { workspaceTests } from '../../vitest.shared.mjs';

export default workspaceTests({
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}'],
    // The real-browser tests load the test page from a Vite server.
    globalSetup: ['./page/global-setup.ts'],
  },
});
