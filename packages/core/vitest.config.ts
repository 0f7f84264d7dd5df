import { defineProject } from 'vitest/config';

export default defineProject({
  test: {
    environment: 'node',
    include: ['**/*.test.{ts,tsx}'],
    // The citation styles and locales come from the system's CSL packages.
    globalSetup: ['./scripts/copy-csl.mjs'],
  },
});
