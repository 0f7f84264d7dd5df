import { defineConfig } from 'vitest/config';

// One run over every workspace that has its own vitest.config.ts (where it
// picks its files and environment over the shared settings of
// vitest.shared.mts); the web application's screens have their own.
// Tests are the *.test.ts(x) files beside the code.
export default defineConfig({
  test: {
    projects: ['packages/*/vitest.config.ts', 'apps/*/vitest.config.ts', 'apps/*/vitest.screens.config.ts', 'tests/*/vitest.config.ts'],
  },
});
