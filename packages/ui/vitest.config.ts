import { workspaceTests } from '../../vitest.shared.mjs';

export default workspaceTests({
  test: {
    name: 'ui',
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}', 'browser/**/*.test.ts'],
    // The gallery files build the gallery page once per run, not once per file.
    globalSetup: ['./browser/gallery-build.global.ts'],
  },
});
