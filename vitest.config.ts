import { defineConfig } from 'vitest/config';

// One run over every workspace that has its own vitest.config.ts (where it
// picks its environment). Tests are the *.test.ts(x) files beside the code.
export default defineConfig({
  test: {
    projects: ['packages/*/vitest.config.ts', 'apps/*/vitest.config.ts', 'tests/*/vitest.config.ts'],
  },
});
